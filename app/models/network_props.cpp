#include "app/models/network_props.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(AuthenticationProps);
REC_INSTANTIATE(NetworkProps);
REC_INSTANTIATE(AccessControlProps);
REC_INSTANTIATE(VpnProps);

Json AuthenticationProps::toJson() const
{
    return rec::writeJson(*this);
}

AuthenticationProps AuthenticationProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<AuthenticationProps>(json);
}

QList<QString> AuthenticationProps::credentials() const
{
    if (!enable || username.isEmpty())
        return {};
    return {username + u':' + password};
}

const QList<QString> &defaultBypassDomain()
{
    static const QList<QString> domains{
        QStringLiteral("*.apple.com"),
        QStringLiteral("*.icloud.com"),
        QStringLiteral("*.mzstatic.com"),
        QStringLiteral("captive.apple.com"),
        QStringLiteral("*.msftconnecttest.com"),
        QStringLiteral("localhost"),
        QStringLiteral("*.local"),
        QStringLiteral("127.*"),
        QStringLiteral("10.*"),
        QStringLiteral("172.16.*"),
        QStringLiteral("172.17.*"),
        QStringLiteral("172.18.*"),
        QStringLiteral("172.19.*"),
        // One pattern for 172.20 to 172.29.
        QStringLiteral("172.2*"),
        QStringLiteral("172.30.*"),
        QStringLiteral("172.31.*"),
        QStringLiteral("192.168.*"),
    };
    return domains;
}

Json NetworkProps::toJson() const
{
    return rec::writeJson(*this);
}

NetworkProps NetworkProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<NetworkProps>(json);
}

Json AccessControlProps::toJson() const
{
    return rec::writeJson(*this);
}

AccessControlProps AccessControlProps::fromJson(const Json &json)
{
    return rec::readJson<AccessControlProps>(json);
}

Json VpnProps::toJson() const
{
    return rec::writeJson(*this);
}

VpnProps VpnProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<VpnProps>(json);
}
