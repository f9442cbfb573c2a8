/*
 * Reads the stored settings document and brings older forms forward. Salvaging wraps the strict
 * reader, which works in a fixed order: the old route mode is rewritten in the JSON before the
 * fields are read, and the DNS override keys are narrowed afterwards, because that step filters
 * the keys already read.
 */
#include "app/models/config.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Config);

const OrderedSet<DnsOverrideKey> &globalDnsOverrideKeys()
{
    using K = DnsOverrideKey;
    static const OrderedSet<K> keys{K::listen,           K::ipv6,
                                    K::enhancedMode,     K::fakeIpFilter,
                                    K::fakeIpFilterMode, K::defaultNameserver,
                                    K::nameserver,       K::proxyServerNameserver,
                                    K::directNameserver};
    return keys;
}

REC_JSON_WRITERS(Config)

Config Config::realFromJson(const std::optional<Json> &json)
{
    if (!json)
        return Config{}.copyWith([](Config &c) { c.hotKeyActions = defaultHotKeyActions(); });
    return fromJson(*json);
}

Config Config::fromJson(const Json &json)
{
    return decodeSalvaging(QStringLiteral("config"), json, &Config::strictFromJson);
}

Config Config::strictFromJson(const Json &json)
{
    return withLegacyOverrideDns(rec::readJson<Config>(withLegacyRouteMode(json)), json);
}

Json Config::withLegacyRouteMode(const Json &json)
{
    if (!json.is_object())
        return json;
    // A document that already has the new switch is left alone, so its value wins over an old
    // route mode.
    const auto network = json.find("networkProps");
    if (network == json.end() || !network->is_object() || !network->contains("routeMode")
        || network->contains("bypassPrivateRoute"))
        return json;
    // Any other route mode, of whatever type, turns the switch off.
    const bool bypassPrivate = (*network)["routeMode"] == "bypassPrivate";
    Json amended = json;
    amended["networkProps"]["bypassPrivateRoute"] = bypassPrivate;
    if (bypassPrivate) {
        Json &patch = amended["patchClashConfig"];
        // The route list is emptied only in a tun object that is already there; no tun entry is
        // created for it.
        if (patch.is_object() && patch.contains("tun") && patch["tun"].is_object())
            patch["tun"]["route-address"] = Json::array();
    }
    return amended;
}

Config Config::withLegacyOverrideDns(const Config &config, const Json &json)
{
    if (!json.is_object() || !json.contains("overrideDns"))
        return config;
    // Only the JSON value true counts; false, null, 1 or the text "true" clear the keys.
    const bool overrideDns = json["overrideDns"] == true;
    return config.copyWith([&](Config &c) {
        OrderedSet<DnsOverrideKey> kept;
        if (overrideDns) {
            for (const DnsOverrideKey key : c.patchClashConfig.dnsOverrideKeys) {
                // An intersection: keys outside the global set are dropped, and global keys that
                // were not read are not added.
                if (globalDnsOverrideKeys().contains(key))
                    kept.insert(key);
            }
        }
        c.patchClashConfig.dnsOverrideKeys = kept;
    });
}
