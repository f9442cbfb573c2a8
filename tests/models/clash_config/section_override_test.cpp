/*
 * Checks both directions between a section record with a set of override keys and the override
 * text. overrideJson and overrideYaml write the settings named by the set, and applyOverrideYaml
 * lays such text over a base section and returns the merged section with the keys the text named.
 * The view tests compare exact output, so key order and quoting count. The input tests cover
 * refused text, text without a value and partial text, and one test feeds written text back to the
 * reader to tie both directions together. The sniff helpers, which read or replace one protocol
 * entry, are tested last.
 */
#include "app/foundation/base/message_exception.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/models/clash_config/section_override.h"
#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes the keys from enumValues, so a key added to the enumeration enters the tests below without
// an edit here. Such a key may then need a value in the sample sections.
template <class E>
OrderedSet<E> allKeys()
{
    return OrderedSet<E>::from(enumValues<E>());
}

TEST(OverrideView, EmptyKeySetGivesEmptyMap)
{
    // An empty selection must give an empty object and not null. A default-constructed Json is
    // null and would not compare equal to Json::object().
    EXPECT_EQ(overrideJson(Dns{}, {}), Json::object());
    // Keeping empty values applies to selected keys only, so the flag adds nothing to an empty
    // set.
    EXPECT_EQ(overrideJson(Dns{}, {}, true), Json::object());
    EXPECT_EQ(overrideJson(Ntp{}, {}), Json::object());
    EXPECT_EQ(overrideJson(Sniffer{}, {}), Json::object());
    EXPECT_EQ(overrideJson(ProfileTun{}, {}), Json::object());
    EXPECT_EQ(overrideYaml(Ntp{}, {}), QStringLiteral("{}\n"));
}

// One row of the table below. The keys may be listed in any order, and json is the exact dump
// expected, so its keys stand in output order. keepEmpty decides whether a selected list or text
// without content is written.
struct DnsViewCase
{
    const char *name;
    Dns dns;
    OrderedSet<DnsOverrideKey> keys;
    bool keepEmpty;
    const char *json;
};

TEST(OverrideView, DnsWritesOverriddenKeysInDeclaredOrder)
{
    using K = DnsOverrideKey;
    // Sets geoip and leaves the domain list empty, so the first two rows differ only by the
    // keep-empty flag.
    const Dns noDomains{.fallbackFilter = FallbackFilter{.geoip = true}};
    const Dns policies{.nameserverPolicy = {{QStringLiteral("+.a.com"), QStringLiteral("1.1.1.1, 8.8.8.8")},
                                            {QStringLiteral("b.com"), QStringLiteral("tls://9.9.9.9")},
                                            {QStringLiteral("c.com"), QStringLiteral(" 9.9.9.9;")}},
                       .proxyServerNameserverPolicy = {{QStringLiteral("d"), QStringLiteral("a;;b ,c")}}};
    // Several rows list their keys out of order on purpose. {listenRoutingMark, enable} must still
    // write enable first, and fallback-filter comes after ipv6 although its key is named first. An
    // empty nameserver list is the exception to the keep-empty flag: it is left out in both modes.
    const DnsViewCase cases[] = {
        {"empty list left out", noDomains, {K::fallbackFilterDomain, K::fallbackFilterGeoip}, false,
         R"({"fallback-filter":{"geoip":true}})"},
        {"empty list kept", noDomains, {K::fallbackFilterDomain, K::fallbackFilterGeoip}, true,
         R"({"fallback-filter":{"geoip":true,"domain":[]}})"},
        {"empty nameserver never kept", Dns{.nameserver = {}}, {K::nameserver}, true, "{}"},
        {"empty nameserver left out", Dns{.nameserver = {}}, {K::nameserver}, false, "{}"},
        {"false and 0 are settings", Dns{.enable = false, .listenRoutingMark = 0},
         {K::listenRoutingMark, K::enable}, false, R"({"enable":false,"listen-routing-mark":0})"},
        {"empty text left out", Dns{.listen = QString()}, {K::listen}, false, "{}"},
        {"empty text kept", Dns{.listen = QString()}, {K::listen}, true, R"({"listen":""})"},
        {"nested map stands at its first key", Dns{.ipv6 = true},
         {K::fallbackFilterGeoip, K::directNameserverFollowPolicy, K::ipv6}, false,
         R"({"ipv6":true,"direct-nameserver-follow-policy":false,"fallback-filter":{"geoip":true}})"},
        {"policy servers split", policies, {K::proxyServerNameserverPolicy, K::nameserverPolicy}, false,
         R"({"nameserver-policy":{"+.a.com":["1.1.1.1","8.8.8.8"],"b.com":"tls://9.9.9.9","c.com":" 9.9.9.9;"},)"
         R"("proxy-server-nameserver-policy":{"d":["a","b","c"]}})"},
        {"enumerations as their texts", Dns{.enhancedMode = DnsMode::fakeIp}, {K::enhancedMode}, false,
         R"({"enhanced-mode":"fake-ip"})"},
    };
    // Comparing the dumped text makes key order part of the check, and the case name identifies
    // the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(overrideJson(c.dns, c.keys, c.keepEmpty).dump(), c.json) << c.name;
}

TEST(OverrideView, SnifferAlwaysWritesAnOverriddenProtocol)
{
    using K = SnifferOverrideKey;
    // Holds an entry for HTTP only, so the checks below can also select protocols that the map
    // lacks.
    const Sniffer sniffer{.enable = true,
                          .skipDomain = {QStringLiteral("+.push.apple.com")},
                          .sniff = {{QStringLiteral("HTTP"), SnifferConfig{.ports = {QStringLiteral("80")},
                                                                           .overrideDest = false}}}};
    // TLS has no entry in the map, yet selecting it writes one with an empty port list. The unset
    // destination override is left out.
    EXPECT_EQ(overrideJson(sniffer, {K::sniffTls}).dump(), R"({"sniff":{"TLS":{"ports":[]}}})");
    // skipSrcAddress is selected but empty, so it leaves no trace, while QUIC is written although
    // it has no entry. The false destination override of HTTP counts as a value. Port "80" is
    // quoted so that YAML reads it back as text and not as a number.
    EXPECT_EQ(overrideYaml(sniffer, {K::sniffHttp, K::skipDomain, K::sniffQuic, K::enable, K::skipSrcAddress}),
              QStringLiteral("enable: true\n"
                             "skip-domain:\n"
                             "  - \"+.push.apple.com\"\n"
                             "sniff:\n"
                             "  HTTP:\n"
                             "    ports:\n"
                             "      - \"80\"\n"
                             "    override-destination: false\n"
                             "  QUIC:\n"
                             "    ports: []\n"));
    // A boolean is written even when false, so disable-icmp-forwarding appears although this
    // record does not set it.
    EXPECT_EQ(overrideJson(ProfileTun{.excludeInterface = {QStringLiteral("utun3")}}, allKeys<TunOverrideKey>()).dump(),
              R"({"disable-icmp-forwarding":false,"exclude-interface":["utun3"]})");
    // dialerProxy is selected but has no text here, so only the server is written.
    EXPECT_EQ(overrideYaml(Ntp{.server = QStringLiteral("time.example.com")},
                           {NtpOverrideKey::dialerProxy, NtpOverrideKey::server}),
              QStringLiteral("server: \"time.example.com\"\n"));
}

// The message of what `apply` throws, or "(applied)".
std::string failureOf(const std::function<void()> &apply)
{
    // Only MessageException and types derived from it become text. Any other exception leaves this
    // function and fails the calling test, so the tables that use it also pin the kind of error.
    try {
        apply();
    } catch (const MessageException &error) {
        return error.message().toStdString();
    }
    // Matches none of the expected messages, so text that is accepted by mistake shows up as a
    // mismatch.
    return "(applied)";
}

TEST(OverrideInput, RefusesTextThatNamesNoOverride)
{
    // Each helper returns a closure, so nothing is parsed until failureOf runs it inside its try
    // block. The closure captures only the pointer, which works because the texts are string
    // literals and live for the whole program.
    const auto dns = [](const char *text) { return [=] { (void)applyOverrideYaml(Dns{}, QString::fromUtf8(text)); }; };
    const auto ntp = [](const char *text) { return [=] { (void)applyOverrideYaml(Ntp{}, QString::fromUtf8(text)); }; };
    const auto sniffer = [](const char *text) {
        return [=] { (void)applyOverrideYaml(Sniffer{}, QString::fromUtf8(text)); };
    };
    // One unknown key refuses the whole text, even beside a valid one such as ipv6. Top-level
    // names are case-sensitive, so "Enable" is unknown, while protocol names are put in upper case
    // first: smtp is reported as sniff.SMTP. A dotted name is no way to reach a protocol, so
    // "sniff.tls" is refused as it stands.
    const std::pair<std::function<void()>, const char *> cases[] = {
        {dns("- enable\n- ipv6\n"), "The override must be a map of DNS keys"},
        {dns("true"), "The override must be a map of DNS keys"},
        {dns("fallback-filter: true"), "fallback-filter must be a map"},
        {dns("ipv6: true\nnameservers: []\n"), "Unknown DNS key: nameservers"},
        {dns("fallback-filter:\n  geo: true\n"), "Unknown DNS key: fallback-filter.geo"},
        {dns("Enable: true"), "Unknown DNS key: Enable"},
        {ntp("[1]"), "The override must be a map of NTP keys"},
        {ntp("sniff: {}"), "Unknown NTP key: sniff"},
        {sniffer("sniff.tls:\n  ports: [443]\n"), "Unknown sniffer key: sniff.tls"},
        {sniffer("sniff: [tls]"), "sniff must be a map"},
        {sniffer("sniff:\n  smtp: {}\n"), "Unknown sniffer key: sniff.SMTP"},
        {sniffer("\"a\""), "The override must be a map of sniffer keys"},
    };
    for (const auto &[apply, message] : cases)
        EXPECT_EQ(failureOf(apply), message);

    // These texts fail at other stages and with other exception types. The unclosed list is not
    // valid YAML, while "maybe" and 5 sit under known keys but have the wrong type for the record.
    EXPECT_THROW((void)applyOverrideYaml(Dns{}, QStringLiteral("ipv6: [1")), YamlException);
    EXPECT_THROW((void)applyOverrideYaml(Dns{}, QStringLiteral("ipv6: maybe")), rec::DecodeError);
    EXPECT_THROW((void)applyOverrideYaml(Sniffer{}, QStringLiteral("sniff: {TLS: 5}")), rec::DecodeError);
}

TEST(OverrideInput, TextWithoutValueChangesNothing)
{
    // Each base section carries a value set by the test, so a section that was reset to its
    // defaults would not pass as unchanged.
    const Dns dns{.enable = true};
    const Ntp ntp{.port = 5};
    const Sniffer sniffer{.enable = true};
    // A null text, a text holding only a comment and "~", the YAML null, all load as no value.
    // None of them may be refused for not being a map.
    for (const QString &text : {QString(), QStringLiteral("# nothing yet\n"), QStringLiteral("~")}) {
        const DnsOverrideInput d = applyOverrideYaml(dns, text);
        EXPECT_EQ(d.dns, dns);
        EXPECT_TRUE(d.keys.isEmpty());
        const NtpOverrideInput n = applyOverrideYaml(ntp, text);
        EXPECT_EQ(n.ntp, ntp);
        EXPECT_TRUE(n.keys.isEmpty());
        const SnifferOverrideInput s = applyOverrideYaml(sniffer, text);
        EXPECT_EQ(s.sniffer, sniffer);
        EXPECT_TRUE(s.keys.isEmpty());
    }
}

TEST(OverrideInput, DnsTakesExactlyTheNamedKeys)
{
    using K = DnsOverrideKey;
    // The policy text uses a semicolon without a space, to show what reading does to an entry that
    // the text does not name.
    const Dns before{.enable = true,
                     .proxyServerNameserverPolicy = {{QStringLiteral("x"), QStringLiteral("1.1.1.1;8.8.8.8")}},
                     .fallbackFilter = FallbackFilter{.geoip = true, .geosite = {QStringLiteral("gfw")}}};

    const DnsOverrideInput ipv6 = applyOverrideYaml(before, QStringLiteral("ipv6: true\n"));
    EXPECT_EQ(ipv6.keys.items(), QList<K>{K::ipv6});
    EXPECT_EQ(ipv6.dns, before.copyWith([](Dns &d) {
        d.ipv6 = true;
        d.proxyServerNameserverPolicy = {{QStringLiteral("x"), QStringLiteral("1.1.1.1, 8.8.8.8")}};
    }));

    // The filter is addressed in both forms. The dotted geoip says false and the nested one after
    // it says true, while geosite is given as an empty list to replace the "gfw" of the base.
    const DnsOverrideInput policy = applyOverrideYaml(
        before, QStringLiteral("nameserver-policy:\n  a.com: [1.1.1.1, 'tls://8.8.8.8']\n  b.com: 9.9.9.9\n"
                               "fallback-filter.geoip: false\nfallback-filter:\n  geoip: true\n  domain: [x]\n"
                               "fallback-filter.geosite: []\n"));
    // Keys come in the order in which the text first names them. geoip is named twice but listed
    // once, at its first place.
    EXPECT_EQ(policy.keys.items(), (QList<K>{K::nameserverPolicy, K::fallbackFilterGeoip, K::fallbackFilterDomain,
                                             K::fallbackFilterGeosite}));
    // A YAML list of servers is joined with a comma and a space into the single text the record
    // stores. A plain value is taken as it is.
    EXPECT_EQ(policy.dns.nameserverPolicy,
              (OrderedMap<QString, QString>{{QStringLiteral("a.com"), QStringLiteral("1.1.1.1, tls://8.8.8.8")},
                                            {QStringLiteral("b.com"), QStringLiteral("9.9.9.9")}}));
    // The later of a dotted and a nested key wins.
    EXPECT_EQ(policy.dns.fallbackFilter,
              (FallbackFilter{.geoip = true, .geosite = {}, .domain = {QStringLiteral("x")}}));
}

TEST(OverrideInput, SnifferKeepsExactlyTheThreeProtocols)
{
    using K = SnifferOverrideKey;
    // SMTP is not one of the protocols with an override key. It stands here to show that applying
    // any text removes such an entry from the map.
    const Sniffer before{.sniff = {{QStringLiteral("SMTP"), SnifferConfig{.ports = {QStringLiteral("25")}}},
                                   {QStringLiteral("HTTP"), SnifferConfig{.ports = {QStringLiteral("80")}}}}};
    // The lower-case "tls" must reach the TLS entry, and the number 443 must be stored as text
    // beside the range.
    const SnifferOverrideInput input =
        applyOverrideYaml(before, QStringLiteral("sniff:\n  tls:\n    ports: [443, 8443-8444]\nenable: true\n"));
    EXPECT_EQ(input.keys.items(), (QList<K>{K::sniffTls, K::enable}));
    EXPECT_TRUE(input.sniffer.enable);
    // SMTP is gone and QUIC has been added, although the text names neither. The order is fixed as
    // HTTP, TLS, QUIC and does not depend on the base or the text.
    EXPECT_EQ(input.sniffer.sniff.keys(),
              (QList<QString>{QStringLiteral("HTTP"), QStringLiteral("TLS"), QStringLiteral("QUIC")}));
    // HTTP is not named in the text, so it keeps the port from the base.
    EXPECT_EQ(sniffOf(input.sniffer, K::sniffHttp), SnifferConfig{.ports = {QStringLiteral("80")}});
    EXPECT_EQ(sniffOf(input.sniffer, K::sniffTls),
              (SnifferConfig{.ports = {QStringLiteral("443"), QStringLiteral("8443-8444")}}));
    EXPECT_EQ(sniffOf(input.sniffer, K::sniffQuic), SnifferConfig{});
}

TEST(OverrideInput, OverrideTextReadsBackIntoTheSameSection)
{
    // The reader reports only keys that the text names, so comparing with the full key set fails
    // if the writer skipped one. Since empty lists and texts are left out, fields that would be
    // empty are filled here. The policy texts already use a comma and a space, the form in which
    // the reader joins servers.
    const Dns dns{.enable = true,
                  .listen = QStringLiteral("0.0.0.0:1053"),
                  .listenRoutingMark = 7,
                  .preferH3 = true,
                  .ipv6Timeout = 50,
                  .cacheAlgorithm = DnsCacheAlgorithm::arc,
                  .enhancedMode = DnsMode::fakeIp,
                  .fakeIpRange6 = QStringLiteral("fdfe:dcba:9876::1/64"),
                  .fakeIpFilterMode = FakeIpFilterMode::whitelist,
                  .nameserverPolicy = {{QStringLiteral("geosite:cn"), QStringLiteral("223.5.5.5, 119.29.29.29")},
                                       {QStringLiteral("+.lan"), QStringLiteral("system")}},
                  .fallback = {QStringLiteral("tls://8.8.4.4")},
                  .proxyServerNameserver = {QStringLiteral("223.5.5.5")},
                  .proxyServerNameserverPolicy = {{QStringLiteral("a.b"), QStringLiteral("1.2.3.4")}},
                  .directNameserver = {QStringLiteral("system")},
                  .fallbackFilter = FallbackFilter{.geoip = false,
                                                   .geoipCode = QStringLiteral("CN"),
                                                   .geosite = {QStringLiteral("gfw")},
                                                   .ipcidr = {QStringLiteral("240.0.0.0/4")},
                                                   .domain = {QStringLiteral("+.google.com")}}};
    const auto dnsKeys = allKeys<DnsOverrideKey>();
    // The base is a default section, so each value that differs from its default must have come
    // through the text.
    const DnsOverrideInput d = applyOverrideYaml(Dns{}, overrideYaml(dns, dnsKeys));
    EXPECT_EQ(d.dns, dns);
    EXPECT_EQ(d.keys, dnsKeys);

    const Ntp ntp{.enable = true, .server = QStringLiteral("ntp.example"), .port = 1230, .interval = 5,
                  .dialerProxy = QStringLiteral("Proxy"), .writeToSystem = true};
    const NtpOverrideInput n = applyOverrideYaml(Ntp{}, overrideYaml(ntp, allKeys<NtpOverrideKey>()));
    EXPECT_EQ(n.ntp, ntp);
    EXPECT_EQ(n.keys, allKeys<NtpOverrideKey>());

    // The map holds all three protocols in the reader's order. Without the QUIC entry the section
    // read back would have one entry more than this one. TLS leaves its destination override
    // unset, which must survive as unset and not turn into false.
    const Sniffer sniffer{.enable = true,
                          .overrideDest = false,
                          .forceDomain = {QStringLiteral("+.v2ex.com")},
                          .skipDomain = {QStringLiteral("Mijia Cloud")},
                          .skipSrcAddress = {QStringLiteral("192.168.0.3/32")},
                          .skipDstAddress = {QStringLiteral("10.0.0.0/8")},
                          .sniff = {{QStringLiteral("HTTP"), SnifferConfig{.ports = {QStringLiteral("80"),
                                                                                     QStringLiteral("8080-8880")},
                                                                           .overrideDest = true}},
                                    {QStringLiteral("TLS"), SnifferConfig{.ports = {QStringLiteral("443")}}},
                                    {QStringLiteral("QUIC"), SnifferConfig{}}}};
    const SnifferOverrideInput s = applyOverrideYaml(Sniffer{}, overrideYaml(sniffer, allKeys<SnifferOverrideKey>()));
    EXPECT_EQ(s.sniffer, sniffer);
    EXPECT_EQ(s.keys, allKeys<SnifferOverrideKey>());
}

TEST(OverrideView, SniffEntriesAreReadAndReplacedOneAtATime)
{
    using K = SnifferOverrideKey;
    const SnifferConfig tls{.ports = {QStringLiteral("443")}, .overrideDest = true};
    const SnifferConfig http{.ports = {QStringLiteral("80")}};
    const Sniffer sniffer{.sniff = {{QStringLiteral("TLS"), SnifferConfig{}}, {QStringLiteral("QUIC"), SnifferConfig{}}}};

    // A protocol missing from the map reads as a default entry, so callers need not check for it
    // first.
    EXPECT_EQ(sniffOf(sniffer, K::sniffHttp), SnifferConfig{});
    const Sniffer replaced = withSniff(sniffer, K::sniffTls, tls);
    EXPECT_EQ(sniffOf(replaced, K::sniffTls), tls);
    // Replacing an entry keeps its place in the map.
    EXPECT_EQ(replaced.sniff.keys(), (QList<QString>{QStringLiteral("TLS"), QStringLiteral("QUIC")}));
    const Sniffer added = withSniff(replaced, K::sniffHttp, http);
    // A new entry goes to the end, so HTTP comes last here, unlike the fixed order that
    // applyOverrideYaml produces.
    EXPECT_EQ(added.sniff.keys(),
              (QList<QString>{QStringLiteral("TLS"), QStringLiteral("QUIC"), QStringLiteral("HTTP")}));
    EXPECT_EQ(sniffOf(added, K::sniffHttp), http);
    // withSniff returns a changed copy. The section passed in still has its two entries.
    EXPECT_EQ(sniffer.sniff.size(), 2);
}

} // namespace
