/*
 * Checks the settings document as a whole: how Config is read, written, salvaged and brought
 * forward from older keys. realFromJson takes an optional document and supplies first-run values
 * when there is none, strictFromJson throws on damage, and fromJson drops the damaged part and
 * logs a warning. Writing goes through toJson or directly through rec::writeText, and both must
 * give the same text with passwords blanked. The legacy tests feed in documents with retired keys
 * and check the settings they turn into.
 */
#include "app/models/config.h"
#include "tests/models/record_test_support.h"

namespace {

// A config with values in many sections, used for the round trips. It sets no passwords, because
// writing blanks them and the config read back would then differ. The absent primary colour
// differs from the default colour, so the round trip also shows that none is not mistaken for the
// default.
Config populatedConfig()
{
    return Config{
        .currentProfileId = 7,
        .hotKeyActions = {HotKeyAction{.action = HotAction::exit, .key = 4}},
        .appSettingProps = AppSettingProps{.locale = QStringLiteral("ja"), .autoRun = true},
        .davProps = DAVProps{.uri = QStringLiteral("https://dav.example"), .user = QStringLiteral("me")},
        .networkProps =
            NetworkProps{.systemProxy = false, .authentication = {.enable = true, .username = QStringLiteral("u")}},
        .vpnProps = VpnProps{.ipv6 = true},
        .themeProps = ThemeProps{.primaryColor = std::nullopt, .themeMode = ThemeMode::light},
        .proxiesStyleProps = ProxiesStyleProps{.cardType = ProxyCardType::min},
        .windowProps = WindowProps{.width = 800.0, .height = 600.0, .top = 4.0},
        .patchClashConfig = PatchClashConfig{.mixedPort = 7899, .dnsOverrideKeys = {DnsOverrideKey::listen}},
        .excludeSSIDs = {QStringLiteral("Office")},
        .lookupEndpoints = LookupEndpoints().copyWith([](LookupEndpoints &e) {
            e.ipQualityHosts.proxyCheck = QStringLiteral("https://check.example");
            e.outboundIpUrls.cdnTrace = QStringLiteral("http://127.0.0.1:8081/trace");
            e.releaseHost = QStringLiteral("https://releases.example");
        }),
    };
}

TEST(ConfigRead, NoDocumentAndEmptyDocument)
{
    // No document at all means a first run, which is the case that gets the default hot keys.
    const Config first = Config::realFromJson(std::nullopt);
    EXPECT_FALSE(first.currentProfileId.has_value());
    EXPECT_FALSE(first.davProps.has_value());
    EXPECT_EQ(first.hotKeyActions, defaultHotKeyActions());
    EXPECT_EQ(first.themeProps.primaryColor, defaultPrimaryColor);
    // With the hot keys cleared, the first-run config equals Config{}, so they are the only
    // difference between the two.
    EXPECT_EQ(first.copyWith([](Config &c) { c.hotKeyActions.clear(); }), Config{});

    // An empty document is not a first run: its hot keys stay empty. Missing sections are not
    // damage either, so nothing is logged.
    const auto empty = readLogged(&Config::fromJson, Json::object());
    EXPECT_EQ(empty.value, Config{});
    EXPECT_TRUE(empty.value.hotKeyActions.isEmpty());
    EXPECT_TRUE(empty.lines.isEmpty());
    EXPECT_TRUE(Config{}.toString().startsWith(QStringLiteral("Config(currentProfileId: null, ")));
}

TEST(ConfigJson, WritesTwelveKeysWithoutPasswordsAndRoundTrips)
{
    const Config config = populatedConfig();
    expectRoundTrip(config);
    expectRoundTrip(Config::realFromJson(std::nullopt));

    // Both passwords contain "-pw-", so a single search finds either of them in any output.
    const Config withPasswords = config.copyWith([](Config &c) {
        c.davProps->password = QStringLiteral("dav-pw-1");
        c.networkProps.authentication.password = QStringLiteral("proxy-pw-2");
    });
    const Json json = withPasswords.toJson();
    // Pins the names and the order of the top-level keys. A new section changes this list.
    EXPECT_EQ(keysOf(json),
              (std::vector<std::string>{"currentProfileId", "hotKeyActions", "appSettingProps", "davProps",
                                        "networkProps", "vpnProps", "themeProps", "proxiesStyleProps", "windowProps",
                                        "patchClashConfig", "excludeSSIDs", "lookupEndpoints"}));
    // The password keys stay in the document with an empty text, so its shape is the same with or
    // without a password.
    EXPECT_EQ(json["davProps"]["password"], "");
    EXPECT_EQ(json["networkProps"]["authentication"]["password"], "");
    EXPECT_FALSE(withPasswords.toString().contains(QStringLiteral("-pw-")));
    // An absent davProps is written as null and not left out, which keeps the key list the same
    // for each config.
    EXPECT_TRUE(Config{}.toJson()["davProps"].is_null());
}

// The settings document is written straight from the records: the same
// text as the dump of the tree, credentials empty.
TEST(ConfigJson, TextWrittenFromTheRecordsIsTheDumpOfTheTree)
{
    // The quotes, the tab, the accented letters and the character beyond the 16-bit range make the
    // two writers prove that they escape and encode text alike.
    const Config withPasswords = populatedConfig().copyWith([](Config &c) {
        c.davProps->password = QStringLiteral("dav-pw-1");
        c.davProps->fileName = QStringLiteral("b\u00e4ckup \"1\".zip");
        c.networkProps.authentication.password = QStringLiteral("proxy-pw-2");
        c.excludeSSIDs.append(QStringLiteral("Caf\u00e9\t\U0001F600"));
    });
    // The four configs cover absent optional sections, first-run values, a filled document and one
    // with passwords and unusual characters.
    for (const Config &config : {Config{}, Config::realFromJson(std::nullopt), populatedConfig(), withPasswords}) {
        const std::string text = rec::writeText(config);
        EXPECT_EQ(text, config.toJson().dump());
        EXPECT_EQ(text.find("-pw-"), std::string::npos);
    }
}

// The lookup services keep today's public addresses unless the document
// names others; the release host has none. A document from before these
// settings, or one that names only some addresses, reads the rest as
// defaults.
TEST(ConfigLookupEndpoints, AbsentAddressesAreTheDefaultsAndTheReleaseHostIsNone)
{
    // The release host is empty by default, and releaseOrigin then gives an empty text.
    const LookupEndpoints defaults = Config::realFromJson(std::nullopt).lookupEndpoints;
    EXPECT_EQ(defaults, LookupEndpoints{});
    EXPECT_TRUE(defaults.releaseHost.isEmpty());
    EXPECT_EQ(defaults.releaseOrigin(), QString());
    EXPECT_EQ(defaults.ipQualityHosts.identMe, QStringLiteral("https://ident.me"));
    EXPECT_EQ(defaults.outboundIpUrls.ipInfoIo, QStringLiteral("https://ipinfo.io/json"));

    // A document without the lookupEndpoints key reads as if all addresses were at their defaults.
    const Config old = Config::fromJson(Json::parse(R"({"currentProfileId": 3})"));
    EXPECT_EQ(old.lookupEndpoints, LookupEndpoints{});

    // Names one address inside one group. The rest of that group and the whole other group must
    // still get their defaults, so missing values are filled in at each level. releaseOrigin trims
    // the spaces and the final slash from the host.
    const Config partial = Config::fromJson(Json::parse(
        R"({"lookupEndpoints": {"ipQualityHosts": {"ipQuery": "http://127.0.0.1:9"}, "releaseHost": " https://r.example/ "}})"));
    EXPECT_EQ(partial.lookupEndpoints.ipQualityHosts.ipQuery, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(partial.lookupEndpoints.ipQualityHosts.identMe, QStringLiteral("https://ident.me"));
    EXPECT_EQ(partial.lookupEndpoints.outboundIpUrls, OutboundIpUrls{});
    EXPECT_EQ(partial.lookupEndpoints.releaseOrigin(), QStringLiteral("https://r.example"));

    const Json written = populatedConfig().toJson()["lookupEndpoints"];
    EXPECT_EQ(written["releaseHost"], "https://releases.example");
    EXPECT_EQ(written["ipQualityHosts"]["proxyCheck"], "https://check.example");
    EXPECT_EQ(written["outboundIpUrls"]["cdnTrace"], "http://127.0.0.1:8081/trace");
}

TEST(ConfigSalvage, DamagedSectionsFallBackAlone)
{
    // currentProfileId is the marker that must survive in each row. The path shows how far the
    // loss reaches: a bad mode deep in vpnProps costs only that value, and a bad hot key only its
    // list element, while davProps and lookupEndpoints are dropped whole for a fault inside them.
    const SalvageCase<Config> cases[] = {
        {R"({"currentProfileId": 3, "windowProps": "x"})", "windowProps", Config{.currentProfileId = 3}},
        {R"({"currentProfileId": 3, "vpnProps": {"ipv6": true, "accessControlProps": {"enable": true, "mode": "all"}}})",
         "vpnProps.accessControlProps.mode",
         Config{.currentProfileId = 3, .vpnProps = {.ipv6 = true, .accessControlProps = {.enable = true}}}},
        {R"({"currentProfileId": 3, "hotKeyActions": [{"action": "view"}, {"action": "fly"}]})", "hotKeyActions[1]",
         Config{.currentProfileId = 3, .hotKeyActions = {HotKeyAction{.action = HotAction::view}}}},
        {R"({"currentProfileId": 3, "davProps": {"uri": "u"}})", "davProps", Config{.currentProfileId = 3}},
        // A section that is not an object is refused before its own reader
        // runs: one warning, the document's.
        {R"({"currentProfileId": 3, "themeProps": 5})", "themeProps", Config{.currentProfileId = 3}},
        {R"({"currentProfileId": 3, "appSettingProps": ["x"]})", "appSettingProps", Config{.currentProfileId = 3}},
        {R"({"currentProfileId": 3, "patchClashConfig": "x"})", "patchClashConfig", Config{.currentProfileId = 3}},
        {R"({"currentProfileId": 3, "patchClashConfig": {"mixed-port": 1, "mode": "fast"}})", "patchClashConfig.mode",
         Config{.currentProfileId = 3, .patchClashConfig = {.mixedPort = 1}}},
        {R"({"currentProfileId": 3, "lookupEndpoints": {"releaseHost": 5}})", "lookupEndpoints",
         Config{.currentProfileId = 3}},
    };
    for (const auto &c : cases)
        expectSalvaged(c, &Config::strictFromJson, &Config::fromJson, QStringLiteral("config"));

    // Here the section is an object, so its own reader runs and reports the damage. The warning
    // therefore names the app settings, and its path starts at autoRun without the section's key.
    const auto section = readLogged(&Config::fromJson, Json::parse(R"({"appSettingProps": {"autoRun": "yes"}})"));
    EXPECT_EQ(section.value, Config{});
    expectOneWarning(section.lines, QStringLiteral("Discarded damaged app settings values autoRun: "));
}

TEST(ConfigLegacy, RouteMode)
{
    // A document with the two settings that routeMode influences. The document's text labels a
    // failure.
    struct Case
    {
        const char *json;
        bool bypassPrivate;
        QList<QString> routeAddress;
    };
    const QList<QString> routes{QStringLiteral("10.0.0.0/8")};
    // With "bypassPrivate" alone, the bypass is turned on and the stored route addresses are
    // dropped. "config" turns it off and keeps them. When bypassPrivateRoute is also present, it
    // wins over routeMode and the addresses stay. The last row has no routeMode and shows plain
    // reading.
    const Case cases[] = {
        {R"({"networkProps": {"routeMode": "bypassPrivate"}, "patchClashConfig": {"tun": {"route-address": ["10.0.0.0/8"]}}})",
         true,
         {}},
        {R"({"networkProps": {"routeMode": "config"}, "patchClashConfig": {"tun": {"route-address": ["10.0.0.0/8"]}}})",
         false, routes},
        {R"({"networkProps": {"routeMode": "bypassPrivate", "bypassPrivateRoute": false},
             "patchClashConfig": {"tun": {"route-address": ["10.0.0.0/8"]}}})",
         false, routes},
        {R"({"networkProps": {"bypassPrivateRoute": false}, "patchClashConfig": {"tun": {"route-address": ["10.0.0.0/8"]}}})",
         false, routes},
    };
    for (const Case &c : cases) {
        const Json stored = Json::parse(c.json);
        // A Json copy is deep, so it would reveal a conversion that edits its input in place.
        const Json copy = stored;
        const Config config = Config::strictFromJson(stored);
        EXPECT_EQ(config.networkProps.bypassPrivateRoute, c.bypassPrivate) << c.json;
        EXPECT_EQ(config.patchClashConfig.tun.routeAddress, c.routeAddress) << c.json;
        EXPECT_EQ(stored, copy) << "the document passed in never changes";
    }
    // The old key is not written back, so a saved document is not converted a second time, which
    // could drop route addresses set since then.
    EXPECT_FALSE(Config::strictFromJson(Json::parse(R"({"networkProps": {"routeMode": "bypassPrivate"}})"))
                     .toJson()["networkProps"]
                     .contains("routeMode"));
}

TEST(ConfigLegacy, OverrideDns)
{
    using K = DnsOverrideKey;
    // With overrideDns true and a dns section, a document without a key list gets the seven keys
    // shown. A stored list is used in their place, but without "enable". With no dns section there
    // are no keys. False, null and the text "yes" have no effect, and even this strict reader does
    // not throw on them. The last row shows that "enable" stays when overrideDns is absent.
    const std::pair<const char *, QList<K>> cases[] = {
        {R"({"overrideDns": true, "patchClashConfig": {"dns": {}}})",
         {K::listen, K::ipv6, K::enhancedMode, K::fakeIpFilter, K::defaultNameserver, K::nameserver,
          K::proxyServerNameserver}},
        {R"({"overrideDns": true, "patchClashConfig": {"dns": {},
             "dns-override-keys": ["enable", "direct-nameserver", "fake-ip-filter-mode"]}})",
         {K::directNameserver, K::fakeIpFilterMode}},
        {R"({"overrideDns": true})", {}},
        {R"({"overrideDns": false, "patchClashConfig": {"dns": {}}})", {}},
        {R"({"overrideDns": "yes", "patchClashConfig": {"dns": {}}})", {}},
        {R"({"overrideDns": null, "patchClashConfig": {"dns": {}}})", {}},
        {R"({"patchClashConfig": {"dns": {}, "dns-override-keys": ["enable"]}})", {K::enable}},
    };
    // items() gives lists, so the order of the keys is compared as well.
    for (const auto &[json, keys] : cases)
        EXPECT_EQ(Config::strictFromJson(Json::parse(json)).patchClashConfig.dnsOverrideKeys.items(), keys) << json;
    // The old switch also disappears on writing, even where it produced no keys.
    EXPECT_FALSE(Config::strictFromJson(Json::parse(R"({"overrideDns": true})")).toJson().contains("overrideDns"));
}

} // namespace
