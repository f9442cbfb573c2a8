/*
 * Reads and writes the network and VPN settings sections, and supplies the proxy credentials entry
 * and the default bypass list.
 */
#include "app/models/network_props.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(AuthenticationProps);
REC_INSTANTIATE(NetworkProps);
REC_INSTANTIATE(AccessControlProps);
REC_INSTANTIATE(VpnProps);

REC_JSON_WRITERS(AuthenticationProps)

AuthenticationProps AuthenticationProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<AuthenticationProps>(json);
}

QList<QString> AuthenticationProps::credentials() const
{
    // Only the user name is required: name "u" with an empty password still gives the entry "u:".
    if (!enable || username.isEmpty())
        return {};
    return {username + u':' + password};
}

const QList<QString> &defaultBypassDomain()
{
    // Built once at first use; each default `NetworkProps` starts with a copy that shares this
    // storage until it is changed.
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

REC_JSON_WRITERS(NetworkProps)

NetworkProps NetworkProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<NetworkProps>(json);
}

REC_JSON_WRITERS(AccessControlProps)

AccessControlProps AccessControlProps::fromJson(const Json &json)
{
    // This goes through `readJson`, not `readJsonOrDefault` as the other three sections do, so do
    // not count on null giving defaults here.
    return rec::readJson<AccessControlProps>(json);
}

REC_JSON_WRITERS(VpnProps)

VpnProps VpnProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<VpnProps>(json);
}
