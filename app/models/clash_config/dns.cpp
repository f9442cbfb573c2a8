#include "app/models/clash_config/dns.h"

#include "app/common/foundation/salvage.h"
#include "app/models/record_kit/record_json.h"

auto FallbackFilter::fields()
{
    using namespace rec;
    return std::tuple{
        field(&FallbackFilter::geoip, "geoip"),     field(&FallbackFilter::geoipCode, "geoipCode", "geoip-code"),
        field(&FallbackFilter::geosite, "geosite"), field(&FallbackFilter::ipcidr, "ipcidr"),
        field(&FallbackFilter::domain, "domain"),
    };
}

auto Dns::fields()
{
    using namespace rec;
    return std::tuple{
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

REC_INSTANTIATE(FallbackFilter);
REC_INSTANTIATE(Dns);

REC_JSON_WRITERS(FallbackFilter)

FallbackFilter FallbackFilter::fromJson(const Json &json)
{
    return rec::readJson<FallbackFilter>(json);
}

const QList<QString> &defaultDnsDefaultNameserver()
{
    static const QList<QString> servers{QStringLiteral("1.1.1.1"), QStringLiteral("8.8.8.8"), QStringLiteral("9.9.9.9"),
                                        QStringLiteral("208.67.222.222")};
    return servers;
}

const QList<QString> &defaultDnsNameserver()
{
    static const QList<QString> servers{QStringLiteral("https://dns.google/dns-query"),
                                        QStringLiteral("tls://1.1.1.1:853")};
    return servers;
}

const QList<QString> &defaultDnsFakeIpFilter()
{
    static const QList<QString> hosts{QStringLiteral("*.lan"), QStringLiteral("*.local"),
                                      QStringLiteral("localhost.localdomain")};
    return hosts;
}

REC_JSON_WRITERS(Dns)

Dns Dns::fromJson(const Json &json)
{
    return rec::readJson<Dns>(json);
}

Dns Dns::safeDnsFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<Dns>(QStringLiteral("dns config"), json);
}
