#pragma once

// The TUN and VPN options the running core was started with. Written to the
// core in camelCase keys equal to the field names; never read back.

#include "app/models/network_props.h"

struct VpnOptions : Record<VpnOptions>
{
    bool enable = false;
    qint64 port = 0;
    bool ipv6 = false;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps;
    bool allowBypass = false;
    bool systemProxy = false;
    QList<QString> bypassDomain;
    // The value name of the TUN stack, for example "mixed".
    QString stack;
    QList<QString> routeAddress;
    qint64 mtu = 0;
    QString congestionController;

    static auto fields()
    {
        using namespace rec;
        using V = VpnOptions;
        return rec::FieldList{
            field(&V::enable, "enable"),
            field(&V::port, "port"),
            field(&V::ipv6, "ipv6"),
            field(&V::dnsHijacking, "dnsHijacking"),
            field(&V::accessControlProps, "accessControlProps"),
            field(&V::allowBypass, "allowBypass"),
            field(&V::systemProxy, "systemProxy"),
            field(&V::bypassDomain, "bypassDomain"),
            field(&V::stack, "stack"),
            field(&V::routeAddress, "routeAddress"),
            field(&V::mtu, "mtu"),
            field(&V::congestionController, "congestionController"),
        };
    }
    static constexpr std::string_view typeName = "VpnOptions";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
};
REC_EXTERN(VpnOptions);
