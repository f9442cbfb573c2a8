/*
 * Drives the proxies page and its settings sheet as real widgets in a test window and checks what
 * they show, store and ask of the action. Each test builds a PageScene, which fills a provider
 * container with one profile and three groups, puts a recording action in place of the real one,
 * and then hosts a widget. State flows through that container: a test sets a provider or clicks a
 * control, calls settle, and then reads the page, the providers or the recorded names. The settle
 * has to come before checks on rebuilt widgets, while stored values are sometimes read before it
 * on purpose. Expected pictures cover the looks in both brightnesses and several sizes.
 */
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/views/proxies/proxies_view.h"
#include "app/views/proxies/proxies_setting.h"
#include "app/views/proxies/proxies_tab_view.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/scaffold/actions_row.h"
#include "app/views/proxies/proxies_list_view.h"
#include "app/widgets/cards/setting.h"
#include "app/widgets/inputs/input.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scroll/scroll_position.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/providers/state/state_test_support.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace proxiespagetest {

using namespace statetest;

// The real group test of the page, with the batch of probes only recorded
// by the names it would probe.
class RecordingPageAction final : public ProxiesAction
{
public:
    explicit RecordingPageAction(cells::ProviderContainer &container)
        : ProxiesAction(container)
        , _cells(container)
    {
    }

    QCoro::Task<> delayTest(QList<Proxy> proxies, std::optional<QString>) override
    {
        // Names are appended in the order given and pile up over calls, so a test that finds the
        // list empty knows that no batch has come this far since the scene was built.
        for (const Proxy &proxy : proxies)
            tested.append(proxy.name);
        // Makes the body a coroutine, which is how it yields the Task it must return; it finishes
        // without waiting for anything.
        co_return;
    }

    // Into the profile list only: the test has no profile store.
    void updateCurrentGroupName(const QString &name) override
    {
        // Edits a copy of the list and sets it back through the notifier, so that listeners hear
        // of the change. Id 1 is the one profile the scene makes and selects.
        auto &profiles = _cells.notifier(profilesProvider);
        QList<Profile> list = _cells.read(profilesProvider);
        for (Profile &p : list)
            if (p.id == 1)
                p.currentGroupName = name;
        profiles.setValue(list);
    }

    // Names handed to delayTest, oldest first.
    QList<QString> tested;

private:
    cells::ProviderContainer &_cells;
};

// The order and names matter to the tests: Auto comes first and is the group the page tests by
// default, and "Tokyo" occurs in Auto and Games but not in Media, which the search test counts on.
QList<Group> someGroups()
{
    return {group("Auto", members({"Tokyo", "Osaka", "Seoul"})), group("Media", members({"London", "Paris"})),
            group("Games", members({"Tokyo fast", "Berlin"}))};
}

// One window with its own providers, built afresh for each test. Members are destroyed in reverse
// order, so the subscriptions end before the scene that owns their container.
struct PageScene
{
    explicit PageScene(QString area = QStringLiteral("proxies_page"))
        : scene(std::move(area), ScreenScene::Options{.overrides = overrides()})
    {
        settings = holdSettings(scene.container());
        // Must be the id of the profile put in by overrides(), or the picks and unfolded groups
        // the tests write to that profile would not belong to the current one.
        scene.container().notifier(currentProfileIdProvider).setValue(1);
        // The callbacks are empty on purpose. What counts is the held subscription, which keeps
        // the provider in use for the whole scene, even while no page is mounted.
        keep = scene.container().listen(proxiesActionProvider, [](const std::shared_ptr<ProxiesAction> &) {});
        keepTabs = scene.container().listen(proxiesTabStateProvider, [](const ProxiesTabState &) {});
        scene.container().notifier(groupsProvider).setValue(someGroups());
    }

    // Static because it runs while the scene member is still being constructed, before the other
    // members exist.
    static QList<cells::Override> overrides()
    {
        return {
            proxiesActionProvider.overrideWith([](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
                return std::make_shared<RecordingPageAction>(ref.container());
            }),
            profilesProvider.overrideWithValue(QList<Profile>{profile(1)}),
        };
    }

    // The unchecked cast holds only because overrides() makes the provider build a
    // RecordingPageAction; change the two together.
    RecordingPageAction &action()
    {
        return static_cast<RecordingPageAction &>(*scene.container().read(proxiesActionProvider));
    }

    // Shows the widget as a page route inside a navigator of the given size and hands the same
    // pointer back. Meant for one call per scene: a second would replace the stored navigator, and
    // the destructor deletes only the one stored last.
    template <class W>
    W *mount(W *widget, QSize size)
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(widget));
        scene.settle();
        return widget;
    }

    // Changes the stored style the way a choice elsewhere in the app would, without touching the
    // sheet. It starts from the current value, so fields the callback leaves alone keep what
    // earlier steps set, and it settles, so the page has followed by the time it returns.
    void style(const std::function<void(ProxiesStyleProps &)> &change)
    {
        ProxiesStyleProps props = scene.container().read(proxiesStyleSettingProvider);
        change(props);
        scene.container().notifier(proxiesStyleSettingProvider).setValue(props);
        scene.settle();
    }

    ~PageScene()
    {
        // The widgets go first, while the container and the subscriptions they use still exist.
        // The pointer is null when a test never mounted anything, and deleting null does nothing.
        delete navigator.data();
        scene.settle();
        // Runs work that the deletion left posted before the members are torn down.
        runPosted();
    }

    ScreenScene scene;
    cells::Subscription settings;
    cells::Subscription keep;
    cells::Subscription keepTabs;
    // A guarded pointer, so it turns null by itself if the navigator is destroyed before the
    // scene.
    QPointer<ui::Navigator> navigator;
};

// Presses the middle of the widget with the left button. A hidden widget fails the check instead
// of taking a click no user could make; the assertion leaves only this helper, so the calling test
// goes on.
void click(QWidget *widget)
{
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

TEST(ProxiesSettingSheet, ShowsTheStoredChoicesAndStoresOnlyChanges)
{
    PageScene s(QStringLiteral("proxies_setting"));
    s.mount(ProxiesSetting::sheetPage(&s.scene.window()), QSize(480, 900));
    ProxiesSetting *sheet = nullptr;
    // Looks through every widget of the window by C++ type, since the sheet page gives no direct
    // pointer to the sheet inside it. With several matches the last one would win.
    for (QWidget *widget : s.scene.window().findChildren<QWidget *>())
        if (auto *found = dynamic_cast<ProxiesSetting *>(widget))
            sheet = found;
    ASSERT_NE(sheet, nullptr);
    using S = ProxiesSettingSection;
    cells::ProviderContainer &container = s.scene.container();
    // Two counters, one for changes of the style and one for changes of the whole settings
    // document. The subscriptions must stay in named variables, because counting stops when they
    // are destroyed.
    int stored = 0;
    const auto counting = container.listen(proxiesStyleSettingProvider, [&stored](const ProxiesStyleProps &) { ++stored; });
    int documents = 0;
    const auto saving = container.listen(configProvider, [&documents](const Config &) { ++documents; });

    // Tab, Default, Standard, Compact; no icon style; the switch off.
    EXPECT_EQ(sheet->selectedIndex(S::style), 0);
    EXPECT_EQ(sheet->selectedIndex(S::sort), 0);
    EXPECT_EQ(sheet->selectedIndex(S::layout), 1);
    EXPECT_EQ(sheet->selectedIndex(S::size), 1);
    EXPECT_FALSE(sheet->isSectionShown(S::iconStyle));
    // The value is optional, so it is checked before it is dereferenced below.
    ASSERT_TRUE(sheet->filterItem()->value().has_value());
    EXPECT_FALSE(*sheet->filterItem()->value());
    EXPECT_TRUE(s.scene.expectLooksLike("tab"));

    // One click and what must hold after it.
    struct Step
    {
        const char *what;
        S section;
        int card;
        // Whether the click changes the stored style: true expects both counters to rise by
        // exactly 1, false by 0.
        bool stores;
        std::function<bool(const ProxiesStyleProps &)> holds;
        bool iconStyleShown;
    };
    // The rows build on each other and cannot be reordered freely. The second Delay click stores
    // nothing only because the row before it chose Delay, and the last row shows that Plain
    // survives when Tab hides its section.
    const Step steps[] = {
        {"the selected Tab stores nothing", S::style, 0, false,
         [](const ProxiesStyleProps &p) { return p == ProxiesStyleProps{}; }, false},
        {"List shows the icon style at once", S::style, 1, true,
         [](const ProxiesStyleProps &p) { return p.type == ProxiesType::list; }, true},
        {"Plain icons", S::iconStyle, 1, true,
         [](const ProxiesStyleProps &p) { return p.iconStyle == ProxiesIconStyle::plain; }, true},
        {"Delay order", S::sort, 1, true,
         [](const ProxiesStyleProps &p) { return p.sortType == ProxiesSortType::delay; }, true},
        {"the selected Delay stores nothing", S::sort, 1, false,
         [](const ProxiesStyleProps &p) { return p.sortType == ProxiesSortType::delay; }, true},
        {"Tight", S::layout, 2, true,
         [](const ProxiesStyleProps &p) { return p.layout == ProxiesLayout::tight; }, true},
        {"Minimal cards", S::size, 2, true,
         [](const ProxiesStyleProps &p) { return p.cardType == ProxyCardType::min; }, true},
        {"Tab hides the icon style again", S::style, 0, true,
         [](const ProxiesStyleProps &p) { return p.type == ProxiesType::tab && p.iconStyle == ProxiesIconStyle::plain; },
         false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Only the difference is compared, so a step does not depend on how many changes came
        // before it.
        const int storedBefore = stored;
        const int documentsBefore = documents;
        // Cards are numbered as selectedIndex numbers them, so the clicked index must also be the
        // selected one afterwards.
        click(sheet->cards(step.section)[step.card]->card());
        s.scene.settle();
        EXPECT_EQ(stored - storedBefore, step.stores ? 1 : 0);
        EXPECT_EQ(documents - documentsBefore, step.stores ? 1 : 0) << "the settings document";
        EXPECT_TRUE(step.holds(container.read(proxiesStyleSettingProvider)));
        EXPECT_EQ(sheet->selectedIndex(step.section), step.card);
        EXPECT_EQ(sheet->isSectionShown(S::iconStyle), step.iconStyleShown);
    }
    // The delay order makes the groups be read again.
    EXPECT_EQ(container.read(needUpdateGroupsProvider).sortType, ProxiesSortType::delay);

    // Delays of a finished test: Tokyo timed out, Seoul failed but is the
    // pick, and every proxy of Media timed out.
    const QString url = QStringLiteral("http://test.example/generate_204");
    // The settings and the delays below get the same url, so the results belong to the test url in
    // force.
    changeSection(container, appSettingProvider, [&url](AppSettingProps &a) { a.testUrl = url; });
    QList<Profile> profiles = container.read(profilesProvider);
    // Makes Seoul the pick of Auto, which is what saves it from the filter further down.
    profiles[0].selectedMap.insert(QStringLiteral("Auto"), QStringLiteral("Seoul"));
    container.notifier(profilesProvider).setValue(profiles);
    QList<Delay> delays;
    for (const auto &[name, value] : {std::pair{"Tokyo", -1}, {"Osaka", 40}, {"Seoul", 0}, {"London", -1},
                                      {"Paris", -1}})
        delays.append(Delay{.name = QString::fromUtf8(name), .url = url, .value = value});
    container.notifier(delayDataSourceProvider).setDelays(delays);
    container.notifier(sortNumProvider).add();
    s.scene.settle();
    // All members are still there, in source order, although Delay order remains chosen from the
    // steps above: Osaka with 40 does not move ahead of Tokyo.
    const QStringList all{"Auto: Tokyo Osaka Seoul", "Media: London Paris", "Games: Tokyo fast Berlin"};
    EXPECT_EQ(layout(container.read(visibleGroupsStateProvider).value), all);

    click(sheet->filterItem()->item()->toggleControl());
    s.scene.settle();
    EXPECT_TRUE(container.read(proxiesStyleSettingProvider).hideTimeoutProxies);
    EXPECT_TRUE(*sheet->filterItem()->value());
    // In Auto, Tokyo (-1) goes, Osaka (40) stays and Seoul (0) stays as the pick. Media has -1 for
    // both and would end up empty, so it keeps both. Games has no delays at all and is left whole.
    EXPECT_EQ(layout(container.read(visibleGroupsStateProvider).value),
              (QStringList{"Auto: Osaka Seoul", "Media: London Paris", "Games: Tokyo fast Berlin"}))
        << "the timed-out and failed go but the pick; a group of only timed-out keeps them all";

    // The pictures also carry what the steps left behind: Delay order, Tight, Minimal cards, Plain
    // icons and the filter switched on.
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::list; });
    EXPECT_TRUE(s.scene.expectLooksLike("list"));
    s.scene.setBrightness(colour::Brightness::dark);
    EXPECT_TRUE(s.scene.expectLooksLike("list-dark"));
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::tab; });
    EXPECT_TRUE(s.scene.expectLooksLike("tab-dark"));
}

// Starts in list mode, since a fresh scene would open in tab mode, and switches while the page is
// mounted.
TEST(ProxiesPage, SwapsBodyAndTabButtonsWithTheViewType)
{
    PageScene s;
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::list; });
    auto *page = makeScreen<ProxiesView>(&s.scene.window());
    s.mount(page, QSize(1000, 700));

    EXPECT_EQ(page->tabView(), nullptr);
    EXPECT_FALSE(page->frameContent().primaryAction.has_value());
    EXPECT_TRUE(page->frameContent().barActions.isEmpty());
    // Without a tab view the buttons' calls do nothing.
    page->delayTest();
    page->scrollToSelected();
    EXPECT_TRUE(s.action().tested.isEmpty());

    // Guarded pointer, so the test can see the old body being destroyed without touching freed
    // memory.
    QPointer<QWidget> listBody = page->body();
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::tab; });
    ASSERT_NE(page->tabView(), nullptr);
    EXPECT_EQ(page->body(), page->tabView());
    EXPECT_TRUE(page->frameContent().primaryAction.has_value());
    EXPECT_EQ(page->frameContent().barActions.size(), 1);
    // The old body need not be gone as soon as the new one is in place; posted work runs before
    // its end is checked.
    runPosted();
    EXPECT_TRUE(listBody.isNull()) << "the list body goes";
    EXPECT_TRUE(page->isVisible()) << "the page stays";

    page->delayTest();
    s.scene.settle();
    // Only the members of Auto, the shown group, in their order; Media and Games are not probed.
    EXPECT_EQ(s.action().tested, (QList<QString>{"Tokyo", "Osaka", "Seoul"}));
}

TEST(ProxiesPage, TheSettingsSheetSwitchesTheViewBehindIt)
{
    PageScene s;
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::list; });
    auto *page = makeScreen<ProxiesView>(&s.scene.window());
    s.mount(page, QSize(1000, 700));
    // Calls the Settings entry directly, without opening the menu that holds it.
    page->frameContent().menuItems[0].onPressed();
    s.scene.settle();
    // The scene's clock moves only when told to, so a second is let pass for the sheet to finish
    // opening before the picture is taken.
    s.scene.clock().advance(1s);
    s.scene.settle();
    ProxiesSetting *sheet = nullptr;
    for (QWidget *widget : s.scene.window().findChildren<QWidget *>())
        if (auto *found = dynamic_cast<ProxiesSetting *>(widget))
            sheet = found;
    ASSERT_NE(sheet, nullptr) << "the sheet opened";
    EXPECT_TRUE(sheet->isSectionShown(ProxiesSettingSection::iconStyle));
    EXPECT_TRUE(s.scene.expectLooksLike("settings-open-1000"));

    // Card 0 of the style section is Tab, so this click takes the page from list to tab while the
    // sheet lies over it.
    click(sheet->cards(ProxiesSettingSection::style)[0]->card());
    s.scene.settle();
    EXPECT_NE(page->tabView(), nullptr) << "the page behind switched";
    EXPECT_TRUE(page->frameContent().primaryAction.has_value());
    EXPECT_EQ(page->frameContent().barActions.size(), 1);
    EXPECT_FALSE(sheet->isSectionShown(ProxiesSettingSection::iconStyle));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
}

TEST(ProxiesPage, ProvidersEntryFollowsTheCoreAndOpensTheProvidersRoute)
{
    PageScene s;
    QList<QWidget *> opened;
    // Replaces the route to the providers with one that only notes the widget it is called with,
    // so no second page is built.
    ScopedRoutes routes([&opened](Routes &table) { table.providers = [&opened](QWidget *page) { opened.append(page); }; });
    auto *page = makeScreen<ProxiesView>(&s.scene.window());
    s.mount(page, QSize(1000, 700));
    // Reads the menu anew at each call, because the page's frame content changes with the
    // providers.
    auto labels = [page] {
        QList<QString> out;
        for (const CommonPopupMenuItem &item : page->frameContent().menuItems)
            out.append(item.label);
        return out;
    };
    EXPECT_EQ(labels(), QList<QString>{"Settings"});
    // One provider is enough to add the second entry, and emptying the list takes it away again.
    s.scene.container().notifier(providersProvider).setValue({ExternalProvider{.name = "sub"}});
    s.scene.settle();
    EXPECT_EQ(labels(), (QList<QString>{"Settings", "External resources"}));
    page->frameContent().menuItems[1].onPressed();
    // The page passes itself to the route, exactly once.
    EXPECT_EQ(opened, QList<QWidget *>{page});
    s.scene.container().notifier(providersProvider).setValue({});
    s.scene.settle();
    EXPECT_EQ(labels(), QList<QString>{"Settings"});
}

TEST(ProxiesPage, BusyWhileTheShownGroupIsTested)
{
    PageScene s;
    auto *page = makeScreen<ProxiesView>(&s.scene.window());
    s.mount(page, QSize(1000, 700));
    ASSERT_TRUE(page->frameContent().primaryAction.has_value());
    EXPECT_FALSE(page->frameContent().primaryAction->isLoading);

    // A test of the group already runs: the page shows it busy, and a press
    // goes to the action, which starts nothing for a group under test.
    cells::ProviderContainer &container = s.scene.container();
    // Marks Auto, the group shown first, as under test. The assertion makes sure the mark was
    // accepted and not already there.
    ASSERT_TRUE(container.notifier(delayTestingGroupsProvider).start(QStringLiteral("Auto")));
    s.scene.settle();
    EXPECT_TRUE(page->frameContent().primaryAction->isLoading);
    page->frameContent().primaryAction->onPressed();
    s.scene.settle();
    // The recording delayTest would have noted the names, so an empty list means the running test
    // stopped the press before the batch was probed.
    EXPECT_TRUE(s.action().tested.isEmpty()) << "nothing new starts";
    EXPECT_TRUE(page->frameContent().primaryAction->isLoading);
    // Clearing the set stands for the end of the test and must release the button.
    container.notifier(delayTestingGroupsProvider).setValue({});
    s.scene.settle();
    EXPECT_FALSE(page->frameContent().primaryAction->isLoading);
}

TEST(ProxiesPage, SearchNarrowsTheGroupsAndClearingRestoresThem)
{
    // The groups each layout shows.
    const auto shown = [](ProxiesView *page) {
        // Exactly one of the two views is expected to exist, so the tab view decides where to
        // look. Both returns must have the same type for the lambda's return type to be deduced,
        // hence the explicit list below.
        if (page->tabView())
            return page->tabView()->content().tabNames;
        return QList<QString>(groupNames(page->listView()->content().groups));
    };
    for (const ProxiesType type : {ProxiesType::tab, ProxiesType::list}) {
        SCOPED_TRACE(enumName(type).toStdString());
        // A new scene for each layout, so no query or style carries over from the previous pass.
        PageScene s;
        s.style([type](ProxiesStyleProps &p) { p.type = type; });
        auto *page = makeScreen<ProxiesView>(&s.scene.window());
        s.mount(page, QSize(1000, 700));
        cells::ProviderContainer &container = s.scene.container();
        ASSERT_EQ(page->tabView() != nullptr, type == ProxiesType::tab);
        EXPECT_EQ(shown(page), (QList<QString>{"Auto", "Media", "Games"}));

        page->frame()->handleToSearch();
        s.scene.settle();
        QLineEdit *field = page->frame()->titleSearchField();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, QStringLiteral("tokyo"));
        // Read before settling: typing stores the query at once, and only the shown groups are
        // given time to follow.
        EXPECT_EQ(container.read(queryProvider(QueryTag::proxies)), QStringLiteral("tokyo"));
        s.scene.settle();
        // Auto matches through Tokyo and Games through Tokyo fast, so letter case is ignored;
        // neither London nor Paris matches, so Media drops out.
        EXPECT_EQ(shown(page), (QList<QString>{"Auto", "Games"}));

        // Leaving the search must itself empty the query, or the groups would stay narrowed with
        // no field left to clear.
        page->frame()->handleExitSearching();
        EXPECT_EQ(container.read(queryProvider(QueryTag::proxies)), QString());
        s.scene.settle();
        EXPECT_EQ(shown(page), (QList<QString>{"Auto", "Media", "Games"}));
    }
}

TEST(ProxiesPage, LooksInListModeAndWithItsMenuOpen)
{
    PageScene s;
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::list; });
    QList<Profile> profiles = s.scene.container().read(profilesProvider);
    // Auto and Media are unfolded and Games stays folded, so the pictures show both states. This
    // is set before the page is built.
    profiles[0].unfoldSet = OrderedSet<QString>{QStringLiteral("Auto"), QStringLiteral("Media")};
    s.scene.container().notifier(profilesProvider).setValue(profiles);
    auto *page = makeScreen<ProxiesView>(&s.scene.window());
    s.mount(page, QSize(480, 800));
    ASSERT_NE(page->listView(), nullptr);
    EXPECT_TRUE(s.scene.expectLooksLike("list-480"));
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.resize(QSize(1100, 700));
    EXPECT_TRUE(s.scene.expectLooksLike("list-1100-dark"));
    // Scrolled: the header pinned below the bar over the cards under it.
    s.scene.setBrightness(colour::Brightness::light);
    // A low window leaves the list taller than its view, so there is room to scroll.
    s.scene.resize(QSize(480, 300));
    ProxiesListView *list = page->listView();
    // Goes 40 beyond the start of Media, so that its own header has passed the top edge and part
    // of its cards lies beneath it.
    list->controller()->position()->jumpTo(list->groupOffsets().offsetOf(QStringLiteral("Media")) + 40);
    s.scene.settle();
    EXPECT_TRUE(s.scene.expectLooksLike("list-scrolled-480"));

    // The tab layout with the providers' entry in its open menu.
    s.scene.container().notifier(providersProvider).setValue({ExternalProvider{.name = "sub"}});
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::tab; });
    // The same page serves both passes, so each pass must leave the menu closed for the next one
    // to open.
    for (const auto &[size, brightness, name] :
         {std::tuple{QSize(1100, 700), colour::Brightness::dark, "menu-1100-dark"},
          std::tuple{QSize(480, 800), colour::Brightness::light, "menu-480"}}) {
        SCOPED_TRACE(name);
        s.scene.setBrightness(brightness);
        s.scene.resize(size);
        CommonPopupBox *more = page->frame()->actionsRow()->more();
        ASSERT_NE(more, nullptr);
        more->open();
        s.scene.settle();
        EXPECT_TRUE(s.scene.expectLooksLike(name));
        // Escape goes to the focused widget, where a user's key press would land, or to the window
        // when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s.scene.window(), Qt::Key_Escape);
        s.scene.settle();
    }
}

TEST(ProxiesPage, OpensThroughTheRouteTableAndTearsDownWhileWatching)
{
    PageScene s;
    ScopedRoutes routes(
        [](Routes &table) { table.pages[PageLabel::proxies] = [](QWidget *parent) { return makeScreen<ProxiesView>(parent); }; });
    // Built straight from the route table with the window as parent. No navigator is mounted here,
    // so the test has to delete the page itself.
    QWidget *built = routes::page(PageLabel::proxies, &s.scene.window());
    auto *page = dynamic_cast<ProxiesView *>(built);
    ASSERT_NE(page, nullptr);
    // Destroyed while both bodies' cells are live and a search is stored.
    page->onSearch(QStringLiteral("tokyo"));
    s.style([](ProxiesStyleProps &p) { p.type = ProxiesType::list; });
    ASSERT_NE(page->listView(), nullptr);
    delete built;
    // Changes the groups after the page is gone. A subscription that outlived the page would now
    // call into a destroyed object; getting through the settle is the whole check.
    s.scene.container().notifier(groupsProvider).setValue({});
    s.scene.settle();
}

// One live page is resized and recoloured throughout, so the pictures also cover the change from
// wide to narrow and back.
TEST(ProxiesPage, LooksInTabModeNarrowAndWide)
{
    PageScene s;
    auto *page = makeScreen<ProxiesView>(&s.scene.window());
    s.mount(page, QSize(1000, 700));
    EXPECT_TRUE(s.scene.expectLooksLike("tab-1000"));
    s.scene.resize(QSize(480, 800));
    EXPECT_TRUE(s.scene.expectLooksLike("tab-480"));
    s.scene.setBrightness(colour::Brightness::dark);
    EXPECT_TRUE(s.scene.expectLooksLike("tab-480-dark"));
    s.scene.resize(QSize(1000, 700));
    EXPECT_TRUE(s.scene.expectLooksLike("tab-1000-dark"));
    // No groups left by the search: the no-results state.
    page->onSearch(QStringLiteral("nothing like it"));
    EXPECT_TRUE(s.scene.expectLooksLike("no-results-1000-dark"));
    // No groups at all: the empty page.
    page->onSearch(QString());
    s.scene.container().notifier(groupsProvider).setValue({});
    s.scene.setBrightness(colour::Brightness::light);
    s.scene.resize(QSize(480, 800));
    EXPECT_TRUE(s.scene.expectLooksLike("empty-480"));
}

} // namespace proxiespagetest
