/*
 * Describes the DNS settings as plain records whose defaults are their member initializers. The
 * field lists tie each member to its key in the configuration, so a new setting needs both a
 * member and an entry there. The default lists are declared between the two records because the
 * initializers of the second one call them, and the filter record comes first because the section
 * holds it by value.
 */
#pragma once

// The "dns" section of the core's configuration and its "fallback-filter" map.

#include "app/enum/core_enums.h"
#include "app/foundation/records/record.h"

// A new filter has the geoip check on and no code, sites, address ranges or domains.
struct FallbackFilter : Record<FallbackFilter>
{
    bool geoip = true;
    QString geoipCode;
    QList<QString> geosite;
    QList<QString> ipcidr;
    QList<QString> domain;

    static auto fields()
    {
        using namespace rec;
        // Where a third argument is given, it is the hyphenated spelling used in the
        // configuration; a field whose two spellings agree gives just one.
        return rec::FieldList{
            field(&FallbackFilter::geoip, "geoip"),     field(&FallbackFilter::geoipCode, "geoipCode", "geoip-code"),
            field(&FallbackFilter::geosite, "geosite"), field(&FallbackFilter::ipcidr, "ipcidr"),
            field(&FallbackFilter::domain, "domain"),
        };
    }
    static constexpr std::string_view typeName = "FallbackFilter";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static FallbackFilter fromJson(const Json &json);
};
REC_EXTERN(FallbackFilter);

// The default server lists (settings of the build), built once and shared.
[[nodiscard]] const QList<QString> &defaultDnsDefaultNameserver();
[[nodiscard]] const QList<QString> &defaultDnsNameserver();
[[nodiscard]] const QList<QString> &defaultDnsFakeIpFilter();

// The two policy maps hold one text per pattern listing one or more servers,
// separated by commas, blanks or semicolons.
struct Dns : Record<Dns>
{
    // Off in a new section, although the lists below are already filled with defaults.
    bool enable = false;
    QString listen;
    qint64 listenRoutingMark = 0;
    bool preferH3 = false;
    bool useHosts = true;
    bool useSystemHosts = true;
    bool respectRules = false;
    bool ipv6 = false;
    qint64 ipv6Timeout = 100;
    DnsCacheAlgorithm cacheAlgorithm = DnsCacheAlgorithm::lru;
    qint64 cacheMaxSize = 4096;
    // Each new section starts with the shared default list. QList shares its data until one side
    // changes, so editing this member leaves the default untouched.
    QList<QString> defaultNameserver = defaultDnsDefaultNameserver();
    DnsMode enhancedMode = DnsMode::redirHost;
    QString fakeIpRange = QStringLiteral("198.18.0.1/16");
    QString fakeIpRange6;
    QList<QString> fakeIpFilter = defaultDnsFakeIpFilter();
    // Decides how the entries of fakeIpFilter are read when references are collected: as rule
    // lines in rule mode, otherwise as patterns that may start with "rule-set:".
    FakeIpFilterMode fakeIpFilterMode = FakeIpFilterMode::blacklist;
    qint64 fakeIpTtl = 1;
    // A key may be "rule-set:" followed by names separated by commas, so renaming a rule set can
    // change keys as well. The servers in the value can name proxies.
    OrderedMap<QString, QString> nameserverPolicy;
    QList<QString> nameserver = defaultDnsNameserver();
    // Empty in a new section. Like the other server lists, its entries can name a proxy after "#"
    // or in the host of certain schemes, and have to follow when that proxy is renamed.
    QList<QString> fallback;
    bool fallbackLazyQuery = false;
    QList<QString> proxyServerNameserver;
    OrderedMap<QString, QString> proxyServerNameserverPolicy;
    QList<QString> directNameserver;
    bool directNameserverFollowPolicy = false;
    // Held by value, so the section always carries a filter, if only the default one.
    FallbackFilter fallbackFilter;

    static auto fields()
    {
        using namespace rec;
        // Each entry pairs a member with its names; the order here is the same as that of the
        // members above.
        return rec::FieldList{
            field(&Dns::enable, "enable"),
            field(&Dns::listen, "listen"),
            field(&Dns::listenRoutingMark, "listenRoutingMark", "listen-routing-mark"),
            field(&Dns::preferH3, "preferH3", "prefer-h3"),
            field(&Dns::useHosts, "useHosts", "use-hosts"),
            field(&Dns::useSystemHosts, "useSystemHosts", "use-system-hosts"),
            field(&Dns::respectRules, "respectRules", "respect-rules"),
            field(&Dns::ipv6, "ipv6"),
            field(&Dns::ipv6Timeout, "ipv6Timeout", "ipv6-timeout"),
            field(&Dns::cacheAlgorithm, "cacheAlgorithm", "cache-algorithm"),
            field(&Dns::cacheMaxSize, "cacheMaxSize", "cache-max-size"),
            field(&Dns::defaultNameserver, "defaultNameserver", "default-nameserver"),
            field(&Dns::enhancedMode, "enhancedMode", "enhanced-mode"),
            field(&Dns::fakeIpRange, "fakeIpRange", "fake-ip-range"),
            field(&Dns::fakeIpRange6, "fakeIpRange6", "fake-ip-range6"),
            field(&Dns::fakeIpFilter, "fakeIpFilter", "fake-ip-filter"),
            field(&Dns::fakeIpFilterMode, "fakeIpFilterMode", "fake-ip-filter-mode"),
            field(&Dns::fakeIpTtl, "fakeIpTtl", "fake-ip-ttl"),
            field(&Dns::nameserverPolicy, "nameserverPolicy", "nameserver-policy"),
            field(&Dns::nameserver, "nameserver"),
            field(&Dns::fallback, "fallback"),
            field(&Dns::fallbackLazyQuery, "fallbackLazyQuery", "fallback-lazy-query"),
            field(&Dns::proxyServerNameserver, "proxyServerNameserver", "proxy-server-nameserver"),
            field(&Dns::proxyServerNameserverPolicy, "proxyServerNameserverPolicy", "proxy-server-nameserver-policy"),
            field(&Dns::directNameserver, "directNameserver", "direct-nameserver"),
            field(&Dns::directNameserverFollowPolicy, "directNameserverFollowPolicy",
                  "direct-nameserver-follow-policy"),
            field(&Dns::fallbackFilter, "fallbackFilter", "fallback-filter"),
        };
    }
    static constexpr std::string_view typeName = "Dns";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Dns fromJson(const Json &json);
    // Salvages damaged entries ("dns config"); null gives the default section.
    [[nodiscard]] static Dns safeDnsFromJson(const Json &json);
};
REC_EXTERN(Dns);
