/*
 * Tests the cells that hold the app's running state: what they start from, what is derived from
 * them and when watchers are told. Each test makes its own `ProviderContainer`, with or without
 * overrides built from an `AppState`, writes through a cell's notifier and reads the result back
 * with `read`. `Heard` counts the notices a watcher gets, which shows changes that must stay
 * silent as well as those that must be heard.
 */
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"

#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using cells::ProviderContainer;

TrackerInfoPtr seededRequest(const QString &id)
{
    return std::make_shared<const TrackerInfo>(TrackerInfo{.id = id});
}

TEST(ViewLayout, WidthBandsGiveTheLayoutClass)
{
    struct Case
    {
        double width;
        ViewMode mode;
    };
    // The upper limit of a band belongs to the band: 600 is still mobile and 840 still laptop. NaN
    // fails every ordered comparison, and the last band is where it has to land.
    const Case cases[] = {
        {0, ViewMode::mobile},
        {600, ViewMode::mobile},
        {600.5, ViewMode::laptop},
        {840, ViewMode::laptop},
        {840.5, ViewMode::desktop},
        {std::numeric_limits<double>::quiet_NaN(), ViewMode::desktop},
    };
    // One container serves all the cases, so each read also shows that the derived cells follow a
    // change of size and do not keep the mode from the case before.
    ProviderContainer container;
    EXPECT_EQ(container.read(viewModeProvider), ViewMode::mobile) << "the zero start size, before the first layout";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = c.width, .height = 500});
        EXPECT_EQ(container.read(viewModeProvider), c.mode);
        EXPECT_EQ(container.read(isMobileViewProvider), c.mode == ViewMode::mobile);
    }
}

TEST(ViewLayout, ResizingWithinABandTellsModeWatchersNothing)
{
    ProviderContainer container;
    Heard mode(container, viewModeProvider);
    Heard mobile(container, isMobileViewProvider);
    Heard width(container, viewWidthProvider);
    auto &size = container.notifier(viewSizeProvider);

    // From the starting width 0, 700 moves from mobile to laptop, which is the one change of mode
    // and of mobile. 800 stays in the band, and the third write changes only the height, so width
    // is heard twice, for 700 and 800.
    size.setValue(ViewSize{.width = 700, .height = 500});
    size.setValue(ViewSize{.width = 800, .height = 500});
    size.setValue(ViewSize{.width = 800, .height = 900});
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(mobile.count(), 1);
    EXPECT_EQ(width.count(), 2) << "a change of height alone leaves the width";

    size.setValue(ViewSize{.width = 1200, .height = 900});
    EXPECT_EQ(mode.count(), 2);
    EXPECT_EQ(mobile.count(), 1) << "laptop to desktop is not mobile either way";
}

TEST(AppStateSeeds, AContainerWithoutSeedsStartsFromTheBuildValues)
{
    ProviderContainer container;
    EXPECT_EQ(container.read(coreStatusProvider), CoreStatus::disconnected);
    EXPECT_EQ(container.read(systemBrightnessProvider), Brightness::dark);
    EXPECT_EQ(container.read(versionProvider), 0);
    // Without seeds each feed still has a limit of its own.
    EXPECT_EQ(container.read(requestsProvider).maxLength(), 2000);
    EXPECT_EQ(container.read(logsProvider).maxLength(), 5000);
    EXPECT_EQ(container.read(dnsQueriesProvider).maxLength(), 3000);
    EXPECT_EQ(container.read(trafficsProvider).maxLength(), 30);
    EXPECT_TRUE(container.read(appVisibleProvider));
    EXPECT_FALSE(container.read(safeModeProvider));
}

TEST(AppStateSeeds, SeededCellsStartFromTheStartUpState)
{
    // Version and brightness differ from what an unseeded container gives (0 and dark), so a seed
    // that was not applied would show.
    const AppState state = AppState{}.copyWith([](AppState &s) {
        s.version = 14;
        s.brightness = Brightness::light;
        s.pageLabel = PageLabel::proxies;
        s.localIp = QStringLiteral("192.168.1.7");
    });
    ProviderContainer container(buildAppStateOverrides(state));
    // The state above does not set the core status, yet a seeded container starts at connecting
    // where an unseeded one starts at disconnected.
    EXPECT_EQ(container.read(coreStatusProvider), CoreStatus::connecting);
    EXPECT_EQ(container.read(systemBrightnessProvider), Brightness::light);
    EXPECT_EQ(container.read(versionProvider), 14);
    EXPECT_EQ(container.read(currentPageLabelProvider), PageLabel::proxies);
    EXPECT_EQ(container.read(localIpProvider), QStringLiteral("192.168.1.7"));
}

// The feeds start-up made are the cells' own: what one side appends, the
// other sees.
TEST(AppStateSeeds, TheBoundedListsAreTheStartUpStatesOwn)
{
    AppState state;
    ProviderContainer container(buildAppStateOverrides(state));
    // Equal lists alone would not prove sharing, since two separate empty lists are equal too; the
    // two additions below do, one made through the state and one through the cell.
    EXPECT_EQ(container.read(requestsProvider), state.requests);
    EXPECT_EQ(container.read(logsProvider), state.logs);
    EXPECT_EQ(container.read(trafficsProvider), state.traffics);

    state.requests.add(seededRequest(QStringLiteral("early")));
    container.notifier(requestsProvider).addRequest(seededRequest(QStringLiteral("late")));
    const auto requests = container.read(requestsProvider);
    // An ASSERT, because the line after it indexes into the list.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0]->id, QStringLiteral("early"));
    EXPECT_EQ(state.requests.size(), 2);
}

TEST(AppStateSeeds, OverridesComeInStartUpOrder)
{
    // Reduces each override to the name of the cell it replaces, so the checks below compare names
    // and order but not the seeded values.
    const auto names = [](const QList<cells::Override> &overrides) {
        QStringList out;
        for (const auto &o : overrides)
            out.append(o.target()->name());
        return out;
    };
    // The whole list is compared, so adding, removing or moving an override means changing this
    // list too.
    EXPECT_EQ(names(buildAppStateOverrides(AppState{})),
              QStringList({"initProvider", "currentPageLabelProvider", "packagesProvider", "sortNumProvider",
                           "viewSizeProvider", "sideWidthProvider", "delayDataSourceProvider", "groupsProvider",
                           "systemBrightnessProvider", "runTimeProvider", "providersProvider", "localIpProvider",
                           "requestsProvider", "versionProvider", "logsProvider", "trafficsProvider",
                           "totalTrafficProvider", "authorizedTunEnableProvider",
                           "systemUiOverlayStyleStateProvider", "coreStatusProvider"}));
    EXPECT_EQ(names(buildConfigOverrides(Config{})),
              QStringList({"appSettingProvider", "windowSettingProvider", "vpnSettingProvider",
                           "networkSettingProvider", "themeSettingProvider", "currentProfileIdProvider",
                           "davSettingProvider", "hotKeyActionsProvider", "proxiesStyleSettingProvider",
                           "patchClashConfigProvider", "excludeSSIDsProvider", "lookupEndpointsProvider"}));
}

TEST(AppStateFamilies, ASearchTextLivesWhileThePageWatchesIt)
{
    ProviderContainer container;
    const auto proxies = queryProvider(QueryTag::proxies);
    {
        // The inner block ends the watching: when `watching` goes out of scope, nothing holds the
        // cell any more.
        Heard watching(container, proxies);
        container.notifier(queryProvider(QueryTag::proxies)).setValue(QStringLiteral("hk"));
        EXPECT_EQ(container.read(proxies), QStringLiteral("hk")) << "equal keys reach one cell";
        EXPECT_EQ(watching.count(), 1);
    }
    // The unwatched cell is let go through the event loop, so the loop has to turn before the
    // read, which then finds a new cell with an empty text.
    turnEventLoop();
    EXPECT_EQ(container.read(proxies), QString());
}

TEST(AppStateFamilies, IsUpdatingChangesOnlyWhenItsKeyEntersOrLeaves)
{
    ProviderContainer container;
    Heard watching(container, isUpdatingProvider(QStringLiteral("k")));
    auto &keys = container.notifier(updatingKeysProvider);

    // The token names this one start. The second start of "k" below gives another, and the key
    // counts as updating while either is held.
    const qint64 token = keys.start(QStringLiteral("k"));
    EXPECT_TRUE(container.read(isUpdatingProvider(QStringLiteral("k"))));
    keys.start(QStringLiteral("other"));
    keys.start(QStringLiteral("k"));
    // Three starts, one notice: "other" is a different key, and the second start of "k" leaves the
    // value true.
    EXPECT_EQ(watching.count(), 1);

    keys.stop(QStringLiteral("k"), token);
    EXPECT_TRUE(container.read(isUpdatingProvider(QStringLiteral("k")))) << "a newer token still holds the key";
    // Takes no token, so it ends the key whichever start still holds it.
    keys.stopKeys({QStringLiteral("k")});
    EXPECT_FALSE(container.read(isUpdatingProvider(QStringLiteral("k"))));
    EXPECT_EQ(watching.count(), 2);
}

} // namespace
