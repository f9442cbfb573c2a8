/*
 * Checks the DNS section: its defaults, its JSON keys, equality and the repair of damaged
 * documents. The strict reader fills missing keys from the default section and throws on bad
 * values. The tolerant reader is compared with it through the salvage helper, which also checks
 * the reported path. A fully populated section and the default one both go through the writer and
 * back, so that neither set values nor defaults are lost on the way.
 */
#include "app/models/clash_config/dns.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

Dns populatedDns()
{
    // The values move away from the defaults checked below, such as 250 for a timeout of 100, so a
    // key that is lost in writing shows up as a difference. The empty fake-ip filter matters too:
    // the default has three entries, and an empty list must not be read back as the default. The
    // initializers have to follow the order in which the fields are declared.
    return Dns{
        .enable = true,
        .listen = QStringLiteral("0.0.0.0:1053"),
        .listenRoutingMark = 7,
        .preferH3 = true,
        .useHosts = false,
        .useSystemHosts = false,
        .respectRules = true,
        .ipv6 = true,
        .ipv6Timeout = 250,
        .cacheAlgorithm = DnsCacheAlgorithm::arc,
        .cacheMaxSize = 10,
        .defaultNameserver = {QStringLiteral("10.0.0.1")},
        .enhancedMode = DnsMode::fakeIp,
        .fakeIpRange = QStringLiteral("28.0.0.1/8"),
        .fakeIpRange6 = QStringLiteral("fdfe:dcba:9876::1/64"),
        .fakeIpFilter = {},
        .fakeIpFilterMode = FakeIpFilterMode::rule,
        .fakeIpTtl = 5,
        .nameserverPolicy = {{QStringLiteral("+.example.com"), QStringLiteral("1.1.1.1, 8.8.8.8")}},
        .nameserver = {QStringLiteral("https://a.example/dns-query")},
        .fallback = {QStringLiteral("tls://b.example")},
        .fallbackLazyQuery = true,
        .proxyServerNameserver = {QStringLiteral("1.0.0.1")},
        .proxyServerNameserverPolicy = {{QStringLiteral("geosite:cn"), QStringLiteral("223.5.5.5")}},
        .directNameserver = {QStringLiteral("system")},
        .directNameserverFollowPolicy = true,
        .fallbackFilter = FallbackFilter{.geoip = false,
                                         .geoipCode = QStringLiteral("CN"),
                                         .geosite = {QStringLiteral("gfw")},
                                         .ipcidr = {QStringLiteral("240.0.0.0/4")},
                                         .domain = {QStringLiteral("+.google.com")}},
    };
}

TEST(DnsRead, EmptyObjectIsTheDefaultSection)
{
    const Dns dns = Dns::fromJson(Json::object());
    // Comparing with Dns{} shows only that the reader and the type agree; the lines after it pin
    // some of the actual defaults.
    EXPECT_EQ(dns, Dns{});
    EXPECT_FALSE(dns.enable);
    EXPECT_EQ(dns.ipv6Timeout, 100);
    EXPECT_EQ(dns.cacheMaxSize, 4096);
    EXPECT_EQ(dns.enhancedMode, DnsMode::redirHost);
    EXPECT_EQ(dns.fakeIpRange, QStringLiteral("198.18.0.1/16"));
    EXPECT_EQ(dns.fakeIpTtl, 1);
    EXPECT_EQ(dns.defaultNameserver.size(), 4);
    EXPECT_EQ(dns.nameserver.size(), 2);
    // Only the scheme and port of the default servers are fixed here, so their hosts can change
    // without touching the test.
    EXPECT_TRUE(dns.nameserver[0].startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(dns.nameserver[1].startsWith(QStringLiteral("tls://")));
    EXPECT_TRUE(dns.nameserver[1].endsWith(QStringLiteral(":853")));
    EXPECT_EQ(dns.fakeIpFilter.size(), 3);
    EXPECT_TRUE(dns.fallbackFilter.geoip);
    EXPECT_TRUE(dns.toString().startsWith(QStringLiteral("Dns(enable: false, listen: , ")));
    EXPECT_TRUE(FallbackFilter{}.toString().startsWith(QStringLiteral("FallbackFilter(geoip: ")));
}

TEST(DnsRead, ValuesAndPartialNestedFilter)
{
    const Dns dns = Dns::fromJson(
        Json::parse(R"({"ipv6-timeout": 250.7, "enhanced-mode": "fake-ip", "fallback-filter": {"geoip-code": "CN"}})"));
    // The fraction is dropped: 250.7 becomes 250.
    EXPECT_EQ(dns.ipv6Timeout, 250);
    EXPECT_EQ(dns.enhancedMode, DnsMode::fakeIp);
    // A nested section with one key gets the defaults for its other fields, just as the outer
    // section does.
    EXPECT_EQ(dns.fallbackFilter, (FallbackFilter{.geoipCode = QStringLiteral("CN")}));
    EXPECT_EQ(dns.toJson()["enhanced-mode"], "fake-ip");
}

TEST(DnsWrite, KeysInDeclaredOrderAndRoundTrips)
{
    const Json json = Dns{}.toJson();
    const std::vector<std::string> keys = keysOf(json);
    // Keys are written even when they hold defaults, so the default section still has all 27.
    EXPECT_EQ(keys.size(), 27u);
    EXPECT_EQ(keys.front(), "enable");
    // Index 18 is the nineteenth key; a field inserted or moved before it changes this position as
    // well as the count.
    EXPECT_EQ(keys[18], "nameserver-policy");
    EXPECT_EQ(keys.back(), "fallback-filter");
    EXPECT_TRUE(json["fallback-filter"].is_object());

    expectRoundTrip(Dns{});
    expectRoundTrip(populatedDns());
}

TEST(DnsEquality, PolicyMapsIgnoreOrder)
{
    const auto policy = [](std::initializer_list<std::pair<QString, QString>> items) {
        // The edit runs on a fresh default section, so the results can differ only in the policy
        // map.
        return Dns{}.copyWith([&](Dns &d) { d.nameserverPolicy = items; });
    };
    const Dns a =
        policy({{QStringLiteral("a"), QStringLiteral("1.1.1.1")}, {QStringLiteral("b"), QStringLiteral("2.2.2.2")}});
    const Dns b =
        policy({{QStringLiteral("b"), QStringLiteral("2.2.2.2")}, {QStringLiteral("a"), QStringLiteral("1.1.1.1")}});
    EXPECT_EQ(a, b);
    // Equal sections need equal hashes, so the hash must not depend on the order of the policy
    // entries either.
    EXPECT_EQ(qHash(a), qHash(b));
}

// Each damaged document fails the strict reader; the tolerant reader drops
// exactly the named path and keeps the other keys.
TEST(DnsSalvage, DamagedEntriesTakeTheirDefaults)
{
    // The changed listen value must survive in each case; a reader that gave up and returned the
    // whole default section would lose it.
    const Dns listening = Dns{}.copyWith([](Dns &d) { d.listen = QStringLiteral(":53"); });
    // The path takes the form of the damage: a plain key, an index such as nameserver[1], or a
    // dotted name such as nameserver-policy.y. An index counts positions in the source list,
    // before the bad element is removed. A policy value must be a single text, so the list under
    // "y" is dropped while "x" stays.
    const SalvageCase<Dns> cases[] = {
        {R"({"listen": ":53", "cache-max-size": "big"})", "cache-max-size", listening},
        {R"({"listen": ":53", "enhanced-mode": "turbo"})", "enhanced-mode", listening},
        {R"({"listen": ":53", "cache-algorithm": "mru"})", "cache-algorithm", listening},
        {R"({"listen": ":53", "fallback-filter": "geoip"})", "fallback-filter", listening},
        {R"({"listen": ":53", "nameserver": ["a", 3, "b"]})", "nameserver[1]", listening.copyWith([](Dns &d) {
             d.nameserver = {QStringLiteral("a"), QStringLiteral("b")};
         })},
        {R"({"listen": ":53", "nameserver-policy": {"x": "1.1.1.1", "y": ["2.2.2.2"]}})", "nameserver-policy.y",
         listening.copyWith([](Dns &d) {
             d.nameserverPolicy = {{QStringLiteral("x"), QStringLiteral("1.1.1.1")}};
         })},
        {R"({"listen": ":53", "fallback-filter": {"geoip": false, "geosite": ["a", "b", 3]}})",
         "fallback-filter.geosite[2]", listening.copyWith([](Dns &d) {
             // Damage deep inside the nested filter costs only that element: geoip stays false,
             // and "a" and "b" are kept. In the earlier case where the filter is plain text,
             // nothing can be kept and the whole filter takes its default.
             d.fallbackFilter = FallbackFilter{.geoip = false, .geosite = {QStringLiteral("a"), QStringLiteral("b")}};
         })},
    };
    for (const auto &c : cases)
        expectSalvaged(c, &Dns::fromJson, &Dns::safeDnsFromJson, QStringLiteral("dns config"));
}

TEST(DnsSalvage, NothingGivesTheDefaultQuietly)
{
    // A null document counts as a missing section and not as damage, so no line may be logged for
    // it.
    const auto read = readLogged(&Dns::safeDnsFromJson, Json());
    EXPECT_EQ(read.value, Dns{});
    EXPECT_TRUE(read.lines.isEmpty());
}

} // namespace
