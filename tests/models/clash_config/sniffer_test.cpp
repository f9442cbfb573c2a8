/*
 * Checks how the sniffer section is read from JSON and written back, from its defaults to damaged
 * input. Sniffer::fromJson throws on a damaged entry, while safeSnifferFromJson keeps what it can
 * read. The salvage table hands both readers to a shared helper with the same documents, the path
 * of the damage and the record that should remain.
 */
#include "app/models/clash_config/sniffer.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(SnifferRead, EmptyObjectIsTheDefaultSection)
{
    const Sniffer sniffer = Sniffer::fromJson(Json::object());
    EXPECT_EQ(sniffer, Sniffer{});
    EXPECT_FALSE(sniffer.enable);
    EXPECT_TRUE(sniffer.overrideDest);
    EXPECT_TRUE(sniffer.forceDnsMapping);
    EXPECT_TRUE(sniffer.parsePureIp);
    EXPECT_TRUE(sniffer.sniff.isEmpty());
    EXPECT_TRUE(sniffer.toString().startsWith(QStringLiteral("Sniffer(enable: ")));
    EXPECT_TRUE(SnifferConfig{}.toString().startsWith(QStringLiteral("SnifferConfig(ports: ")));
}

TEST(SnifferConfigJson, PortsBecomeTextsAndDestinationOverrideOnlyWhenSet)
{
    // The number 80 is stored as the text "80", so ports and ranges share one list. The
    // destination override is absent and stays unset, and writing then leaves its key out.
    const Sniffer sniffer = Sniffer::fromJson(Json::parse(R"({"sniff": {"HTTP": {"ports": [80, "8080-8880"]}}})"));
    ASSERT_EQ(sniffer.sniff.size(), 1);
    const SnifferConfig http = sniffer.sniff.value(QStringLiteral("HTTP"));
    EXPECT_EQ(http, (SnifferConfig{.ports = {QStringLiteral("80"), QStringLiteral("8080-8880")}}));
    EXPECT_EQ(http.toJson(), Json::parse(R"({"ports": ["80", "8080-8880"]})"));

    // False is a value of its own, different from unset, and must therefore be written.
    const SnifferConfig off{.overrideDest = false};
    EXPECT_EQ(off.toJson(), Json::parse(R"({"ports": [], "override-destination": false})"));
    expectRoundTrip(off);

    // Null counts as absent and gives an empty list, but a single text is refused and not wrapped
    // into a list.
    EXPECT_EQ(SnifferConfig::fromJson(Json::parse(R"({"ports": null})")), SnifferConfig{});
    EXPECT_THROW((void)SnifferConfig::fromJson(Json::parse(R"({"ports": "443"})")), rec::DecodeError);
}

TEST(SnifferJson, PopulatedSectionRoundTrips)
{
    expectRoundTrip(Sniffer{});
    // Protocol names are kept as they stand here, so the lower-case "quic" must come back
    // unchanged.
    expectRoundTrip(Sniffer{
        .enable = true,
        .overrideDest = false,
        .forceDnsMapping = false,
        .parsePureIp = false,
        .forceDomain = {QStringLiteral("+.v2ex.com")},
        .skipDomain = {QStringLiteral("Mijia Cloud")},
        .skipSrcAddress = {QStringLiteral("192.168.0.3/32")},
        .skipDstAddress = {QStringLiteral("10.0.0.0/8")},
        .sniff = {{QStringLiteral("TLS"), SnifferConfig{.ports = {QStringLiteral("443")}, .overrideDest = true}},
                  {QStringLiteral("quic"), SnifferConfig{}}},
    });
}

TEST(SnifferSalvage, DamagedEntriesTakeTheirDefaults)
{
    // enable stands in each document as a marker: it must survive the damage beside it.
    const Sniffer on{.enable = true};
    const SalvageCase<Sniffer> cases[] = {
        {R"({"enable": true, "force-domain": "x"})", "force-domain", on},
        {R"({"enable": true, "skip-domain": ["a", false]})", "skip-domain[1]",
         on.copyWith([](Sniffer &s) { s.skipDomain = {QStringLiteral("a")}; })},
        {R"({"enable": true, "sniff": ["HTTP"]})", "sniff", on},
        {R"({"enable": true, "sniff": {"TLS": {"ports": [443], "override-destination": "yes"}}})",
         "sniff.TLS.override-destination", on.copyWith([](Sniffer &s) {
             // Only the bad destination override is dropped. The entry and its port remain.
             s.sniff = {{QStringLiteral("TLS"), SnifferConfig{.ports = {QStringLiteral("443")}}}};
         })},
    };
    for (const auto &c : cases)
        expectSalvaged(c, &Sniffer::fromJson, &Sniffer::safeSnifferFromJson, QStringLiteral("sniffer config"));
}

} // namespace
