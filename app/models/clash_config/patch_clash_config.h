#pragma once

// The general section of the Clash configuration that the user sets once for
// all profiles; written over the current profile's configuration whenever a
// profile is applied.

#include "app/enum/clash_config_enums.h"
#include "app/foundation/base/log_level.h"
#include "app/models/clash_config/dns.h"
#include "app/models/clash_config/tun.h"

struct UpdateParams;

// Download URL of each geodata resource.
using GeoXUrl = OrderedMap<GeoResource, QString>;

// The four default download URLs, in the order MMDB, ASN, GEOIP, GEOSITE.
[[nodiscard]] const GeoXUrl &defaultGeoXUrl();

// The map keyed by the resource texts "mmdb", "asn", "geoip", "geosite".
[[nodiscard]] OrderedMap<QString, QString> raw(const GeoXUrl &urls);

// The length of a secret made for an open controller.
inline constexpr int controllerSecretLength = 16;

struct PatchClashConfig : Record<PatchClashConfig>
{
    qint64 mixedPort = 7890;
    qint64 socksPort = 0;
    qint64 port = 0;
    qint64 redirPort = 0;
    qint64 tproxyPort = 0;
    Mode mode = Mode::rule;
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    FindProcessMode findProcessMode = FindProcessMode::off;
    InterfaceNameMode interfaceNameMode = InterfaceNameMode::clear;
    QString interfaceName;
    qint64 keepAliveInterval = 30;
    qint64 keepAliveIdle = 15;
    bool disableKeepAlive = false;
    qint64 routingMark = 0;
    bool unifiedDelay = true;
    bool tcpConcurrent = true;
    Tun tun;
    Dns dns;
    // Which keys of `dns` override the profile's own DNS section.
    OrderedSet<DnsOverrideKey> dnsOverrideKeys;
    GeoXUrl geoXUrl = defaultGeoXUrl();
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    std::optional<QString> globalUa;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    QString secret;
    OrderedMap<QString, QString> hosts;
    bool geoAutoUpdate = false;
    // Hours.
    qint64 geoUpdateInterval = 24;

    static OrderedSet<DnsOverrideKey> dnsOverrideKeysFieldFromJson(const Json &object);
    static GeoXUrl geoXUrlFieldFromJson(const Json &object);

    static auto fields()
    {
        using namespace rec;
        using P = PatchClashConfig;
        return rec::FieldList{
            field(&P::mixedPort, "mixedPort", "mixed-port"),
            field(&P::socksPort, "socksPort", "socks-port"),
            field(&P::port, "port"),
            field(&P::redirPort, "redirPort", "redir-port"),
            field(&P::tproxyPort, "tproxyPort", "tproxy-port"),
            field(&P::mode, "mode"),
            field(&P::allowLan, "allowLan", "allow-lan"),
            field(&P::logLevel, "logLevel", "log-level"),
            field(&P::ipv6, "ipv6"),
            field(&P::findProcessMode, "findProcessMode", "find-process-mode").orFallback(FindProcessMode::off),
            field(&P::interfaceNameMode, "interfaceNameMode", "interface-name-mode")
                .orFallback(InterfaceNameMode::clear),
            field(&P::interfaceName, "interfaceName", "interface-name"),
            field(&P::keepAliveInterval, "keepAliveInterval", "keep-alive-interval"),
            field(&P::keepAliveIdle, "keepAliveIdle", "keep-alive-idle"),
            field(&P::disableKeepAlive, "disableKeepAlive", "disable-keep-alive"),
            field(&P::routingMark, "routingMark", "routing-mark"),
            field(&P::unifiedDelay, "unifiedDelay", "unified-delay"),
            field(&P::tcpConcurrent, "tcpConcurrent", "tcp-concurrent"),
            field(&P::tun, "tun").readSection(&Tun::safeFormJson),
            field(&P::dns, "dns").readSection(&Dns::safeDnsFromJson),
            field(&P::dnsOverrideKeys, "dnsOverrideKeys", "dns-override-keys")
                .readWith(&P::dnsOverrideKeysFieldFromJson),
            field(&P::geoXUrl, "geoXUrl", "geox-url").readWith(&P::geoXUrlFieldFromJson),
            field(&P::geodataLoader, "geodataLoader", "geodata-loader"),
            field(&P::globalUa, "globalUa", "global-ua"),
            field(&P::externalController, "externalController", "external-controller"),
            field(&P::secret, "secret").credential(),
            field(&P::hosts, "hosts"),
            field(&P::geoAutoUpdate, "geoAutoUpdate", "geo-auto-update"),
            field(&P::geoUpdateInterval, "geoUpdateInterval", "geo-update-interval"),
        };
    }
    static constexpr std::string_view typeName = "PatchClashConfig";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Brings stored sections of older versions forward (a DNS section
    // without override keys overrides the keys those versions applied),
    // then reads strictly; damage inside "tun" and "dns" is salvaged there.
    [[nodiscard]] static PatchClashConfig fromJson(const Json &json);
    // `json`, or a copy with the override keys of older versions when it
    // has a "dns" section and no "dns-override-keys".
    [[nodiscard]] static Json withLegacyDnsOverrideKeys(const Json &json);
    // The "geox-url" map: keys "mmdb", "asn", "geo-ip"/"geoip",
    // "geo-site"/"geosite"; any other fails with "Invalid geo resource".
    [[nodiscard]] static GeoXUrl geoXUrlFromJson(const Json &map);

    // A closed controller keeps no secret; an open one always has one (a
    // new random secret when it had none). Otherwise the record unchanged.
    [[nodiscard]] PatchClashConfig ensureControllerSecret() const;

    // The fields the running core takes with a live update, with the proxy
    // listener's credentials ("user:password" entries) and the certificate
    // switch.
    [[nodiscard]] UpdateParams toUpdateParams(const QList<QString> &authentication, bool bypassPrivate,
                                              bool skipCertVerify) const;
    // The record with every live-update field at its default: two records
    // with equal projections need no new setup of the core.
    [[nodiscard]] PatchClashConfig setupOnly() const;
};
REC_EXTERN(PatchClashConfig);
