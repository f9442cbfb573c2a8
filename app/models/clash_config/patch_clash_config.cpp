/*
 * Decodes the general Clash settings and splits them between a live update and a full setup of the
 * core. On reading, withLegacyDnsOverrideKeys amends the object first, then the record reader
 * follows the field list and calls back into the two FieldFromJson readers for the DNS key set and
 * the URL map. toUpdateParams and setupOnly depend on each other: the record fields the first
 * sends are those the second sets to defaults, so a change to one list needs the same change in
 * the other.
 */
#include "app/models/clash_config/patch_clash_config.h"

#include "app/foundation/text/text_helpers.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/core_requests.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(PatchClashConfig);

namespace patch_clash_config_detail {

// The DNS keys that versions without "dns-override-keys" applied.
const char *const legacyDnsOverrideKeys[] = {
    "enable",
    "listen",
    "use-hosts",
    "use-system-hosts",
    "ipv6",
    "respect-rules",
    "prefer-h3",
    "enhanced-mode",
    "fake-ip-range",
    "fake-ip-filter",
    "default-nameserver",
    "nameserver-policy",
    "nameserver",
    "fallback",
    "proxy-server-nameserver",
    "fallback-filter.geoip",
    "fallback-filter.geoip-code",
    "fallback-filter.geosite",
    "fallback-filter.ipcidr",
    "fallback-filter.domain",
};

} // namespace patch_clash_config_detail

const GeoXUrl &defaultGeoXUrl()
{
    // Built on the first call, so the member initialiser of PatchClashConfig::geoXUrl can use it
    // during static initialisation of another source file. The returned reference stays valid
    // afterwards.
    static const GeoXUrl urls{
        {GeoResource::MMDB,
         QStringLiteral("https://github.com/Loyalsoldier/geoip/releases/latest/download/Country.mmdb")},
        {GeoResource::ASN,
         QStringLiteral("https://github.com/Loyalsoldier/geoip/releases/latest/download/GeoLite2-ASN.mmdb")},
        {GeoResource::GEOIP,
         QStringLiteral("https://github.com/Loyalsoldier/v2ray-rules-dat/releases/latest/download/geoip.dat")},
        {GeoResource::GEOSITE,
         QStringLiteral("https://github.com/Loyalsoldier/v2ray-rules-dat/releases/latest/download/geosite.dat")},
    };
    return urls;
}

OrderedMap<QString, QString> raw(const GeoXUrl &urls)
{
    OrderedMap<QString, QString> out;
    urls.forEach([&](GeoResource resource, const QString &url) { out.insert(enumJson(resource), url); });
    return out;
}

// A missing or null key gives the empty set, so no DNS key is overridden. The older key list is
// not added here; it has to be in the object before the record is read.
OrderedSet<DnsOverrideKey> PatchClashConfig::dnsOverrideKeysFieldFromJson(const Json &object)
{
    const auto it = object.find("dns-override-keys");
    if (it == object.end() || it->is_null())
        return {};
    return dnsOverrideKeysFromJson(*it);
}

// Defaults stand in only for a missing or null map. A map that is present is taken as it is: one
// holding just "mmdb" yields one entry, and an empty one yields no URLs.
GeoXUrl PatchClashConfig::geoXUrlFieldFromJson(const Json &object)
{
    const auto it = object.find("geox-url");
    if (it == object.end() || it->is_null())
        return defaultGeoXUrl();
    return geoXUrlFromJson(*it);
}

GeoXUrl PatchClashConfig::geoXUrlFromJson(const Json &map)
{
    if (!map.is_object())
        rec::failType(map, "map");
    GeoXUrl urls;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        GeoResource resource{};
        try {
            resource = geoResourceFromJson(key);
        } catch (const EnumParseError &e) {
            // The enum error does not name the key, so it is rethrown as a decode error with the
            // key in quotes, for example: Invalid geo resource "foo". The URL is read outside the
            // try block, so its own errors pass through unchanged.
            throw rec::DecodeError(e.message() + QStringLiteral(" \"") + key + u'"');
        }
        urls.insert(resource, rec::readValue<QString>(it.value()));
    }
    return urls;
}

Json PatchClashConfig::withLegacyDnsOverrideKeys(const Json &json)
{
    // Only the presence of the keys counts. A stored null under "dns-override-keys" therefore
    // blocks the amendment and later reads as the empty set, while a null "dns" still gets the
    // keys. A value that is not an object goes on unchanged for the record reader to judge.
    if (!json.is_object() || json.contains("dns-override-keys") || !json.contains("dns"))
        return json;
    Json amended = json;
    Json keys = Json::array();
    for (const char *key : patch_clash_config_detail::legacyDnsOverrideKeys)
        keys.push_back(key);
    amended["dns-override-keys"] = std::move(keys);
    return amended;
}

REC_JSON_WRITERS(PatchClashConfig)

PatchClashConfig PatchClashConfig::fromJson(const Json &json)
{
    return rec::readJson<PatchClashConfig>(withLegacyDnsOverrideKeys(json));
}

PatchClashConfig PatchClashConfig::ensureControllerSecret() const
{
    // The switch and the secret are brought in step by one of two edits. Closed with a secret
    // clears it, and open without one generates 16 characters; an open controller keeps the secret
    // it has, so calling this again changes nothing.
    if (externalController == ExternalControllerStatus::close && !secret.isEmpty())
        return copyWith([](PatchClashConfig &c) { c.secret.clear(); });
    if (externalController == ExternalControllerStatus::open && secret.isEmpty())
        return copyWith([](PatchClashConfig &c) { c.secret = generateRandomSecret(controllerSecretLength); });
    return *this;
}

UpdateParams PatchClashConfig::toUpdateParams(const QList<QString> &authentication, bool bypassPrivate,
                                              bool skipCertVerify) const
{
    // Designated initialisers must follow the declaration order of UpdateParams. Fields left out
    // here, such as socksPort, dns and hosts, stay visible in setupOnly, so a change to them makes
    // the projections differ.
    return UpdateParams{
        .tun = tun.getRealTun(bypassPrivate),
        .mixedPort = mixedPort,
        .allowLan = allowLan,
        .findProcessMode = findProcessMode,
        .mode = mode,
        .logLevel = logLevel,
        .ipv6 = ipv6,
        .tcpConcurrent = tcpConcurrent,
        .externalController = externalController,
        .secret = secret,
        .unifiedDelay = unifiedDelay,
        .authentication = authentication,
        .geoAutoUpdate = geoAutoUpdate,
        .geoUpdateInterval = geoUpdateInterval,
        .geoXUrl = raw(geoXUrl),
        .skipCertVerify = skipCertVerify,
    };
}

PatchClashConfig PatchClashConfig::setupOnly() const
{
    static const PatchClashConfig defaults;
    // Two records that differ only in mixedPort, say 7890 and 7891, become equal here, while a
    // differing socksPort survives. A field reset here but not sent by toUpdateParams would have
    // its changes go unnoticed by both paths.
    return copyWith([](PatchClashConfig &c) {
        c.mixedPort = defaults.mixedPort;
        c.mode = defaults.mode;
        c.allowLan = defaults.allowLan;
        c.logLevel = defaults.logLevel;
        c.ipv6 = defaults.ipv6;
        c.findProcessMode = defaults.findProcessMode;
        c.unifiedDelay = defaults.unifiedDelay;
        c.tcpConcurrent = defaults.tcpConcurrent;
        c.tun = defaults.tun;
        c.externalController = defaults.externalController;
        c.secret = defaults.secret;
        c.geoAutoUpdate = defaults.geoAutoUpdate;
        c.geoUpdateInterval = defaults.geoUpdateInterval;
        c.geoXUrl = defaults.geoXUrl;
    });
}
