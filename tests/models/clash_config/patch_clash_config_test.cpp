/*
 * Checks how PatchClashConfig is read from JSON, written back and handed on to the core. Most
 * cases parse a small JSON text with fromJson and compare single fields, which keeps tolerant
 * reading (a fallback value or a logged warning) apart from strict reading (a thrown DecodeError).
 * The secret tests follow one credential through the text, JSON and update forms. The road tests
 * start from a default record, alter a copy with copyWith, and compare toUpdateParams and
 * setupOnly for both, to show which of the two sees a change.
 */
#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/core_requests.h"
#include "tests/models/record_test_support.h"

#include <functional>

namespace {

using Change = std::function<void(PatchClashConfig &)>;

TEST(PatchClashConfigRead, DefaultsAndRoundTrip)
{
    // An empty object is valid input: with no key present, the result equals a default-constructed
    // record.
    EXPECT_EQ(PatchClashConfig::fromJson(Json::object()), PatchClashConfig{});
    const PatchClashConfig defaults;
    // Two orders are pinned here, that of the map's own keys and that of the written JSON keys.
    // Neither is alphabetical, as mmdb stands before asn.
    EXPECT_EQ(defaults.geoXUrl.keys(),
              (QList<GeoResource>{GeoResource::MMDB, GeoResource::ASN, GeoResource::GEOIP, GeoResource::GEOSITE}));
    EXPECT_EQ(keysOf(defaults.toJson()["geox-url"]), (std::vector<std::string>{"mmdb", "asn", "geoip", "geosite"}));
    expectRoundTrip(defaults);
    // Nested records, a set, two maps and several enumerations take part, so conversions of
    // different kinds are run in both directions. Designated initialisers must follow the
    // declaration order of the fields, so a field moved in the record has to move here too.
    expectRoundTrip(PatchClashConfig{
        .mixedPort = 7899,
        .socksPort = 1080,
        .mode = Mode::global,
        .logLevel = LogLevel::debug,
        .findProcessMode = FindProcessMode::always,
        .interfaceNameMode = InterfaceNameMode::custom,
        .interfaceName = QStringLiteral("en0"),
        .tun = Tun{.enable = true},
        .dns = Dns{.enable = true},
        .dnsOverrideKeys = {DnsOverrideKey::nameserver},
        .geoXUrl = {{GeoResource::GEOIP, QStringLiteral("https://g.example/geoip.dat")}},
        .geodataLoader = GeodataLoader::standard,
        .globalUa = QStringLiteral("agent/1"),
        .externalController = ExternalControllerStatus::open,
        // The secret is a credential, written empty (below).
        .hosts = {{QStringLiteral("router.lan"), QStringLiteral("192.168.1.1")}},
        .geoAutoUpdate = true,
        .geoUpdateInterval = 48,
    });
}

// A dns section without an override key list gets a fixed set of 20 keys on reading. The set is
// filled in only if dns is present and the list key is absent; an explicit empty list or null
// counts as a choice and stays empty.
TEST(PatchClashConfigRead, LegacyDnsOverrideKeys)
{
    const auto keysOfRead = [](const char *json) {
        return PatchClashConfig::fromJson(Json::parse(json)).dnsOverrideKeys.items();
    };
    const QList<DnsOverrideKey> legacy = keysOfRead(R"({"dns": {}})");
    // ASSERT rather than EXPECT, because at(7) below needs a list that is long enough.
    ASSERT_EQ(legacy.size(), 20);
    EXPECT_EQ(legacy.first(), DnsOverrideKey::enable);
    EXPECT_EQ(legacy.at(7), DnsOverrideKey::enhancedMode);
    EXPECT_EQ(legacy.last(), DnsOverrideKey::fallbackFilterDomain);
    // These two keys exist in the enumeration but are not part of the legacy set, so that set must
    // not be built from all enumeration values.
    EXPECT_FALSE(legacy.contains(DnsOverrideKey::fakeIpFilterMode));
    EXPECT_FALSE(legacy.contains(DnsOverrideKey::directNameserver));

    EXPECT_TRUE(keysOfRead(R"({"dns": {}, "dns-override-keys": []})").isEmpty());
    EXPECT_TRUE(keysOfRead(R"({"dns": {}, "dns-override-keys": null})").isEmpty());
    EXPECT_TRUE(keysOfRead(R"({"mode": "rule"})").isEmpty());

    // The filled-in keys belong to the returned record only; the source JSON must not gain the
    // list as a side effect of being read.
    const Json stored = Json::parse(R"({"dns": {}})");
    (void)PatchClashConfig::fromJson(stored);
    EXPECT_FALSE(stored.contains("dns-override-keys")) << "the given object is never changed";
}

// Unknown texts are treated in two ways. The process mode falls back to off and the interface name
// mode to clear, while mode, log level, geodata loader and controller address reject a text they
// do not know.
TEST(PatchClashConfigRead, EnumerationTextsAndFallbacks)
{
    const auto read = [](const char *json) { return PatchClashConfig::fromJson(Json::parse(json)); };
    EXPECT_EQ(read(R"({"find-process-mode": "sometimes"})").findProcessMode, FindProcessMode::off);
    EXPECT_EQ(read(R"({"find-process-mode": "always"})").findProcessMode, FindProcessMode::always);
    EXPECT_EQ(read(R"({"interface-name-mode": "guess"})").interfaceNameMode, InterfaceNameMode::clear);
    EXPECT_EQ(read(R"({"external-controller": "127.0.0.1:9090"})").externalController, ExternalControllerStatus::open);
    EXPECT_EQ(read(R"({"external-controller": ""})").externalController, ExternalControllerStatus::close);
    EXPECT_EQ(PatchClashConfig{.externalController = ExternalControllerStatus::open}.toJson()["external-controller"],
              "127.0.0.1:9090");

    // The last four texts have the wrong JSON type for a section or a map value, for example a
    // list where dns needs an object. Such input throws instead of becoming a default.
    for (const char *json : {R"({"mode": "fast"})", R"({"log-level": "loud"})", R"({"geodata-loader": "lazy"})",
                             R"({"external-controller": "0.0.0.0:9090"})", R"({"hosts": {"a": 1}})", R"({"tun": "on"})",
                             R"({"dns": []})", R"({"geox-url": "x"})"})
        EXPECT_THROW((void)read(json), rec::DecodeError) << json;
}

TEST(PatchClashConfigRead, GeoXUrlSpellings)
{
    // The key geo-ip is accepted as a second spelling of GEOIP, but writing uses geoip, so a read
    // followed by a write normalises the key.
    const PatchClashConfig read =
        PatchClashConfig::fromJson(Json::parse(R"({"geox-url": {"geo-ip": "https://g.example/ip.dat"}})"));
    EXPECT_EQ(read.geoXUrl, (GeoXUrl{{GeoResource::GEOIP, QStringLiteral("https://g.example/ip.dat")}}))
        << "missing resources are not filled from the defaults";
    EXPECT_EQ(read.toJson()["geox-url"], Json::parse(R"({"geoip": "https://g.example/ip.dat"})"));

    // Both the exception type and its message matter here, so the case catches by hand instead of
    // using EXPECT_THROW. Differing letter case alone makes GeoIP an unknown resource.
    try {
        (void)PatchClashConfig::fromJson(Json::parse(R"({"geox-url": {"GeoIP": "u"}})"));
        ADD_FAILURE() << "accepted GeoIP";
    } catch (const rec::DecodeError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Invalid geo resource"))) << e.what();
    }
}

TEST(PatchClashConfigRead, SectionDamageIsSalvagedInside)
{
    // The unreadable stack value costs only itself: enable stays true, mode is still read, and one
    // warning names the lost key. A tun value that is no object at all throws instead, as tested
    // above.
    const auto read = readLogged(&PatchClashConfig::fromJson,
                                 Json::parse(R"({"mode": "global", "tun": {"enable": true, "stack": "lwip"}})"));
    EXPECT_EQ(read.value.mode, Mode::global);
    EXPECT_EQ(read.value.tun, Tun{.enable = true});
    expectOneWarning(read.lines, QStringLiteral("Discarded damaged tun config values stack: "));
}

TEST(PatchClashConfigSecret, EnsureControllerSecret)
{
    // With the controller closed a leftover secret is cleared, so the result equals the default
    // record.
    const PatchClashConfig closedWithSecret{.secret = QStringLiteral("old")};
    EXPECT_EQ(closedWithSecret.ensureControllerSecret(), PatchClashConfig{});

    // An open controller without a secret gets a fresh one of 16 ASCII letters and digits.
    const PatchClashConfig open{.externalController = ExternalControllerStatus::open};
    const QString made = open.ensureControllerSecret().secret;
    EXPECT_EQ(made.size(), 16);
    for (const QChar c : made)
        EXPECT_TRUE((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            << int(c.unicode());
    // Each call on the same record makes another secret, because the record itself is not changed.
    // A caller has to keep the returned copy, or the next call yields a different value.
    EXPECT_NE(made, open.ensureControllerSecret().secret);

    // Two records that need no work come back equal to themselves: an open one with its own secret
    // and a closed one with none.
    for (const PatchClashConfig &kept :
         {open.copyWith([](PatchClashConfig &c) { c.secret = QStringLiteral("mine"); }), PatchClashConfig{}})
        EXPECT_EQ(kept.ensureControllerSecret(), kept);
}

// The controller secret lives in the credential store: no text or JSON form
// of the settings carries it, yet a stored one is still read so that it can
// be moved there. The core's update parameters still hold it.
TEST(PatchClashConfigText, SecretIsMasked)
{
    const PatchClashConfig config{.secret = QStringLiteral("s3cret")};
    EXPECT_TRUE(config.toString().contains(QStringLiteral("secret: ***")));
    EXPECT_FALSE(config.toString().contains(QStringLiteral("s3cret")));
    EXPECT_EQ(config.toJson()["secret"], "");
    // appendJson builds its text separately from the toJson value checked above, so it gets its
    // own check.
    std::string compact;
    config.appendJson(compact);
    EXPECT_EQ(compact.find("s3cret"), std::string::npos);
    EXPECT_EQ(PatchClashConfig::fromJson(Json::parse(R"({"secret": "abc"})")).secret, QStringLiteral("abc"));

    // For the update parameters only toString masks the credentials. Their toJson keeps the
    // controller secret and the login pair in full, because that is the form meant for the core.
    const UpdateParams params = config.toUpdateParams({QStringLiteral("user:pa55")}, false, false);
    EXPECT_FALSE(params.toString().contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(params.toString().contains(QStringLiteral("pa55")));
    EXPECT_EQ(params.toJson()["authentication"], Json::parse(R"(["user:pa55"])"));
    EXPECT_EQ(params.toJson()["secret"], "s3cret");
}

// Each change reaches the core by exactly one road: a live update changes
// `toUpdateParams`, a new setup changes `setupOnly`.
TEST(PatchClashConfigRoads, SingleFieldChanges)
{
    struct Case
    {
        const char *field;
        // True if toUpdateParams must differ after the change, false if setupOnly must differ
        // instead.
        bool live;
        Change change;
    };
    // Every row has to set a value other than the field's default; a row that repeats the default
    // fails at the ASSERT_NE below.
    const Case cases[] = {
        {"mode", true, [](auto &c) { c.mode = Mode::direct; }},
        {"logLevel", true, [](auto &c) { c.logLevel = LogLevel::debug; }},
        {"tun", true, [](auto &c) { c.tun.enable = true; }},
        {"mixedPort", true, [](auto &c) { c.mixedPort = 7891; }},
        {"allowLan", true, [](auto &c) { c.allowLan = true; }},
        {"ipv6", true, [](auto &c) { c.ipv6 = true; }},
        {"findProcessMode", true, [](auto &c) { c.findProcessMode = FindProcessMode::always; }},
        {"tcpConcurrent", true, [](auto &c) { c.tcpConcurrent = false; }},
        {"unifiedDelay", true, [](auto &c) { c.unifiedDelay = false; }},
        {"externalController", true, [](auto &c) { c.externalController = ExternalControllerStatus::open; }},
        {"secret", true, [](auto &c) { c.secret = QStringLiteral("x"); }},
        {"geoAutoUpdate", true, [](auto &c) { c.geoAutoUpdate = true; }},
        {"geoUpdateInterval", true, [](auto &c) { c.geoUpdateInterval = 12; }},
        {"geoXUrl", true, [](auto &c) { c.geoXUrl.remove(GeoResource::ASN); }},
        {"socksPort", false, [](auto &c) { c.socksPort = 1080; }},
        {"port", false, [](auto &c) { c.port = 8080; }},
        {"redirPort", false, [](auto &c) { c.redirPort = 7892; }},
        {"tproxyPort", false, [](auto &c) { c.tproxyPort = 7893; }},
        {"interfaceNameMode", false, [](auto &c) { c.interfaceNameMode = InterfaceNameMode::follow; }},
        {"interfaceName", false, [](auto &c) { c.interfaceName = QStringLiteral("en0"); }},
        {"keepAliveInterval", false, [](auto &c) { c.keepAliveInterval = 60; }},
        {"keepAliveIdle", false, [](auto &c) { c.keepAliveIdle = 30; }},
        {"disableKeepAlive", false, [](auto &c) { c.disableKeepAlive = true; }},
        {"routingMark", false, [](auto &c) { c.routingMark = 255; }},
        {"dns", false, [](auto &c) { c.dns.enable = true; }},
        {"dnsOverrideKeys", false, [](auto &c) { c.dnsOverrideKeys.insert(DnsOverrideKey::listen); }},
        {"geodataLoader", false, [](auto &c) { c.geodataLoader = GeodataLoader::standard; }},
        {"globalUa", false, [](auto &c) { c.globalUa = QStringLiteral("ua"); }},
        {"hosts", false, [](auto &c) { c.hosts.insert(QStringLiteral("a"), QStringLiteral("1.1.1.1")); }},
    };
    const PatchClashConfig base;
    // The default record passes through setupOnly unchanged. Live fields are levelled out there,
    // so a change to one of them leaves the result equal to that of the base.
    EXPECT_EQ(base.setupOnly(), base);
    const QList<QString> auth{QStringLiteral("u:p")};
    for (const Case &c : cases) {
        const PatchClashConfig changed = base.copyWith(c.change);
        ASSERT_NE(changed, base) << c.field;
        // The two checks are exact opposites, so a field seen by both roads fails, and so does a
        // field seen by neither.
        EXPECT_EQ(changed.toUpdateParams(auth, true, false) != base.toUpdateParams(auth, true, false), c.live)
            << c.field;
        EXPECT_EQ(changed.setupOnly() != base.setupOnly(), !c.live) << c.field;
    }
    // Compares the number of rows with the number of record fields. A newly added field fails here
    // until it has a row stating its road.
    EXPECT_EQ(std::size(cases), rec::fieldCount<PatchClashConfig>) << "every field is on a road";
}

TEST(PatchClashConfigRoads, UpdateParamsValues)
{
    const PatchClashConfig config{.tun = Tun{.routeExcludeAddress = {QStringLiteral("1.2.3.4/32")}},
                                  .geoXUrl = {{GeoResource::GEOSITE, QStringLiteral("s")}}};
    // With both flags on, the tun part is adapted for the core: autoRoute is switched on and the
    // exclusion list grows from one entry to twelve, ending in ff00::/8.
    const UpdateParams params = config.toUpdateParams({}, true, true);
    EXPECT_TRUE(params.tun.autoRoute);
    EXPECT_EQ(params.tun.routeExcludeAddress.size(), 12);
    EXPECT_EQ(params.tun.routeExcludeAddress.last(), QStringLiteral("ff00::/8"));
    EXPECT_FALSE(config.tun.autoRoute) << "the stored record is unchanged";
    // The map keyed by GeoResource becomes one keyed by text, with GEOSITE written as geosite.
    EXPECT_EQ(params.geoXUrl, (OrderedMap<QString, QString>{{QStringLiteral("geosite"), QStringLiteral("s")}}));
    EXPECT_TRUE(params.skipCertVerify);
    EXPECT_TRUE(params.authentication.isEmpty());
}

} // namespace
