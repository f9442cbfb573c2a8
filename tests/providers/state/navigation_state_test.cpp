/*
 * Checks how the page table, the settings, the view's width and the groups together decide which
 * pages are offered, which page shows and what the more-menu lists. NavigationFixture puts fakes
 * for the table and the simple-mode flag into a container; a test then writes to source cells such
 * as the view size and reads the derived ones. The full table is narrowed by width, and the shown
 * page and its index come from that narrower list. The last tests cover the dashboard's cards and
 * the overlay's top offset.
 */
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"

#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using cells::ProviderContainer;
using M = NavigationItemMode;
using L = PageLabel;

// The application's table: two pages in simple mode, nine otherwise, the
// proxies and logs pages offered only when their flags are on.
class FakePageTable final : public PageTable
{
public:
    // Simple mode returns early and ignores both flags. In the full table a page switched off
    // keeps its row with an empty list of modes, so it is still in the table but fits no width.
    QList<NavigationItem> getItems(bool hasProxies, bool openLogs, bool simpleMode) const override
    {
        const auto item = [](PageLabel label, QList<M> modes) {
            return NavigationItem{.label = label, .modes = std::move(modes)};
        };
        if (simpleMode)
            return {item(L::dashboard, {M::mobile, M::desktop}), item(L::tools, {M::desktop, M::mobile})};
        return {
            item(L::dashboard, {M::mobile, M::desktop}),
            item(L::proxies, hasProxies ? QList<M>{M::mobile, M::desktop} : QList<M>{}),
            item(L::profiles, {M::mobile, M::desktop}),
            item(L::requests, {M::moreFull}),
            item(L::connections, {M::desktop, M::moreFull}),
            item(L::dns, {M::moreFull}),
            item(L::resources, {M::more}),
            item(L::logs, openLogs ? QList<M>{M::desktop, M::more} : QList<M>{}),
            item(L::tools, {M::desktop, M::mobile}),
        };
    }
};

class FakeSimpleMode final : public SimpleModeFlag
{
public:
    explicit FakeSimpleMode(bool on)
        : on(on)
    {
    }
    [[nodiscard]] bool isOn() const override { return on; }

    // Public so that a test can flip it after the container is built. No cell is told of the
    // change.
    bool on;
};

QList<PageLabel> labelsOf(const QList<NavigationItem> &items)
{
    QList<PageLabel> labels;
    for (const NavigationItem &item : items)
        labels.append(item.label);
    return labels;
}

// A container with the fake table, simple mode off, and the given profile
// flag, at `width`.
struct NavigationFixture
{
    // The proxies page depends on the profile list until initProvider is set, so hasProfiles alone
    // is enough to have it offered. The default width of 1000 gives the desktop set.
    explicit NavigationFixture(bool hasProfiles = false, double width = 1000)
        : container({navigationTableProvider.overrideWithValue(table),
                     simpleModeFlagProvider.overrideWithValue(simpleMode),
                     profilesProvider.overrideWithValue(hasProfiles ? QList<Profile>{Profile{.id = 1}}
                                                                    : QList<Profile>{})})
    {
        setWidth(width);
    }

    void setWidth(double width) { container.notifier(viewSizeProvider).setValue(ViewSize{.width = width, .height = 700}); }
    void setOpenLogs(bool on)
    {
        container.notifier(appSettingProvider).update([on](AppSettingProps p) {
            p.openLogs = on;
            return p;
        });
    }
    QList<PageLabel> all() { return labelsOf(container.read(navigationItemsStateProvider).value); }
    QList<PageLabel> current() { return labelsOf(container.read(currentNavigationItemsStateProvider).value); }

    // The table and the flag stand before the container because members are built in the order of
    // their declaration, and the container's initialiser reads both. Placed after it, they would
    // be read before they exist.
    std::shared_ptr<FakePageTable> table = std::make_shared<FakePageTable>();
    std::shared_ptr<FakeSimpleMode> simpleMode = std::make_shared<FakeSimpleMode>(false);
    ProviderContainer container;
};

// Despite the name, a hidden value of true or nullopt gives a group that rule mode leaves out.
Group visibleGroup(const QString &name, std::optional<bool> hidden = false)
{
    return Group{.hidden = hidden, .name = name};
}

TEST(NavigationItems, WithoutAPageTableNothingIsOfferedAndTheCurrentPageShows)
{
    ProviderContainer container;
    container.notifier(currentPageLabelProvider).setValue(L::requests);
    container.notifier(viewSizeProvider).setValue(ViewSize{.width = 1000, .height = 700});
    EXPECT_TRUE(container.read(navigationItemsStateProvider).value.isEmpty());
    EXPECT_EQ(container.read(shownPageLabelProvider), L::requests);
    const NavigationState state = container.read(navigationStateProvider);
    EXPECT_EQ(state.pageLabel, L::requests);
    // With no items the index is still 0, so it does not prove that an item exists at that place.
    EXPECT_EQ(state.currentIndex, 0);
    EXPECT_TRUE(container.read(moreToolsSelectorStateProvider).navigationItems.isEmpty());
}

TEST(NavigationItems, ProxiesPageFollowsProfilesBeforeInitAndGroupsAfter)
{
    struct Case
    {
        const char *name;
        bool init;
        bool hasProfiles;
        QList<Group> groups;
        bool offered;
    };
    // The cases show that one source counts at a time: a profile counts before init and is ignored
    // after it, and groups the other way round.
    const Case cases[] = {
        {"nothing yet", false, false, {}, false},
        {"groups count only once initialised", false, false, {visibleGroup("Proxy")}, false},
        {"a profile before init", false, true, {}, true},
        {"profiles count only before init", true, true, {}, false},
        {"groups after init", true, false, {visibleGroup("Proxy")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NavigationFixture f(c.hasProfiles);
        f.container.notifier(initProvider).setValue(c.init);
        f.container.notifier(groupsProvider).setValue(c.groups);
        EXPECT_EQ(f.all().contains(L::proxies), true) << "the table lists every page";
        EXPECT_EQ(f.current().contains(L::proxies), c.offered);
    }

    // The cases above set everything before the first read. Here the page is read first, so the
    // value already computed has to change when init and the groups arrive.
    NavigationFixture f;
    EXPECT_FALSE(f.current().contains(L::proxies));
    f.container.notifier(initProvider).setValue(true);
    f.container.notifier(groupsProvider).setValue({visibleGroup("Proxy")});
    EXPECT_TRUE(f.current().contains(L::proxies)) << "groups arriving after init offer the page";
    f.setWidth(500);
    EXPECT_TRUE(f.current().contains(L::proxies)) << "in the mobile set too";
}

TEST(NavigationItems, CurrentGroupsAreThoseTheOutboundModeShows)
{
    struct Case
    {
        const char *name;
        Mode mode;
        QList<Group> groups;
        bool any;
    };
    const Case cases[] = {
        {"direct shows none", Mode::direct, {visibleGroup("A")}, false},
        {"rule: a visible group", Mode::rule, {visibleGroup("GLOBAL", true), visibleGroup("A")}, true},
        {"rule: hidden only", Mode::rule, {visibleGroup("GLOBAL", true)}, false},
        {"rule: no hidden flag counts as hidden", Mode::rule, {visibleGroup("A", std::nullopt)}, false},
        {"global shows hidden ones", Mode::global, {visibleGroup("GLOBAL", true)}, true},
        {"global without groups", Mode::global, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProviderContainer container;
        container.notifier(patchClashConfigProvider).update([&c](PatchClashConfig p) {
            p.mode = c.mode;
            return p;
        });
        container.notifier(groupsProvider).setValue(c.groups);
        EXPECT_EQ(container.read(hasCurrentGroupsProvider), c.any);
    }
}

TEST(NavigationItems, TheFlagsReachThePageTable)
{
    NavigationFixture f(true);
    EXPECT_FALSE(f.all().isEmpty());
    EXPECT_FALSE(f.current().contains(L::logs));
    f.setOpenLogs(true);
    EXPECT_TRUE(f.current().contains(L::logs));

    // The flag has to flip after the last watched change. The table is already computed, so it
    // keeps nine pages until invalidate() makes it compute anew; a change of openLogs at this
    // point would also rebuild it and pick up the flag.
    f.simpleMode->on = true;
    EXPECT_EQ(f.all().size(), 9) << "the flag is read, not watched";
    f.container.invalidate(navigationItemsStateProvider);
    EXPECT_EQ(f.all(), (QList<PageLabel>{L::dashboard, L::tools}));

    ProviderContainer withoutFlag({navigationTableProvider.overrideWithValue(f.table)});
    EXPECT_EQ(labelsOf(withoutFlag.read(navigationItemsStateProvider).value), (QList<PageLabel>{L::dashboard, L::tools}))
        << "simple mode is on by default";
}

TEST(CurrentNavigationItems, WidthChoosesTheMobileOrDesktopSet)
{
    const QList<PageLabel> mobile{L::dashboard, L::proxies, L::profiles, L::tools};
    const QList<PageLabel> desktop{L::dashboard, L::proxies, L::profiles, L::connections, L::tools};
    struct Case
    {
        double width;
        QList<PageLabel> labels;
    };
    // The limit of 600 belongs to the mobile side. Every comparison with NaN is false, so NaN gets
    // the desktop set as long as the choice asks whether the width is at most 600; asking whether
    // it is above 600 would turn that result round.
    const Case cases[] = {
        {320, mobile},
        {600, mobile},
        {601, desktop},
        {1400, desktop},
        {std::numeric_limits<double>::quiet_NaN(), desktop},
    };
    NavigationFixture f(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        f.setWidth(c.width);
        EXPECT_EQ(f.current(), c.labels);
    }
}

TEST(ShownPage, APageNotOfferedAtThisWidthGivesWayToTheFirstOffered)
{
    struct Case
    {
        PageLabel current;
        double width;
        PageLabel shown;
        qint64 index;
    };
    // The index counts within the set for the width. At 1000 connections is fourth, so 3; at 500
    // it is not in the set and the dashboard takes over with 0, while tools is fourth there, so 3
    // again.
    const Case cases[] = {
        {L::requests, 1000, L::dashboard, 0}, // only in the full more-menu
        {L::connections, 1000, L::connections, 3},
        {L::connections, 500, L::dashboard, 0},
        {L::tools, 500, L::tools, 3},
    };
    NavigationFixture f(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.current) << " at " << c.width);
        f.setWidth(c.width);
        f.container.notifier(currentPageLabelProvider).setValue(c.current);
        EXPECT_EQ(f.container.read(shownPageLabelProvider), c.shown);
        const NavigationState state = f.container.read(navigationStateProvider);
        EXPECT_EQ(state.pageLabel, c.shown);
        EXPECT_EQ(state.currentIndex, c.index);
        EXPECT_EQ(state.navigationItems, f.container.read(currentNavigationItemsStateProvider).value);
        EXPECT_EQ(state.viewMode, c.width > 600 ? ViewMode::desktop : ViewMode::mobile);
    }
    f.container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.locale = QStringLiteral("ja");
        return p;
    });
    EXPECT_EQ(f.container.read(navigationStateProvider).locale, QStringLiteral("ja"));
}

TEST(ShownPage, LabelOfAListOfItems)
{
    const QList<NavigationItem> items{NavigationItem{.label = L::profiles}, NavigationItem{.label = L::tools}};
    // Three answers in turn: with no items the label comes back as it is, a listed label is kept,
    // and an unlisted one gives way to the first item, here profiles.
    EXPECT_EQ(shownPageLabelOf(L::logs, {}), L::logs);
    EXPECT_EQ(shownPageLabelOf(L::tools, items), L::tools);
    EXPECT_EQ(shownPageLabelOf(L::logs, items), L::profiles);
}

TEST(MoreTools, ListsTheFurtherToolsAndChangesOnlyWithThem)
{
    NavigationFixture f(true, 500);
    EXPECT_EQ(labelsOf(f.container.read(moreToolsSelectorStateProvider).navigationItems),
              (QList<PageLabel>{L::requests, L::connections, L::dns, L::resources}));
    Heard heard(f.container, moreToolsSelectorStateProvider);

    // Logs now has the modes desktop and more. At 500 that puts it in the list; at 1000 its
    // desktop place takes it out again, together with connections, which makes the second change.
    f.setOpenLogs(true);
    EXPECT_EQ(heard.count(), 1) << "logs join the mobile list";
    f.setWidth(1000);
    EXPECT_EQ(labelsOf(f.container.read(moreToolsSelectorStateProvider).navigationItems),
              (QList<PageLabel>{L::requests, L::dns, L::resources}))
        << "pages with a desktop place stay out at desktop width";
    EXPECT_EQ(heard.count(), 2);
    f.setOpenLogs(false);
    // With init set and no groups, the proxies page loses its modes. It was not a further tool
    // before, nor was logs at this width, so both changes of the table leave this list equal.
    f.container.notifier(initProvider).setValue(true);
    EXPECT_EQ(heard.count(), 2) << "the table changed, the further tools did not";
}

TEST(Dashboard, CardsAreTheSettingsListAndIgnoreOtherSettings)
{
    ProviderContainer container;
    const QList<DashboardWidget> cards{DashboardWidget::memoryInfo, DashboardWidget::networkSpeed};
    container.notifier(appSettingProvider).update([&cards](AppSettingProps p) {
        p.dashboardWidgets = cards;
        return p;
    });
    EXPECT_EQ(container.read(dashboardStateProvider).dashboardWidgets, cards);
    Heard heard(container, dashboardStateProvider);
    // Toggling, rather than setting a fixed value, makes sure the settings do change whatever the
    // default is; otherwise a count of 0 would prove nothing.
    container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.openLogs = !p.openLogs;
        return p;
    });
    EXPECT_EQ(heard.count(), 0);
}

TEST(OverlayTopOffset, HeaderStripOnlyInTheMobileViewAboveVersionTen)
{
    struct Case
    {
        double width;
        qint64 version;
        double offset;
    };
    // Both conditions are needed: at width 500 on version 11 the offset is 64 + 28 = 92, while
    // version 10 or the desktop width leaves it at 64.
    const Case cases[] = {{500, 11, 92}, {500, 10, 64}, {1000, 11, 64}, {1000, 10, 64}};
    ProviderContainer container;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " on " << c.version);
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = c.width, .height = 700});
        container.notifier(versionProvider).setValue(c.version);
        EXPECT_EQ(container.read(overlayTopOffsetProvider), c.offset);
    }
}

} // namespace
