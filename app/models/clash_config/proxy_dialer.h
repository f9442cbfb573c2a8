#pragma once

// One dialer link of a custom profile: the custom proxy `proxyId` reaches
// its server through the proxy or group named `target`, which the core gets
// as that proxy's "dialer-proxy".

#include "app/foundation/records/record.h"

struct ProxyDialer : Record<ProxyDialer>
{
    qint64 profileId = 0;
    qint64 proxyId = 0;
    QString target;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProxyDialer::profileId, "profileId"),
            field(&ProxyDialer::proxyId, "proxyId"),
            field(&ProxyDialer::target, "target"),
        };
    }
    static constexpr std::string_view typeName = "ProxyDialer";
};
REC_EXTERN(ProxyDialer);
