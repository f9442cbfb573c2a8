#pragma once

// How traffic reaches the core: the system proxy and TUN switches, the
// authentication of the local proxy listener, and the VPN options.

#include "app/enum/settings_enums.h"
#include "app/foundation/records/record.h"

// The password is a credential: it lives in the platform's credential store,
// is written as the empty text and hidden in the text form. A password read
// from an older document is still taken, so that it can be moved there.
struct AuthenticationProps : Record<AuthenticationProps>
{
    bool enable = false;
    QString username;
    QString password;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&AuthenticationProps::enable, "enable"),
            field(&AuthenticationProps::username, "username"),
            field(&AuthenticationProps::password, "password").credential(),
        };
    }
    static constexpr std::string_view typeName = "AuthenticationProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Null gives the default section.
    [[nodiscard]] static AuthenticationProps fromJson(const Json &json);

    // One "user:password" entry while authentication is on and the user name
    // is not empty; none otherwise.
    [[nodiscard]] QList<QString> credentials() const;
};
REC_EXTERN(AuthenticationProps);

[[nodiscard]] const QList<QString> &defaultBypassDomain();

struct NetworkProps : Record<NetworkProps>
{
    bool systemProxy = true;
    // Hosts and patterns that bypass the system proxy.
    QList<QString> bypassDomain = defaultBypassDomain();
    // LAN, loopback and multicast addresses skip TUN.
    bool bypassPrivateRoute = true;
    bool autoSetSystemDns = true;
    bool appendSystemDns = false;
    AuthenticationProps authentication;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&NetworkProps::systemProxy, "systemProxy"),
            field(&NetworkProps::bypassDomain, "bypassDomain"),
            field(&NetworkProps::bypassPrivateRoute, "bypassPrivateRoute"),
            field(&NetworkProps::autoSetSystemDns, "autoSetSystemDns"),
            field(&NetworkProps::appendSystemDns, "appendSystemDns"),
            field(&NetworkProps::authentication, "authentication"),
        };
    }
    static constexpr std::string_view typeName = "NetworkProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Null gives the default section.
    [[nodiscard]] static NetworkProps fromJson(const Json &json);
};
REC_EXTERN(NetworkProps);

struct AccessControlProps : Record<AccessControlProps>
{
    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    QList<QString> acceptList;
    QList<QString> rejectList;
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&AccessControlProps::enable, "enable"),
            field(&AccessControlProps::mode, "mode"),
            field(&AccessControlProps::acceptList, "acceptList"),
            field(&AccessControlProps::rejectList, "rejectList"),
            field(&AccessControlProps::sort, "sort"),
            field(&AccessControlProps::isFilterSystemApp, "isFilterSystemApp"),
            field(&AccessControlProps::isFilterNonInternetApp, "isFilterNonInternetApp"),
        };
    }
    static constexpr std::string_view typeName = "AccessControlProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static AccessControlProps fromJson(const Json &json);

    // Either list holds an application, whatever the mode and the switch.
    [[nodiscard]] bool hasPackages() const { return !acceptList.isEmpty() || !rejectList.isEmpty(); }
};
REC_EXTERN(AccessControlProps);

struct VpnProps : Record<VpnProps>
{
    bool enable = true;
    bool systemProxy = true;
    bool ipv6 = false;
    bool allowBypass = true;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&VpnProps::enable, "enable"),
            field(&VpnProps::systemProxy, "systemProxy"),
            field(&VpnProps::ipv6, "ipv6"),
            field(&VpnProps::allowBypass, "allowBypass"),
            field(&VpnProps::dnsHijacking, "dnsHijacking"),
            field(&VpnProps::accessControlProps, "accessControlProps"),
        };
    }
    static constexpr std::string_view typeName = "VpnProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Null gives the default section.
    [[nodiscard]] static VpnProps fromJson(const Json &json);
};
REC_EXTERN(VpnProps);
