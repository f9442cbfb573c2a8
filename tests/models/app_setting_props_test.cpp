/*
 * Checks how the app settings are read from JSON: defaults for what is absent, old keys carried
 * over into their newer fields, and damaged entries replaced. Most cases go through the plain
 * reader by way of a small helper. The missing-section and salvage cases also use the safe reader,
 * whose log lines or dropped paths are part of what is compared. The tables pair a JSON literal
 * with the value it must give, and failures print the literal.
 */
#include "app/models/app_setting_props.h"
#include "tests/models/record_test_support.h"

namespace {

AppSettingProps read(const char *json)
{
    return AppSettingProps::fromJson(Json::parse(json));
}

TEST(AppSettingPropsRead, MissingSectionGivesEveryDefault)
{
    // A null value stands for a missing section. That is normal for a first start, so it must give
    // the defaults without a log line.
    const auto none = readLogged(&AppSettingProps::safeFromJson, Json());
    EXPECT_EQ(none.value, AppSettingProps{});
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_EQ(read("{}"), AppSettingProps{});

    const AppSettingProps defaults;
    EXPECT_EQ(defaults.filters.size(), 11);
    // The lookarounds stop "hk" from matching inside a longer word: "HK01" matches, "hkt" does
    // not.
    EXPECT_EQ(defaults.filters.first(),
              (Filter{.label = QStringLiteral("Hong Kong"),
                      .regex = QStringLiteral(R"((?i)🇭🇰|港|(?<![a-z])hk(?![a-z])|hong\s*kong)")}));
    EXPECT_EQ(defaults.filters.last().label, QStringLiteral("Website & Notices"));
    EXPECT_EQ(defaults.dashboardWidgets.size(), 7);
    EXPECT_EQ(defaults.dashboardWidgets.at(1), DashboardWidget::systemProxyButton);
    EXPECT_EQ(defaults.userAgents,
              (QList<QString>{QStringLiteral("zivir-irovu/v2.4.2"), QStringLiteral("ClashforWindows/0.19.23")}));
    EXPECT_TRUE(defaults.testUrl.startsWith(QStringLiteral("https://")));
    // A whole number written as 2.0 is accepted for an integer field.
    EXPECT_EQ(read(R"({"acceptedDisclaimerVersion": 2.0})").acceptedDisclaimerVersion, 2);
    expectRoundTrip(defaults);
}

TEST(AppSettingPropsRead, DashboardWidgets)
{
    using W = DashboardWidget;
    // The first list shrinks from four to two: outboundModeV2 maps to outboundMode,
    // overrideDnsButton is dropped, and the second networkSpeed is a duplicate. A list left empty
    // by dropping stays empty; null is what brings the defaults back.
    const std::pair<const char *, QList<W>> cases[] = {
        {R"(["outboundModeV2", "networkSpeed", "overrideDnsButton", "networkSpeed"])",
         {W::outboundMode, W::networkSpeed}},
        {R"(["overrideNtpButton"])", {}},
        {"[]", {}},
        {"null", defaultDashboardWidgets()},
    };
    for (const auto &[list, expected] : cases)
        EXPECT_EQ(dashboardWidgetsFromJson(Json::parse(list)), expected) << list;
    // A name the reader does not know throws, unlike the names above that it drops quietly.
    EXPECT_THROW((void)dashboardWidgetsFromJson(Json::parse(R"(["clock"])")), rec::DecodeError);
}

TEST(AppSettingPropsRead, LegacyKeys)
{
    const QList<QString> defaults = defaultUserAgents();
    // The old agent is trimmed and added after the defaults unless it is already there, blank or
    // not a string. Once the userAgents key exists, even as null or an empty list, the old key is
    // ignored.
    const std::pair<const char *, QList<QString>> agents[] = {
        {R"({"customUserAgent": "  agent/9 "})", defaults + QList<QString>{QStringLiteral("agent/9")}},
        {R"({"customUserAgent": " zivir-irovu/v2.4.2"})", defaults},
        {R"({"customUserAgent": "   "})", defaults},
        {R"({"customUserAgent": 5})", defaults},
        {R"({"userAgents": [], "customUserAgent": "agent/9"})", {}},
        {R"({"userAgents": null, "customUserAgent": "agent/9"})", defaults},
    };
    for (const auto &[json, expected] : agents)
        EXPECT_EQ(read(json).userAgents, expected) << json;

    // Here too the newer key wins by being present: null gives the default true, not the old
    // false.
    const std::pair<const char *, bool> sidebar[] = {
        {R"({"showLabel": false})", false},
        {"{}", true},
        {R"({"sidebarExpanded": true, "showLabel": false})", true},
        {R"({"sidebarExpanded": null, "showLabel": false})", true},
    };
    for (const auto &[json, expected] : sidebar)
        EXPECT_EQ(read(json).sidebarExpanded, expected) << json;

    const std::pair<const char *, TabAnimation> animation[] = {
        {R"({"isAnimateToPage": false})", TabAnimation::fade},
        {R"({"isAnimateToPage": true})", TabAnimation::slide},
        {"{}", TabAnimation::slide},
        {R"({"tabAnimation": "slide", "isAnimateToPage": false})", TabAnimation::slide},
    };
    for (const auto &[json, expected] : animation)
        EXPECT_EQ(read(json).tabAnimation, expected) << json;

    // Old keys are read but not written back, so a saved file holds just the newer fields.
    const Json written = read(R"({"customUserAgent": "a/1", "showLabel": false, "isAnimateToPage": false})").toJson();
    for (const char *legacy : {"customUserAgent", "showLabel", "isAnimateToPage"})
        EXPECT_FALSE(written.contains(legacy)) << legacy;
}

TEST(AppSettingPropsSalvage, DamagedEntriesTakeTheirDefaults)
{
    // Each input also sets openLogs, which must survive the damage next to it.
    const AppSettingProps logs{.openLogs = true};
    // A bad list entry is dropped and reported by its index, as in "dashboardWidgets[1]". When no
    // good entry remains, the whole field takes its default and is reported without an index.
    // Damaged plain fields are reported together, joined by a comma.
    const SalvageCase<AppSettingProps> cases[] = {
        {R"({"openLogs": true, "dashboardWidgets": ["networkSpeed", "clock", "runTime"]})", "dashboardWidgets[1]",
         logs.copyWith([](AppSettingProps &a) {
             a.dashboardWidgets = {DashboardWidget::networkSpeed, DashboardWidget::runTime};
         })},
        {R"({"openLogs": true, "dashboardWidgets": ["clock"]})", "dashboardWidgets", logs},
        {R"({"openLogs": true, "filters": [{"label": "a", "regex": "x"}, {"regex": "y"}]})", "filters[1]",
         logs.copyWith([](AppSettingProps &a) {
             a.filters = {Filter{.label = QStringLiteral("a"), .regex = QStringLiteral("x")}};
         })},
        {R"({"openLogs": true, "editorFontSize": "huge", "autoRun": "yes"})", "editorFontSize, autoRun", logs},
    };
    for (const auto &c : cases)
        expectSalvaged(c, &AppSettingProps::fromJson, &AppSettingProps::safeFromJson, QStringLiteral("app settings"));
}

} // namespace
