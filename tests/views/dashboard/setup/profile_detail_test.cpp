/*
 * Checks the profile detail sheet: how it counts groups, proxies and rules from the applied
 * configuration, when it reads that configuration again, and which sections, rows and buttons it
 * shows. FakeCore supplies the configuration and counts the reads, while DetailScene opens the
 * sheet and feeds it profiles, providers and groups through cells. Counts are cached under the md5
 * in the global state, so tests steer reloads by changing that md5 and then the groups. Both the
 * cache and the md5 outlive a single test, which is why DetailScene resets them at both ends.
 */
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/state/global_state.h"
#include "app/views/dashboard/setup/profile_detail_content.h"
#include "app/views/dashboard/setup/profile_detail_sheet.h"
#include "app/views/shared/providers/provider_item.h"

#include "tests/support/log_capture.h"
#include "tests/views/dashboard/setup/setup_test_support.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

namespace profiledetailtest {

// Malformed text makes the parse throw, which fails the test that passed it.
JsonMap config(const char *text)
{
    return JsonMap(Json::parse(text));
}

// The type matters to the totals: the count of a "Proxy" provider is added to the proxies, that of
// a "Rule" provider is not.
ExternalProvider provider(QString name, QString type, qint64 count)
{
    return ExternalProvider{.name = std::move(name), .type = std::move(type), .count = count,
                            .vehicleType = QStringLiteral("HTTP")};
}

TEST(ProfileDetailContent, CountsOfTheListsAndThoseOfTheProxyProviders)
{
    struct Case
    {
        const char *config;
        ConfigCounts counts;
    };
    // Only a JSON array counts, by its length. An object, a string, a number or a missing key
    // gives 0 rather than an error.
    const Case cases[] = {
        {R"({"proxy-groups": [{}, {}], "proxies": [{}, {}, {}], "rules": ["A", "B", "C", "D"]})", {2, 3, 4}},
        {R"({"proxy-groups": [{}], "rules": []})", {1, 0, 0}},
        {R"({"proxy-groups": {"a": 1}, "proxies": "none", "rules": 7})", {0, 0, 0}},
        {R"({})", {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(configCountsOf(config(c.config)), c.counts);
    }
    // Without "proxies": only the proxy providers' proxies.
    const QList<ExternalProvider> providers{provider("a", "Proxy", 12), provider("b", "Rule", 300),
                                            provider("c", "Proxy", 3)};
    // All three providers are counted, but only the two of type "Proxy" add proxies: 0 + 12 + 3 =
    // 15. The 300 of the rule provider do not turn up under rules either.
    EXPECT_EQ(profileStatsOf(configCountsOf(config(R"({"proxy-groups": [{}]})")), providers),
              (ProfileStats{.groups = 1, .providers = 3, .proxies = 15, .rules = 0}));

    // The flag says that the read failed. A known value is printed regardless, even 0; a missing
    // one reads "0" until a failure turns it into a dash.
    EXPECT_EQ(statValueText(12, false), "12");
    EXPECT_EQ(statValueText(0, true), "0");
    EXPECT_EQ(statValueText(std::nullopt, false), "0");
    EXPECT_EQ(statValueText(std::nullopt, true), "-");
}

TEST(ProfileDetailContent, TheCacheHoldsOnlyForItsMd5)
{
    profilecounts::clear();
    // Counts stored without an md5 cannot be fetched again, not even by asking without one, so two
    // unknown configurations never pass for the same.
    profilecounts::store({1, 2, 3}, std::nullopt);
    EXPECT_EQ(profilecounts::cached(std::nullopt), std::nullopt);
    profilecounts::store({1, 2, 3}, QStringLiteral("a"));
    EXPECT_EQ(profilecounts::cached(QStringLiteral("a")), (ConfigCounts{1, 2, 3}));
    EXPECT_EQ(profilecounts::cached(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(profilecounts::cached(std::nullopt), std::nullopt);
    profilecounts::clear();
}

// The applied configuration a test hands out; counts the reads.
struct FakeCore
{
    QByteArray answer = R"({"proxy-groups": [{}, {}], "proxies": [{}, {}, {}], "rules": ["A"]})";
    bool fail = false;
    int reads = 0;

    ProfileDetailSheet::AppliedConfigReader reader()
    {
        // The task starts running at the call, so a failing read is counted too and its exception
        // reaches whoever awaits the task. The closure holds a bare pointer to this object, which
        // must therefore outlive the sheet that keeps the reader.
        return [this]() -> QCoro::Task<JsonMap> {
            ++reads;
            if (fail)
                throw std::runtime_error("core gone");
            co_return JsonMap(Json::parse(answer.toStdString()));
        };
    }
};

// Holds at most one open sheet. Tests set the providers and the core's answer before open(),
// because opening is what reads them.
struct DetailScene
{
    explicit DetailScene(Profile current, QSize size = {1200, 800})
        : profile(std::move(current))
    {
        // An empty cache and a known md5 make the first open() miss the cache and store what it
        // reads.
        profilecounts::clear();
        globalState().lastConfigMd5 = QStringLiteral("md5-1");
        host = scene.mount(new dashboardtest::ActivityHost(&scene.window()), size);
        scene.settle();
    }
    ~DetailScene()
    {
        // The sheet must go first: members are destroyed in reverse order, so core would vanish
        // before scene while the sheet still held a reader pointing at it.
        delete sheet;
        globalState().lastConfigMd5.reset();
        profilecounts::clear();
    }
    ProfileDetailSheet *open()
    {
        // Reopening builds a new sheet, so whatever it shows without another read comes from the
        // cache. On the first call the pointer is null and this does nothing.
        delete sheet;
        sheet = makeScreen<ProfileDetailSheet>(host, core.reader());
        sheet->setGeometry(host->rect());
        sheet->show();
        // Set while the sheet watches, once the list has been read:
        // unwatched, these cells start over.
        scene.settle();
        scene.container().notifier(profilesProvider).setValue({profile});
        // Matches the id of 1 that the profiles in these tests carry.
        scene.container().notifier(currentProfileIdProvider).setValue(1);
        if (!providers.isEmpty())
            scene.container().notifier(providersProvider).setValue(providers);
        scene.settle();
        return sheet;
    }
    void regroup()
    {
        // A new group name each time guarantees a value that differs from the last one, so the
        // change cannot be taken for no change.
        ++round;
        scene.container().notifier(groupsProvider).setValue({Group{.name = QStringLiteral("G%1").arg(round)}});
        scene.settle();
    }

    Profile profile;
    QList<ExternalProvider> providers;
    ScreenScene scene{"dashboard_setup", {.overrides = {profilesProvider.overrideWithValue(QList<Profile>{})}}};
    FakeCore core;
    dashboardtest::ActivityHost *host = nullptr;
    ProfileDetailSheet *sheet = nullptr;
    int round = 0;
};

// Uses 30 of the total. A total of 0 leaves the info present but without a quota to show.
Profile subscription(qint64 total = 100)
{
    return Profile{.id = 1, .type = ProfileType::url, .label = "Sub",
                   .subscriptionInfo = SubscriptionInfo{.upload = 10, .download = 20, .total = total}};
}

TEST(ProfileDetailSheet, OpeningTwiceWithoutANewApplyAsksTheCoreOnce)
{
    DetailScene s(subscription());
    ProfileDetailSheet *sheet = s.open();
    EXPECT_EQ(s.core.reads, 1);
    // The order is groups, proxies, rules, external providers.
    EXPECT_EQ(sheet->stats()->values(), (QStringList{"2", "3", "1", "0"}));
    sheet = s.open();
    EXPECT_EQ(s.core.reads, 1);
    EXPECT_EQ(sheet->stats()->values(), (QStringList{"2", "3", "1", "0"}));
}

TEST(ProfileDetailSheet, AChangedMd5ReloadsWhenTheGroupsAreReadAgainAnUnchangedOneDoesNot)
{
    DetailScene s(subscription());
    ProfileDetailSheet *sheet = s.open();
    ASSERT_EQ(s.core.reads, 1);
    // The groups change but the md5 does not, so the counts on hand still hold.
    s.regroup();
    EXPECT_EQ(s.core.reads, 1);

    s.core.answer = R"({"proxy-groups": [{}], "proxies": [], "rules": ["A", "B"]})";
    // The md5 has to change before regroup(), since the change of groups is what makes the sheet
    // compare it.
    globalState().lastConfigMd5 = QStringLiteral("md5-2");
    s.regroup();
    EXPECT_EQ(s.core.reads, 2);
    EXPECT_EQ(sheet->stats()->values(), (QStringList{"1", "0", "2", "0"}));
}

TEST(ProfileDetailSheet, AFailedReadShowsDashesOnlyWithoutOlderCountsAndIsLogged)
{
    DetailScene s(subscription());
    s.core.fail = true;
    // Must exist before open(), which triggers the failing read and its log line.
    LogCapture log;
    ProfileDetailSheet *sheet = s.open();
    EXPECT_TRUE(sheet->failed());
    EXPECT_EQ(sheet->stats()->values(), (QStringList{"-", "-", "-", "-"}));
    EXPECT_TRUE(log.lines().join('\n').contains("read applied config error: ")) << log.lines().join('\n').toStdString();

    // A good read replaces the dashes and leaves the older counts that the next failure falls back
    // on.
    s.core.fail = false;
    globalState().lastConfigMd5 = QStringLiteral("md5-2");
    s.regroup();
    ASSERT_EQ(sheet->stats()->values(), (QStringList{"2", "3", "1", "0"}));
    s.core.fail = true;
    globalState().lastConfigMd5 = QStringLiteral("md5-3");
    s.regroup();
    // The two answers are independent: failed() tells about the latest read, while the values stay
    // those of the last good one.
    EXPECT_TRUE(sheet->failed());
    EXPECT_EQ(sheet->stats()->values(), (QStringList{"2", "3", "1", "0"}));
}

TEST(ProfileDetailSheet, SyncOnlyForSubscriptionsAndTheSectionsEachProfileShows)
{
    struct Case
    {
        Profile profile;
        QStringList actions;
        QStringList sections;
        QStringList rows;
    };
    // The type decides on Sync, the total on the subscription section: with a total of 0 the
    // section goes but Sync stays. The custom profile is the one without "Extend mode".
    const Case cases[] = {
        {subscription(), {"Sync", "Final config"}, {"Subscription info", "Profile"}, {"Last updated", "Extend mode"}},
        {subscription(0), {"Sync", "Final config"}, {"Profile"}, {"Last updated", "Extend mode"}},
        {Profile{.id = 1, .type = ProfileType::file}, {"Final config"}, {"Profile"}, {"Last updated", "Extend mode"}},
        {Profile{.id = 1, .type = ProfileType::custom}, {"Final config"}, {"Profile"}, {"Last updated"}},
    };
    for (const Case &c : cases) {
        // Sections alone would not tell the file case from the custom one, so the type is added.
        SCOPED_TRACE(c.sections.join(',').toStdString() + enumName(c.profile.type).toStdString());
        DetailScene s(c.profile);
        ProfileDetailSheet *sheet = s.open();
        EXPECT_EQ(sheet->actionTooltips(), c.actions);
        EXPECT_EQ(sheet->sectionTitles(), c.sections);
        EXPECT_EQ(sheet->profileRowLabels(), c.rows);
    }
}

TEST(ProfileDetailSheet, ExternalResourcesAddTheirSectionAndTheirCounts)
{
    DetailScene s(subscription());
    s.providers = {provider("a", "Proxy", 12), provider("b", "Rule", 300)};
    ProfileDetailSheet *sheet = s.open();
    EXPECT_EQ(sheet->sectionTitles(), (QStringList{"Subscription info", "Profile", "External resources"}));
    // Proxies are the 3 of the configuration plus 12 from the proxy provider; the last value
    // counts both providers.
    EXPECT_EQ(sheet->stats()->values(), (QStringList{"2", "15", "1", "2"}));
}

TEST(ProfileDetailSheet, SyncIsBusyWhileTheProfileUpdatesAndTheProviderRowsStay)
{
    DetailScene s(subscription());
    s.providers = {provider("a", "Proxy", 12)};
    ProfileDetailSheet *sheet = s.open();
    // The pointers are kept to be compared later: equal lists mean that the rows were left in
    // place and not rebuilt.
    const QList<ProviderItem *> before = setuptest::descendantsOf<ProviderItem>(sheet);
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(sheet->actionsBusy(), (QList<bool>{false, false}));
    UpdatingKeys &keys = s.scene.container().notifier(updatingKeysProvider);
    // The token returned here has to be given back to stop() with the same key.
    const qint64 token = keys.start(s.profile.updatingKey());
    s.scene.settle();
    EXPECT_EQ(sheet->actionsBusy(), (QList<bool>{true, false}));
    EXPECT_EQ(setuptest::descendantsOf<ProviderItem>(sheet), before);
    keys.stop(s.profile.updatingKey(), token);
    s.scene.settle();
    EXPECT_EQ(sheet->actionsBusy(), (QList<bool>{false, false}));
}

// Each provider row shows its own update, and a row rebuilt while its
// provider updates (the profile changed) still shows it.
TEST(ProfileDetailSheet, AProviderRowIsBusyWhileItsProviderUpdates)
{
    DetailScene s(subscription());
    s.providers = {provider("a", "Proxy", 12), provider("b", "Rule", 300)};
    ProfileDetailSheet *sheet = s.open();
    // Looks the rows up afresh on each call, because a rebuild would leave stored pointers
    // dangling.
    const auto busy = [sheet] {
        QList<bool> flags;
        for (const ProviderItem *row : setuptest::descendantsOf<ProviderItem>(sheet))
            flags.append(row->isUpdating());
        return flags;
    };
    ASSERT_EQ(busy(), (QList<bool>{false, false}));
    UpdatingKeys &keys = s.scene.container().notifier(updatingKeysProvider);
    const qint64 token = keys.start(s.providers.at(1).updatingKey());
    s.scene.settle();
    EXPECT_EQ(busy(), (QList<bool>{false, true}));

    // A copy with the same id, so it stays the current profile while its content changes.
    Profile renamed = s.profile;
    renamed.label = QStringLiteral("Renamed");
    s.scene.container().notifier(profilesProvider).setValue({renamed});
    s.scene.settle();
    ASSERT_EQ(sheet->content().profile->label, QStringLiteral("Renamed"));
    EXPECT_EQ(busy(), (QList<bool>{false, true}));

    keys.stop(s.providers.at(1).updatingKey(), token);
    s.scene.settle();
    EXPECT_EQ(busy(), (QList<bool>{false, false}));
}

TEST(ProfileDetailScreens, TheSheetLightAndDarkWideAndNarrow)
{
    for (const setuptest::Width &width : setuptest::kWidths) {
        const QSize size = QString(width.name) == "wide" ? QSize(560, 800) : QSize(400, 800);
        // The LL suffix makes the product 64 bits wide; 100 GiB does not fit in 32. With the
        // download set below and 10 bytes of upload, about 42% is used.
        Profile profile = subscription(100LL * 1024 * 1024 * 1024);
        profile.subscriptionInfo->download = 42LL * 1024 * 1024 * 1024;
        profile.label = QStringLiteral("Subscription");
        DetailScene s(profile, size);
        s.providers = {provider("airport", "Proxy", 12)};
        s.open();
        dashboardtest::expectLightAndDark(s.scene, QStringLiteral("profile-detail-%1").arg(width.name));
    }
}

} // namespace profiledetailtest
