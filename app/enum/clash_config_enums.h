#pragma once

// Override keys: the settings of the DNS, NTP, sniffer and TUN sections that a
// profile or the general section may override. A key's JSON text is its key in
// the core's YAML section; a key inside a nested map is written as the nested
// map's key, a dot and the key inside it ("fallback-filter.geoip").
//
// Declared order is the order in which overrides are written.

#include "app/enum/enum_support.h"

#include <optional>

enum class DnsOverrideKey {
    enable,
    listen,
    listenRoutingMark,
    useHosts,
    useSystemHosts,
    ipv6,
    ipv6Timeout,
    respectRules,
    preferH3,
    cacheAlgorithm,
    cacheMaxSize,
    enhancedMode,
    fakeIpRange,
    fakeIpRange6,
    fakeIpFilter,
    fakeIpFilterMode,
    fakeIpTtl,
    defaultNameserver,
    nameserverPolicy,
    nameserver,
    fallback,
    fallbackLazyQuery,
    proxyServerNameserver,
    proxyServerNameserverPolicy,
    directNameserver,
    directNameserverFollowPolicy,
    fallbackFilterGeoip,
    fallbackFilterGeoipCode,
    fallbackFilterGeosite,
    fallbackFilterIpcidr,
    fallbackFilterDomain
};

constexpr auto enumTable(DnsOverrideKey)
{
    using K = DnsOverrideKey;
    return EnumTable<K, 31>{
        "DnsOverrideKey",
        {{{K::enable, "enable"},
          {K::listen, "listen"},
          {K::listenRoutingMark, "listenRoutingMark", "listen-routing-mark"},
          {K::useHosts, "useHosts", "use-hosts"},
          {K::useSystemHosts, "useSystemHosts", "use-system-hosts"},
          {K::ipv6, "ipv6"},
          {K::ipv6Timeout, "ipv6Timeout", "ipv6-timeout"},
          {K::respectRules, "respectRules", "respect-rules"},
          {K::preferH3, "preferH3", "prefer-h3"},
          {K::cacheAlgorithm, "cacheAlgorithm", "cache-algorithm"},
          {K::cacheMaxSize, "cacheMaxSize", "cache-max-size"},
          {K::enhancedMode, "enhancedMode", "enhanced-mode"},
          {K::fakeIpRange, "fakeIpRange", "fake-ip-range"},
          {K::fakeIpRange6, "fakeIpRange6", "fake-ip-range6"},
          {K::fakeIpFilter, "fakeIpFilter", "fake-ip-filter"},
          {K::fakeIpFilterMode, "fakeIpFilterMode", "fake-ip-filter-mode"},
          {K::fakeIpTtl, "fakeIpTtl", "fake-ip-ttl"},
          {K::defaultNameserver, "defaultNameserver", "default-nameserver"},
          {K::nameserverPolicy, "nameserverPolicy", "nameserver-policy"},
          {K::nameserver, "nameserver"},
          {K::fallback, "fallback"},
          {K::fallbackLazyQuery, "fallbackLazyQuery", "fallback-lazy-query"},
          {K::proxyServerNameserver, "proxyServerNameserver", "proxy-server-nameserver"},
          {K::proxyServerNameserverPolicy, "proxyServerNameserverPolicy", "proxy-server-nameserver-policy"},
          {K::directNameserver, "directNameserver", "direct-nameserver"},
          {K::directNameserverFollowPolicy, "directNameserverFollowPolicy", "direct-nameserver-follow-policy"},
          {K::fallbackFilterGeoip, "fallbackFilterGeoip", "fallback-filter.geoip"},
          {K::fallbackFilterGeoipCode, "fallbackFilterGeoipCode", "fallback-filter.geoip-code"},
          {K::fallbackFilterGeosite, "fallbackFilterGeosite", "fallback-filter.geosite"},
          {K::fallbackFilterIpcidr, "fallbackFilterIpcidr", "fallback-filter.ipcidr"},
          {K::fallbackFilterDomain, "fallbackFilterDomain", "fallback-filter.domain"}}}};
}

enum class SnifferOverrideKey {
    enable,
    overrideDest,
    forceDnsMapping,
    parsePureIp,
    forceDomain,
    skipDomain,
    skipSrcAddress,
    skipDstAddress,
    sniffHttp,
    sniffTls,
    sniffQuic
};

constexpr auto enumTable(SnifferOverrideKey)
{
    using K = SnifferOverrideKey;
    return EnumTable<K, 11>{"SnifferOverrideKey",
                            {{{K::enable, "enable"},
                              {K::overrideDest, "overrideDest", "override-destination"},
                              {K::forceDnsMapping, "forceDnsMapping", "force-dns-mapping"},
                              {K::parsePureIp, "parsePureIp", "parse-pure-ip"},
                              {K::forceDomain, "forceDomain", "force-domain"},
                              {K::skipDomain, "skipDomain", "skip-domain"},
                              {K::skipSrcAddress, "skipSrcAddress", "skip-src-address"},
                              {K::skipDstAddress, "skipDstAddress", "skip-dst-address"},
                              {K::sniffHttp, "sniffHttp", "sniff.HTTP"},
                              {K::sniffTls, "sniffTls", "sniff.TLS"},
                              {K::sniffQuic, "sniffQuic", "sniff.QUIC"}}}};
}

enum class NtpOverrideKey { enable, server, port, interval, dialerProxy, writeToSystem };

constexpr auto enumTable(NtpOverrideKey)
{
    using K = NtpOverrideKey;
    return EnumTable<K, 6>{"NtpOverrideKey",
                           {{{K::enable, "enable"},
                             {K::server, "server"},
                             {K::port, "port"},
                             {K::interval, "interval"},
                             {K::dialerProxy, "dialerProxy", "dialer-proxy"},
                             {K::writeToSystem, "writeToSystem", "write-to-system"}}}};
}

enum class TunOverrideKey { disableIcmpForwarding, excludeInterface };

constexpr auto enumTable(TunOverrideKey)
{
    using K = TunOverrideKey;
    return EnumTable<K, 2>{"TunOverrideKey",
                           {{{K::disableIcmpForwarding, "disableIcmpForwarding", "disable-icmp-forwarding"},
                             {K::excludeInterface, "excludeInterface", "exclude-interface"}}}};
}

template <class E>
concept OverrideKey = std::is_same_v<E, DnsOverrideKey> || std::is_same_v<E, SnifferOverrideKey> || std::is_same_v<
    E, NtpOverrideKey> || std::is_same_v<E, TunOverrideKey>;

namespace override_key_detail {
[[nodiscard]] std::optional<QString> parentOf(const QString &yamlKey);
[[nodiscard]] QString fieldOf(const QString &yamlKey);
} // namespace override_key_detail

// The key of the setting in the core's YAML section.
template <OverrideKey E>
[[nodiscard]] QString yamlKey(E key)
{
    return enumJson(key);
}

// The nested map's key: the part of `yamlKey` before its first dot; none
// when the key is not nested.
template <OverrideKey E>
[[nodiscard]] std::optional<QString> parent(E key)
{
    return override_key_detail::parentOf(yamlKey(key));
}

// The key inside the nested map: the part of `yamlKey` after its first dot,
// or the whole key when it is not nested.
template <OverrideKey E>
[[nodiscard]] QString field(E key)
{
    return override_key_detail::fieldOf(yamlKey(key));
}

// The value whose `yamlKey` is exactly `text` (letter case counts).
template <OverrideKey E>
[[nodiscard]] std::optional<E> overrideKeyFromYaml(QStringView text)
{
    return enumFromJson<E>(text);
}
