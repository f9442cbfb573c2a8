/*
 * Checks how ProfileOverrides pairs each settings section with a set of keys naming which of its
 * values override the profile. JSON goes through fromJson, which throws on damage at the outer
 * level, or through safeFromJson, which drops the damaged entry and logs a warning. Damage inside
 * a section is left to that section's own reader. The flag tests then combine a section's enable
 * value with its key set, since neither is enough to judge the other.
 */
#include "app/models/clash_config/profile_overrides.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

// Fills all nine fields, so that the round trip covers each section and each key set. The DNS keys
// are deliberately out of enumeration order, which makes a reordering on write visible.
ProfileOverrides populatedOverrides()
{
    return ProfileOverrides{
        .dns = Dns{.enable = true, .listen = QStringLiteral(":53")},
        .dnsOverrideKeys = {DnsOverrideKey::fallbackFilterDomain, DnsOverrideKey::enable},
        .ntp = Ntp{.enable = true, .dialerProxy = QStringLiteral("a")},
        .ntpOverrideKeys = {NtpOverrideKey::enable, NtpOverrideKey::dialerProxy},
        .sniffer = Sniffer{.enable = true, .sniff = {{QStringLiteral("HTTP"), SnifferConfig{.overrideDest = true}}}},
        .snifferOverrideKeys = {SnifferOverrideKey::sniffHttp},
        .tun = ProfileTun{.excludeInterface = {QStringLiteral("utun3")}},
        .tunOverrideKeys = {TunOverrideKey::excludeInterface, TunOverrideKey::disableIcmpForwarding},
        .proxyProviders = {{QStringLiteral("provider"), ProxyProviderOptions{.filter = QStringLiteral("hk")}}},
    };
}

TEST(ProfileOverridesJson, DefaultWritesNineKeysAndEmptyObjectReadsDefault)
{
    const Json json = ProfileOverrides{}.toJson();
    const std::vector<std::string> keys = keysOf(json);
    // Default values are written too, not left out, and the order of the keys is part of the
    // check. Each section is directly followed by its key set.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"dns", "dns-override-keys", "ntp", "ntp-override-keys", "sniffer",
                                        "sniffer-override-keys", "tun", "tun-override-keys", "proxy-providers"}));
    for (const char *key : {"dns-override-keys", "ntp-override-keys", "sniffer-override-keys", "tun-override-keys"})
        EXPECT_EQ(json[key], Json::array()) << key;

    EXPECT_EQ(ProfileOverrides::fromJson(Json::object()), ProfileOverrides{});
    EXPECT_TRUE(ProfileOverrides{}.toString().startsWith(QStringLiteral("ProfileOverrides(dns: Dns(")));
    expectRoundTrip(ProfileOverrides{});
    expectRoundTrip(populatedOverrides());
    // Key sets are written in insertion order: fallback-filter.domain was inserted first and so
    // comes first.
    EXPECT_EQ(populatedOverrides().toJson()["dns-override-keys"],
              Json::parse(R"(["fallback-filter.domain", "enable"])"));
}

// Unknown entries inside a list are skipped without an error, whereas a value that is not a list
// at all throws; null is the exception and reads as an empty set.
TEST(ProfileOverridesJson, KeySetsTakeExactYamlKeysOnly)
{
    const ProfileOverrides read = ProfileOverrides::fromJson(Json::parse(R"({
        "dns-override-keys": ["enable", "fallback-filter.geoip", "Enable", 7, "enable"],
        "sniffer-override-keys": ["sniff.http", "sniff.QUIC"],
        "ntp-override-keys": ["dialerProxy", "write-to-system"],
        "tun-override-keys": null})"));
    // Of the five entries two remain: Enable differs in letter case, 7 is no text, and the second
    // enable is a duplicate.
    EXPECT_EQ(read.dnsOverrideKeys.items(),
              (QList<DnsOverrideKey>{DnsOverrideKey::enable, DnsOverrideKey::fallbackFilterGeoip}));
    // Here sniff.QUIC matches and sniff.http does not, so the letter case of the protocol part
    // counts.
    EXPECT_EQ(read.snifferOverrideKeys.items(), QList<SnifferOverrideKey>{SnifferOverrideKey::sniffQuic});
    // The member-style spelling dialerProxy is not a key and is dropped, while write-to-system is
    // accepted.
    EXPECT_EQ(read.ntpOverrideKeys.items(), QList<NtpOverrideKey>{NtpOverrideKey::writeToSystem});
    EXPECT_TRUE(read.tunOverrideKeys.isEmpty());
    EXPECT_TRUE(snifferOverrideKeysFromJson(Json::parse(R"(["sniff.http"])")).isEmpty());
    EXPECT_THROW((void)dnsOverrideKeysFromJson(Json::parse(R"("enable")")), rec::DecodeError);
}

// Insertion order decides how a set is listed and written, but not whether two records are equal.
// Equal records must also hash alike, or they would be found as different entries in a QHash or
// QSet.
TEST(ProfileOverridesEquality, KeySetsIgnoreInsertionOrder)
{
    const ProfileOverrides a{
        .tunOverrideKeys = {TunOverrideKey::excludeInterface, TunOverrideKey::disableIcmpForwarding}};
    const ProfileOverrides b{
        .tunOverrideKeys = {TunOverrideKey::disableIcmpForwarding, TunOverrideKey::excludeInterface}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

// The strict reader fails; the tolerant one drops only the damaged entry,
// under the outer label.
TEST(ProfileOverridesSalvage, DamagedEntriesTakeTheirDefaults)
{
    // An intact neighbour that each damaged input also contains. It must survive the tolerant
    // read, which shows that the rest of the object is not thrown away with the damaged entry.
    const ProfileOverrides icmpOff{.tun = ProfileTun{.disableIcmpForwarding = true}};
    // Each row gives the input, the path of the damaged value and the record expected afterwards.
    // In the last row the path reaches down to the filter of provider p, so its exclude-filter x
    // is kept.
    const SalvageCase<ProfileOverrides> cases[] = {
        {R"({"ntp": "pool", "tun": {"disable-icmp-forwarding": true}})", "ntp", icmpOff},
        {R"({"dns-override-keys": {"enable": true}, "tun": {"disable-icmp-forwarding": true}})", "dns-override-keys",
         icmpOff},
        {R"({"proxy-providers": {"p": {"filter": 3, "exclude-filter": "x"}}, "tun": {"disable-icmp-forwarding": true}})",
         "proxy-providers.p.filter", icmpOff.copyWith([](ProfileOverrides &o) {
             o.proxyProviders = {{QStringLiteral("p"), ProxyProviderOptions{.excludeFilter = QStringLiteral("x")}}};
         })},
    };
    for (const auto &c : cases)
        expectSalvaged(c, &ProfileOverrides::fromJson, &ProfileOverrides::safeFromJson,
                       QStringLiteral("profile overrides"));
}

TEST(ProfileOverridesSalvage, SectionDamageIsMendedByTheSectionReader)
{
    const auto read =
        readLogged(&ProfileOverrides::safeFromJson, Json::parse(R"({"dns": {"enable": true, "cache-max-size": "x"}})"));
    EXPECT_EQ(read.value.dns, Dns{.enable = true});
    // The warning speaks of the dns config and not of the profile overrides, because the section
    // reader had already mended the value before the outer reader could see a failure.
    expectOneWarning(read.lines, QStringLiteral("Discarded damaged dns config values cache-max-size: "));
}

// The default differs by section: without an override key, DNS counts as enabled while NTP and the
// sniffer count as disabled. Once the enable key is overridden, the section's own enable value
// decides.
TEST(ProfileOverridesFlags, SectionSwitchesCountOnlyWhenOverridden)
{
    const ProfileOverrides none;
    EXPECT_TRUE(none.customDnsEnabled());
    EXPECT_FALSE(none.customNtpEnabled());
    EXPECT_FALSE(none.customSnifferEnabled());

    // The keys are overridden but the sections still hold their defaults, so DNS turns from
    // enabled to disabled merely because its key is now in the set.
    const ProfileOverrides keysOnly{.dnsOverrideKeys = {DnsOverrideKey::enable},
                                    .ntpOverrideKeys = {NtpOverrideKey::enable},
                                    .snifferOverrideKeys = {SnifferOverrideKey::enable}};
    EXPECT_FALSE(keysOnly.customDnsEnabled());
    EXPECT_FALSE(keysOnly.customNtpEnabled());

    const ProfileOverrides on = keysOnly.copyWith([](ProfileOverrides &o) {
        o.dns.enable = true;
        o.ntp.enable = true;
        o.sniffer.enable = true;
    });
    EXPECT_TRUE(on.customDnsEnabled());
    EXPECT_TRUE(on.customNtpEnabled());
    EXPECT_TRUE(on.customSnifferEnabled());
    EXPECT_FALSE(none.copyWith([](ProfileOverrides &o) { o.ntp.enable = true; }).customNtpEnabled())
        << "the section's own switch alone does not count";
}

} // namespace
