#pragma once

// Enumerations that mirror the proxy core's configuration words and the
// states of the link to it. JSON texts are the core's spellings.

#include "app/enum/enum_support.h"

#include <QList>
#include <QStringList>

enum class GroupType { Selector, URLTest, Fallback, LoadBalance, Relay };

constexpr auto enumTable(GroupType)
{
    return EnumTable<GroupType, 5>{"GroupType",
                                   {{{GroupType::Selector, "Selector", "select"},
                                     {GroupType::URLTest, "URLTest", "url-test"},
                                     {GroupType::Fallback, "Fallback", "fallback"},
                                     {GroupType::LoadBalance, "LoadBalance", "load-balance"},
                                     {GroupType::Relay, "Relay", "relay"}}}};
}

// The group type of a word of the core's proxy list, in any letter case:
// "select"/"selector", "url-test"/"urltest", "fallback",
// "load-balance"/"loadbalance", "relay". Anything else raises EnumParseError.
[[nodiscard]] GroupType parseGroupType(QStringView text);
// Every type but Relay, in declared order: the choices of the group editor.
[[nodiscard]] const QList<GroupType> &selectableGroupTypes();
// The value names in declared order; a proxy-list entry is a group only when
// its "type" is one of them.
[[nodiscard]] const QStringList &groupTypeValueList();
// URLTest and Fallback: the core picks their current member.
[[nodiscard]] constexpr bool isComputedSelected(GroupType type)
{
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

enum class LoadBalanceStrategy { consistentHashing, roundRobin, stickySessions };

constexpr auto enumTable(LoadBalanceStrategy)
{
    return EnumTable<LoadBalanceStrategy, 3>{
        "LoadBalanceStrategy",
        {{{LoadBalanceStrategy::consistentHashing, "consistentHashing", "consistent-hashing"},
          {LoadBalanceStrategy::roundRobin, "roundRobin", "round-robin"},
          {LoadBalanceStrategy::stickySessions, "stickySessions", "sticky-sessions"}}}};
}

enum class IpVersion { dual, ipv4, ipv6, ipv4Prefer, ipv6Prefer };

constexpr auto enumTable(IpVersion)
{
    return EnumTable<IpVersion, 5>{"IpVersion",
                                   {{{IpVersion::dual, "dual"},
                                     {IpVersion::ipv4, "ipv4"},
                                     {IpVersion::ipv6, "ipv6"},
                                     {IpVersion::ipv4Prefer, "ipv4Prefer", "ipv4-prefer"},
                                     {IpVersion::ipv6Prefer, "ipv6Prefer", "ipv6-prefer"}}}};
}

enum class Mode { rule, global, direct };

constexpr auto enumTable(Mode)
{
    return EnumTable<Mode, 3>{"Mode", {{{Mode::rule, "rule"}, {Mode::global, "global"}, {Mode::direct, "direct"}}}};
}

enum class TunStack { gvisor, system, mixed, mips };

constexpr auto enumTable(TunStack)
{
    return EnumTable<TunStack, 4>{"TunStack",
                                  {{{TunStack::gvisor, "gvisor"},
                                    {TunStack::system, "system"},
                                    {TunStack::mixed, "mixed"},
                                    {TunStack::mips, "mips"}}}};
}

enum class CoreEventType { log, delay, request, dns, loaded, crash, geoUpdate, routeChanged, dialerLoop };

constexpr auto enumTable(CoreEventType)
{
    return EnumTable<CoreEventType, 9>{"CoreEventType",
                                       {{{CoreEventType::log, "log"},
                                         {CoreEventType::delay, "delay"},
                                         {CoreEventType::request, "request"},
                                         {CoreEventType::dns, "dns"},
                                         {CoreEventType::loaded, "loaded"},
                                         {CoreEventType::crash, "crash"},
                                         {CoreEventType::geoUpdate, "geoUpdate"},
                                         {CoreEventType::routeChanged, "routeChanged"},
                                         {CoreEventType::dialerLoop, "dialerLoop"}}}};
}

// An unknown text in the settings reads as off.
enum class FindProcessMode { always, off };

constexpr auto enumTable(FindProcessMode)
{
    return EnumTable<FindProcessMode, 2>{"FindProcessMode",
                                         {{{FindProcessMode::always, "always"}, {FindProcessMode::off, "off"}}}};
}

// An unknown text in the settings reads as clear.
enum class InterfaceNameMode { clear, follow, custom };

constexpr auto enumTable(InterfaceNameMode)
{
    return EnumTable<InterfaceNameMode, 3>{"InterfaceNameMode",
                                           {{{InterfaceNameMode::clear, "clear"},
                                             {InterfaceNameMode::follow, "follow"},
                                             {InterfaceNameMode::custom, "custom"}}}};
}

// The per-profile DNS override offers the first three.
enum class DnsMode { normal, fakeIp, redirHost, hosts };

constexpr auto enumTable(DnsMode)
{
    return EnumTable<DnsMode, 4>{"DnsMode",
                                 {{{DnsMode::normal, "normal"},
                                   {DnsMode::fakeIp, "fakeIp", "fake-ip"},
                                   {DnsMode::redirHost, "redirHost", "redir-host"},
                                   {DnsMode::hosts, "hosts"}}}};
}

enum class DnsCacheAlgorithm { lru, arc };

constexpr auto enumTable(DnsCacheAlgorithm)
{
    return EnumTable<DnsCacheAlgorithm, 2>{"DnsCacheAlgorithm",
                                           {{{DnsCacheAlgorithm::lru, "lru"}, {DnsCacheAlgorithm::arc, "arc"}}}};
}

enum class FakeIpFilterMode { blacklist, whitelist, rule };

constexpr auto enumTable(FakeIpFilterMode)
{
    return EnumTable<FakeIpFilterMode, 3>{"FakeIpFilterMode",
                                          {{{FakeIpFilterMode::blacklist, "blacklist"},
                                            {FakeIpFilterMode::whitelist, "whitelist"},
                                            {FakeIpFilterMode::rule, "rule"}}}};
}

// The core's external controller: off (no address) or listening.
enum class ExternalControllerStatus { close, open };

constexpr auto enumTable(ExternalControllerStatus)
{
    return EnumTable<ExternalControllerStatus, 2>{
        "ExternalControllerStatus",
        {{{ExternalControllerStatus::close, "close", ""}, {ExternalControllerStatus::open, "open", "127.0.0.1:9090"}}}};
}

enum class GeodataLoader { standard, memconservative };

constexpr auto enumTable(GeodataLoader)
{
    return EnumTable<GeodataLoader, 2>{
        "GeodataLoader",
        {{{GeodataLoader::standard, "standard"}, {GeodataLoader::memconservative, "memconservative"}}}};
}

// The four geodata files. The JSON texts are the ones written;
// `geoResourceFromJson` also takes the hyphenated spellings.
enum class GeoResource { MMDB, ASN, GEOIP, GEOSITE };

constexpr auto enumTable(GeoResource)
{
    return EnumTable<GeoResource, 4>{"GeoResource",
                                     {{{GeoResource::MMDB, "MMDB", "mmdb"},
                                       {GeoResource::ASN, "ASN", "asn"},
                                       {GeoResource::GEOIP, "GEOIP", "geoip"},
                                       {GeoResource::GEOSITE, "GEOSITE", "geosite"}}}};
}

// "mmdb", "asn", "geo-ip"/"geoip", "geo-site"/"geosite", compared exactly;
// anything else raises EnumParseError for the argument "value".
[[nodiscard]] GeoResource geoResourceFromJson(QStringView text);
// The key of the update marker of that file: "geo_resource_GEOIP".
[[nodiscard]] QString updatingKey(GeoResource resource);

enum class ProviderKind { proxy, rule };

constexpr auto enumTable(ProviderKind)
{
    return EnumTable<ProviderKind, 2>{"ProviderKind", {{{ProviderKind::proxy, "proxy"}, {ProviderKind::rule, "rule"}}}};
}

enum class RuleProviderBehavior { domain, ipcidr, classical };

constexpr auto enumTable(RuleProviderBehavior)
{
    return EnumTable<RuleProviderBehavior, 3>{"RuleProviderBehavior",
                                              {{{RuleProviderBehavior::domain, "domain"},
                                                {RuleProviderBehavior::ipcidr, "ipcidr"},
                                                {RuleProviderBehavior::classical, "classical"}}}};
}

enum class RuleProviderFormat { yaml, text, mrs };

constexpr auto enumTable(RuleProviderFormat)
{
    return EnumTable<RuleProviderFormat, 3>{
        "RuleProviderFormat",
        {{{RuleProviderFormat::yaml, "yaml"}, {RuleProviderFormat::text, "text"}, {RuleProviderFormat::mrs, "mrs"}}}};
}

enum class CoreStatus { connecting, connected, disconnected };

constexpr auto enumTable(CoreStatus)
{
    return EnumTable<CoreStatus, 3>{"CoreStatus",
                                    {{{CoreStatus::connecting, "connecting"},
                                      {CoreStatus::connected, "connected"},
                                      {CoreStatus::disconnected, "disconnected"}}}};
}

// Who started a DNS query; an unknown text in a DNS-query record reads as absent.
enum class DnsQueryInitiator { app, rule, direct, proxy, other };

constexpr auto enumTable(DnsQueryInitiator)
{
    return EnumTable<DnsQueryInitiator, 5>{"DnsQueryInitiator",
                                           {{{DnsQueryInitiator::app, "app"},
                                             {DnsQueryInitiator::rule, "rule"},
                                             {DnsQueryInitiator::direct, "direct"},
                                             {DnsQueryInitiator::proxy, "proxy"},
                                             {DnsQueryInitiator::other, "other"}}}};
}

// The localised label of who started a query (message keys app, rule,
// direct, proxies, other).
[[nodiscard]] QString label(DnsQueryInitiator initiator);

enum class DelayTestPhase { queued, running };

constexpr auto enumTable(DelayTestPhase)
{
    return EnumTable<DelayTestPhase, 2>{"DelayTestPhase",
                                        {{{DelayTestPhase::queued, "queued"}, {DelayTestPhase::running, "running"}}}};
}

// The core's spelling of a value where it has one of its own; for these
// enumerations it is also the JSON text.
[[nodiscard]] QString coreValue(GroupType value);
[[nodiscard]] QString coreValue(LoadBalanceStrategy value);
[[nodiscard]] QString coreValue(IpVersion value);
[[nodiscard]] QString coreValue(ExternalControllerStatus value);
