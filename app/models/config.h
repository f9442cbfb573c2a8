#pragma once

// The settings document: which profile is current, the hot keys, the general
// settings, WebDAV, network and VPN, the theme, the proxies page, the window
// geometry, the general core options, the Wi-Fi networks on which the
// proxy is suspended and the addresses of the outside lookup services and
// the release host. Stored as JSON under the preference key "config" and as
// "config.json" in backups, always without the two passwords.

#include "app/models/app_setting_props.h"
#include "app/models/appearance_props.h"
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/dav_props.h"
#include "app/models/hot_key_action.h"
#include "app/models/lookup_endpoints.h"
#include "app/models/network_props.h"

// `Config{}` is the document whose keys are all missing: no hot keys. The
// document of a first start is `Config::realFromJson(std::nullopt)`.
struct Config : Record<Config>
{
    std::optional<qint64> currentProfileId;
    QList<HotKeyAction> hotKeyActions;
    AppSettingProps appSettingProps;
    // Absent until the user configures WebDAV.
    std::optional<DAVProps> davProps;
    NetworkProps networkProps;
    VpnProps vpnProps;
    ThemeProps themeProps;
    ProxiesStyleProps proxiesStyleProps;
    WindowProps windowProps;
    PatchClashConfig patchClashConfig;
    // Wi-Fi network names on which the proxy is suspended.
    QList<QString> excludeSSIDs;
    LookupEndpoints lookupEndpoints;

    // The app settings and the theme salvage damage inside their own section
    // (logged under their own labels); the other sections are read strictly.
    static auto fields()
    {
        using namespace rec;
        using C = Config;
        return rec::FieldList{
            field(&C::currentProfileId, "currentProfileId"),
            field(&C::hotKeyActions, "hotKeyActions"),
            field(&C::appSettingProps, "appSettingProps").readSection(&AppSettingProps::safeFromJson),
            field(&C::davProps, "davProps"),
            field(&C::networkProps, "networkProps"),
            field(&C::vpnProps, "vpnProps"),
            field(&C::themeProps, "themeProps").readSection(&ThemeProps::safeFromJson),
            field(&C::proxiesStyleProps, "proxiesStyleProps"),
            field(&C::windowProps, "windowProps"),
            field(&C::patchClashConfig, "patchClashConfig"),
            field(&C::excludeSSIDs, "excludeSSIDs"),
            field(&C::lookupEndpoints, "lookupEndpoints"),
        };
    }
    static constexpr std::string_view typeName = "Config";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // No stored document gives the default document (with the default hot
    // keys); a stored one is read by `fromJson`.
    [[nodiscard]] static Config realFromJson(const std::optional<Json> &json);
    // Salvages damaged entries ("config"), so a damaged entry takes its
    // default and the rest of the document survives.
    [[nodiscard]] static Config fromJson(const Json &json);
    // Strict, bringing documents of older versions forward: a route mode
    // becomes the private-route switch, and a top-level "overrideDns"
    // narrows the DNS override keys.
    [[nodiscard]] static Config strictFromJson(const Json &json);

    // `json`, or a copy in which an older "routeMode" of "networkProps"
    // became "bypassPrivateRoute" (clearing the TUN route addresses when it
    // bypassed private routes). `json` itself never changes.
    [[nodiscard]] static Json withLegacyRouteMode(const Json &json);
    // `config` with the DNS override keys an older top-level "overrideDns"
    // of `json` implies: true keeps those of the nine global keys that were
    // read, anything else clears them; without the key, `config` as it is.
    [[nodiscard]] static Config withLegacyOverrideDns(const Config &config, const Json &json);
};
REC_EXTERN(Config);

// The DNS keys that the general section may override.
[[nodiscard]] const OrderedSet<DnsOverrideKey> &globalDnsOverrideKeys();
