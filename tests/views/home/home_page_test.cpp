#include "app/l10n/l10n.h"
#include "app/views/home/home_back_scope.h"
#include "app/views/home/home_bottom_bar.h"
#include "app/views/home/home_content.h"
#include "app/views/home/home_page.h"
#include "app/views/home/home_page_view.h"
#include "app/shell/navigation/pages_navigation.h"
#include "tests/support/scoped_routes.h"
#include "app/actions/system_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/boxes/animated_visibility.h"
#include "app/widgets/navigation/navigation_dock.h"
#include "app/widgets/navigation/navigation_sidebar.h"
#include "app/widgets/navigation/sidebar_pane.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/modal_route.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QScrollArea>
#include <QTest>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace homepagetest {

using namespace std::chrono_literals;
using L = PageLabel;

class RecordingSystemAction final : public SystemAction
{
public:
    RecordingSystemAction(cells::ProviderContainer &container, std::shared_ptr<int> closes)
        : SystemAction(container)
        , _closes(std::move(closes))
    {
    }
    QCoro::Task<> handleClose(bool) override
    {
        ++*_closes;
        co_return;
    }

private:
    std::shared_ptr<int> _closes;
};

// Factories of the test's own for two labels: a tall scrolled proxies page
// and a counted dashboard; removed again at the end.
struct TestPages
{
    explicit TestPages(bool install)
    {
        if (!install)
            return;
        _routes.emplace([this](Routes &table) { addPages(table); });
    }
    void addPages(Routes &table)
    {
        table.pages[L::proxies] = [](QWidget *parent) {
            auto *area = new QScrollArea(parent);
            auto *body = new QWidget;
            body->setMinimumHeight(3000);
            area->setWidget(body);
            area->setObjectName(QStringLiteral("proxies-scroll"));
            return area;
        };
        table.pages[L::dashboard] = [this](QWidget *parent) {
            ++dashboards;
            return new kittest::Surface(parent);
        };
    }
    int dashboards = 0;
    std::optional<ScopedRoutes> _routes;
};

struct HomeFixture
{
    explicit HomeFixture(int width, bool hasProfile = true, bool floating = true, bool testPages = true)
        : pages(testPages)
        , scene("home", {.overrides = overrides(hasProfile)})
    {
        build(width, floating, &scene.window());
    }

    // As the application builds it: the page is shown as the navigator's
    // first route before the navigator is in a window with a look, so the
    // page is polished with the look published last.
    struct BeforeTheWindowsLook
    {
    };
    HomeFixture(int width, BeforeTheWindowsLook)
        : pages(true)
        , scene("home", {.overrides = overrides(true)})
    {
        build(width, true, nullptr);
    }

    void build(int width, bool floating, QWidget *window)
    {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        setSettings(floating);
        setWidth(width);
        navigator = new ui::Navigator(window);
        if (!window)
            cells::provideContainer(navigator, scene.container());
        home = makeScreen<HomePage>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(home));
        scene.mount(navigator, QSize(width, 700));
        scene.settle();
    }

    QList<cells::Override> overrides(bool hasProfile)
    {
        QList<cells::Override> list = navigationOverrides();
        list.append(profilesProvider.overrideWithValue(hasProfile ? QList<Profile>{Profile{.id = 1}}
                                                                  : QList<Profile>{}));
        list.append(systemActionProvider.overrideWith([closes = closes](cells::Ref &ref) -> std::shared_ptr<SystemAction> {
            return std::make_shared<RecordingSystemAction>(ref.container(), closes);
        }));
        return list;
    }
    void setSettings(bool floating, TabAnimation animation = TabAnimation::slide, bool expanded = true)
    {
        scene.container().notifier(appSettingProvider).update([=](AppSettingProps p) {
            p.floatingNavigationBar = floating;
            p.tabAnimation = animation;
            p.sidebarExpanded = expanded;
            return p;
        });
    }
    void setWidth(int width)
    {
        scene.container().notifier(viewSizeProvider).setValue(ViewSize{.width = double(width), .height = 700});
        if (home)
            scene.resize(QSize(width, 700));
    }
    // As a window resize reaches the page: the window first, the view-size
    // cell after it.
    void resizeWindow(int width)
    {
        scene.resize(QSize(width, 700));
        scene.container().notifier(viewSizeProvider).setValue(ViewSize{.width = double(width), .height = 700});
    }
    void go(L label) { scene.container().notifier(currentPageLabelProvider).setValue(label); }

    TestPages pages;
    std::shared_ptr<int> closes = std::make_shared<int>(0);
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    HomePage *home = nullptr;
};

TEST(HomeContent, DestinationsAndTheDocksStartButton)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    HomeContent content{.empty = false, .viewMode = ViewMode::mobile, .hasProfile = true};
    content.items = navigation()->getItems(true, true, false);
    const auto destinations = homecontent::sidebarDestinationsOf(content.items);
    ASSERT_EQ(destinations.size(), 9);
    EXPECT_EQ(destinations[4].label, "Live connections");
    struct Case
    {
        const char *name;
        ViewMode mode;
        bool floating;
        bool profile;
        L shown;
        bool start;
    };
    const Case cases[] = {
        {"dock on the dashboard", ViewMode::mobile, true, true, L::dashboard, true},
        {"another page", ViewMode::mobile, true, true, L::tools, false},
        {"no profile", ViewMode::mobile, true, false, L::dashboard, false},
        {"bottom bar", ViewMode::mobile, false, true, L::dashboard, false},
        {"wide", ViewMode::laptop, true, true, L::dashboard, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        content.viewMode = c.mode;
        content.floatingBar = c.floating;
        content.hasProfile = c.profile;
        content.shown = c.shown;
        EXPECT_EQ(homecontent::dockShowsStartButton(content), c.start);
    }
    content.viewMode = ViewMode::laptop;
    content.sidebarExpanded = true;
    EXPECT_FALSE(homecontent::sidebarExpanded(content));
    content.viewMode = ViewMode::desktop;
    EXPECT_TRUE(homecontent::sidebarExpanded(content));
    content.version = 11;
    EXPECT_EQ(homecontent::windowClearance(content), QSizeF(78, 32));
    content.version = 10;
    EXPECT_EQ(homecontent::windowClearance(content), QSizeF(0, 0));
}

TEST(HomePage, ALabelNotOfferedShowsTheFirstPageAndWideChangesNeverMove)
{
    HomeFixture fixture(1300);
    fixture.setSettings(true, TabAnimation::fade);
    fixture.go(L::requests); // only in More
    fixture.scene.settle();
    EXPECT_EQ(fixture.home->strip()->currentIndex(), 0);
    EXPECT_EQ(fixture.home->sidebar()->content().selectedIndex, 0);
    EXPECT_TRUE(fixture.home->sidebarVisibility()->visibility());
    EXPECT_FALSE(fixture.home->dock()->isVisible());

    ui::MotionScope motion(false);
    fixture.go(L::tools);
    EXPECT_FALSE(fixture.home->strip()->isMoving());
    // The last item of the sidebar (the logs page is off by default).
    const int tools = int(fixture.home->content().items.size()) - 1;
    EXPECT_EQ(fixture.home->content().items[tools].label, L::tools);
    EXPECT_EQ(fixture.home->strip()->currentIndex(), tools);
    EXPECT_EQ(fixture.home->sidebar()->content().selectedIndex, tools);
}

TEST(HomePage, NarrowJumpsCrossOnePageAndTheSecondRequestWins)
{
    for (const TabAnimation animation : {TabAnimation::slide, TabAnimation::fade}) {
        const bool fade = animation == TabAnimation::fade;
        SCOPED_TRACE(fade ? "fade" : "slide");
        HomeFixture fixture(400);
        fixture.setSettings(true, animation);
        fixture.scene.settle();
        ui::MotionScope motion(false);
        const std::chrono::milliseconds run = fade ? HomePageView::kFadeDuration : HomePageView::kSlideDuration;
        const QString prefix = fade ? QStringLiteral("narrow-fade-") : QStringLiteral("narrow-slide-");
        fixture.go(L::tools); // the fourth page of the dock
        HomePageView *strip = fixture.home->strip();
        ASSERT_TRUE(strip->isMoving());
        ASSERT_TRUE(strip->motion().pageOrder());
        EXPECT_EQ(strip->motion().itemAt(2), 0);
        kittest::expectFrameLooksLike(fixture.scene, prefix + "0");
        fixture.scene.clock().advance(run / 2);
        EXPECT_GT(strip->motion().position(), 2);
        EXPECT_LT(strip->motion().position(), 3);
        kittest::expectFrameLooksLike(fixture.scene, prefix + "50");
        fixture.scene.clock().advance(run);
        fixture.scene.settle();
        kittest::expectFrameLooksLike(fixture.scene, prefix + "100");
        EXPECT_FALSE(strip->isMoving());
        EXPECT_FALSE(strip->motion().pageOrder());
        EXPECT_EQ(strip->currentIndex(), 3);

        // A second request during the run wins; the first run's restore
        // does not undo it.
        fixture.go(L::dashboard);
        fixture.scene.clock().advance(run / 3);
        fixture.go(L::profiles);
        fixture.scene.clock().advance(run * 2);
        fixture.scene.settle();
        EXPECT_EQ(strip->currentIndex(), 2);
        EXPECT_FALSE(strip->motion().pageOrder());
        EXPECT_EQ(strip->motion().position(), 2);
    }
}

TEST(HomePage, WideningShowsTheSidebarAndGivesEachPageItsOwnNavigator)
{
    HomeFixture fixture(400);
    QWidget *narrow = fixture.home->viewOf(L::dashboard);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(ui::Navigator::of(narrow), fixture.navigator);
    EXPECT_TRUE(ui::DockedPageScope::of(narrow));
    EXPECT_TRUE(fixture.home->dock()->isVisible());
    EXPECT_FALSE(fixture.home->sidebarVisibility()->visibility());

    fixture.setWidth(1300);
    fixture.scene.settle();
    EXPECT_TRUE(fixture.home->sidebarVisibility()->visibility());
    EXPECT_FALSE(fixture.home->dock()->isVisible());
    QWidget *wide = fixture.home->viewOf(L::dashboard);
    ASSERT_TRUE(wide);
    ui::Navigator *own = ui::Navigator::of(wide);
    ASSERT_NE(own, fixture.navigator);
    EXPECT_EQ(own->objectName(), "dashboard_navigator");
    EXPECT_FALSE(ui::DockedPageScope::of(wide));

    // A push from the page opens beside the sidebar; Back closes only it.
    own->pushRoute(std::make_unique<ui::PageRoute>(new QWidget));
    fixture.scene.settle();
    EXPECT_TRUE(own->canPop());
    EXPECT_FALSE(fixture.navigator->canPop());
    fixture.navigator->maybePop();
    fixture.scene.settle();
    EXPECT_FALSE(own->canPop());
    EXPECT_EQ(*fixture.closes, 0);
    // With none open it runs the close action, and the home route stays.
    fixture.navigator->maybePop();
    fixture.scene.settle();
    EXPECT_EQ(*fixture.closes, 1);
    EXPECT_EQ(fixture.navigator->routes().size(), 1u);
}

// A modal route over the window, as a dialog is.
class DialogRoute final : public ui::ModalRoute
{
public:
    DialogRoute()
        : ModalRoute(QColor(0, 0, 0, 80), {QStringLiteral("Dismiss"), QStringLiteral("Scrim"), QStringLiteral("Dialog")})
    {
    }

protected:
    QWidget *buildContent() override { return new QWidget; }
};

// A page pushed from the page on screen, with a part that reads the safe
// area where it lies; what it is popped with arrives once.
struct OpenedPage
{
    explicit OpenedPage(ui::Navigator &on)
        : page(new QWidget)
        , part(new SafeAreaReader(page))
    {
        route = on.pushRoute(std::make_unique<ui::PageRoute>(page));
        await(route->popped(), result, completions);
    }

    class SafeAreaReader final : public ui::View
    {
    public:
        explicit SafeAreaReader(QWidget *parent)
            : View(parent)
        {
            onScope<ui::SafeAreaScope>([this](const QMarginsF &insets) { read = insets; }, QMarginsF());
        }
        QMarginsF read;
    };

    static QCoro::Task<> await(ui::Route::Popped popped, std::shared_ptr<std::optional<int>> into,
                               std::shared_ptr<int> count)
    {
        const std::any value = co_await popped;
        ++*count;
        if (const int *number = std::any_cast<int>(&value))
            *into = *number;
    }

    QPointer<QWidget> page;
    QPointer<SafeAreaReader> part;
    QPointer<ui::Route> route;
    std::shared_ptr<std::optional<int>> result = std::make_shared<std::optional<int>>();
    std::shared_ptr<int> completions = std::make_shared<int>(0);
};

// A page opened from the page on screen stays open (the same widgets) while
// the window narrows and widens: over the whole window on the narrow layout,
// beside the sidebar on the wide one, its parts reading the safe area of
// the place it lies in; the sidebar or the dock is there under it, and its
// opener gets what it is closed with once.
TEST(HomePage, APageOpenedFromThePageOnScreenStaysThroughLayoutChanges)
{
    const QMarginsF insets(10, 20, 30, 40);
    HomeFixture fixture(1300);
    fixture.scene.setSafeArea(insets);
    fixture.scene.settle();
    ui::Navigator *own = ui::Navigator::of(fixture.home->viewOf(L::dashboard));
    ASSERT_NE(own, fixture.navigator);
    OpenedPage opened(*own);
    fixture.scene.settle();
    EXPECT_EQ(opened.part->read, QMarginsF(0, 20, 30, 40));

    // Narrow: over the window, the dock under it; the sidebar goes in its
    // own motion meanwhile.
    {
        ui::MotionScope motion(false);
        fixture.resizeWindow(400);
        fixture.scene.settle();
        fixture.scene.clock().advance(1s);
        fixture.scene.settle();
    }
    ASSERT_TRUE(opened.page && opened.route) << "the page closed when the window narrowed";
    EXPECT_EQ(opened.route->navigator(), fixture.navigator);
    EXPECT_TRUE(opened.route->isCurrent());
    EXPECT_TRUE(opened.page->isVisible());
    EXPECT_EQ(opened.part->read, insets);
    EXPECT_EQ(*opened.completions, 0);
    EXPECT_FALSE(fixture.home->sidebarVisibility()->visibility());
    EXPECT_TRUE(fixture.home->dock()->isVisibleTo(fixture.home));

    // Closed and opened again: the pages take the whole width under it, the
    // sidebar that went while they were covered leaving no room behind.
    {
        ui::MotionScope motion(false);
        opened.route->navigator()->pop();
        fixture.scene.settle();
        fixture.scene.clock().advance(1s);
        fixture.scene.settle();
    }
    EXPECT_EQ(*opened.completions, 1);
    EXPECT_EQ(fixture.home->pageArea()->geometry(), fixture.home->rect());
    EXPECT_TRUE(fixture.home->dock()->isVisible());
    OpenedPage reopened(*fixture.navigator);
    fixture.scene.settle();

    // Wide again: beside the sidebar in the new page's own navigator; the
    // window's navigator holds only the home page, which shows.
    fixture.setWidth(1300);
    fixture.scene.settle();
    ASSERT_TRUE(reopened.page && reopened.route) << "the page closed when the window widened";
    ui::Navigator *again = ui::Navigator::of(fixture.home->viewOf(L::dashboard));
    ASSERT_NE(again, fixture.navigator);
    EXPECT_EQ(reopened.route->navigator(), again);
    EXPECT_TRUE(reopened.route->isCurrent());
    EXPECT_EQ(fixture.navigator->routes().size(), 1u);
    EXPECT_TRUE(fixture.home->isVisible());
    EXPECT_TRUE(fixture.home->sidebar()->isVisible());
    EXPECT_GT(fixture.home->pageArea()->x(), 40);
    EXPECT_TRUE(reopened.page->isVisible());
    EXPECT_EQ(reopened.part->read, QMarginsF(0, 20, 30, 40));
    EXPECT_FALSE(fixture.home->dock()->isVisible());

    // Closed with a result: its opener gets it, and the page under it shows.
    reopened.route->navigator()->pop(7);
    fixture.scene.settle();
    EXPECT_EQ(*reopened.completions, 1);
    EXPECT_EQ(*reopened.result, 7);
    EXPECT_EQ(again->routes().size(), 1u);
    EXPECT_TRUE(fixture.home->viewOf(L::dashboard)->isVisible());
    EXPECT_EQ(*fixture.closes, 0);
}

// A page opened on the narrow layout goes beside the sidebar when the window
// widens, while a dialog over the window stays over it; narrowed again, the
// page goes back under the dialog.
TEST(HomePage, ADialogOverTheWindowStaysOverThePagesThatMove)
{
    HomeFixture fixture(400);
    ASSERT_EQ(ui::Navigator::of(fixture.home->viewOf(L::dashboard)), fixture.navigator);
    OpenedPage opened(*fixture.navigator);
    fixture.scene.settle();
    ui::Route *over = fixture.navigator->pushRoute(std::make_unique<DialogRoute>());
    fixture.scene.settle();

    fixture.setWidth(1300);
    fixture.scene.settle();
    ASSERT_TRUE(opened.route);
    ui::Navigator *own = ui::Navigator::of(fixture.home->viewOf(L::dashboard));
    EXPECT_EQ(opened.route->navigator(), own);
    ASSERT_EQ(fixture.navigator->routes().size(), 2u);
    EXPECT_EQ(fixture.navigator->currentRoute(), over);
    EXPECT_TRUE(fixture.home->sidebar()->isVisible());
    EXPECT_TRUE(opened.page->isVisible());

    fixture.setWidth(400);
    fixture.scene.settle();
    ASSERT_TRUE(opened.route);
    const std::vector<ui::Route *> routes = fixture.navigator->routes();
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[1], opened.route.data());
    EXPECT_EQ(routes[2], over);
    EXPECT_EQ(*opened.completions, 0);
}

// The start in dark mode: the page is polished with the light look that is
// current before the window's theme is set, the window turns dark while it
// is wide, and the dock shows only once the window is narrowed. Its pill is
// then the dark surface container its labels are made for.
TEST(HomePage, TheDockShownByNarrowingADarkWindowHasADarkPill)
{
    HomeFixture fixture(1300, HomeFixture::BeforeTheWindowsLook{});
    fixture.scene.setBrightness(colour::Brightness::dark);
    fixture.scene.settle();
    ASSERT_FALSE(fixture.home->dock()->isVisible());
    fixture.setWidth(400);
    fixture.scene.settle();
    FloatingNavigationBar *bar = fixture.home->dock()->bar();
    ASSERT_TRUE(bar->isVisible());

    const QImage frame = fixture.scene.render();
    const QRectF pill = bar->barRect();
    // Above the glyph of the last slot, away from the lens on the first.
    const QPoint inPill = bar->mapTo(&fixture.scene.window(), QPointF(pill.right() - 36, pill.top() + 4).toPoint());
    const QColor dark = fixture.scene.look().color(&colour::ColorScheme::surfaceContainer);
    const QColor painted = frame.pixelColor(inPill);
    EXPECT_LE(std::abs(painted.red() - dark.red()) + std::abs(painted.green() - dark.green())
                  + std::abs(painted.blue() - dark.blue()),
              3)
        << painted.name().toStdString() << " for " << dark.name().toStdString();
}

TEST(HomePage, NarrowPushesCoverTheWindowAndBackPopsThemFirst)
{
    HomeFixture fixture(400);
    QWidget *view = fixture.home->viewOf(L::dashboard);
    ui::Navigator::of(view)->pushRoute(std::make_unique<ui::PageRoute>(new QWidget));
    fixture.scene.settle();
    EXPECT_EQ(fixture.navigator->routes().size(), 2u);
    fixture.navigator->maybePop();
    fixture.scene.settle();
    EXPECT_EQ(fixture.navigator->routes().size(), 1u);
    EXPECT_EQ(*fixture.closes, 0);
    fixture.navigator->maybePop();
    fixture.scene.settle();
    EXPECT_EQ(*fixture.closes, 1);
}

TEST(HomePage, AKeptPageKeepsItsScrollAndTheDashboardIsBuiltAgain)
{
    HomeFixture fixture(1300);
    EXPECT_EQ(fixture.pages.dashboards, 1);
    fixture.go(L::proxies);
    fixture.scene.settle();
    auto *scroll = qobject_cast<QScrollArea *>(fixture.home->viewOf(L::proxies));
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(700);
    fixture.go(L::dashboard);
    fixture.scene.settle();
    EXPECT_EQ(fixture.pages.dashboards, 2);
    fixture.go(L::proxies);
    fixture.scene.settle();
    EXPECT_EQ(fixture.home->viewOf(L::proxies), scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 700);
    fixture.go(L::profiles);
    fixture.scene.settle();
    EXPECT_EQ(fixture.pages.dashboards, 2);
}

TEST(HomePage, TheDocksStartButtonShowsOnlyOnTheDashboardWithAProfile)
{
    {
        HomeFixture fixture(400);
        EXPECT_TRUE(fixture.home->dockStartButton());
        fixture.go(L::tools);
        fixture.scene.settle();
        EXPECT_FALSE(fixture.home->dockStartButton());
        fixture.go(L::dashboard);
        fixture.scene.settle();
        EXPECT_TRUE(fixture.home->dockStartButton());
    }
    HomeFixture none(400, false);
    EXPECT_FALSE(none.home->dockStartButton());
}

TEST(HomePage, TheSidebarExpandsOnlyOnDesktopAndThePagesFollowItsWidth)
{
    HomeFixture fixture(1300);
    const int expanded = fixture.home->pageArea()->width();
    EXPECT_TRUE(fixture.home->sidebar()->content().expanded);
    fixture.setSettings(true, TabAnimation::slide, false);
    fixture.scene.settle();
    EXPECT_FALSE(fixture.home->sidebar()->content().expanded);
    EXPECT_GT(fixture.home->pageArea()->width(), expanded + 100);
    EXPECT_EQ(fixture.scene.container().read(sideWidthProvider), 1300 - fixture.home->pageArea()->width());

    fixture.setSettings(true, TabAnimation::slide, true);
    fixture.setWidth(760);
    fixture.scene.settle();
    EXPECT_FALSE(fixture.home->sidebar()->content().expanded);
}

TEST(HomePage, ChoosingFromTheSidebarKeepsTheKeyboardThereAndTheBarSetsThePage)
{
    {
        HomeFixture fixture(1300);
        kittest::activate(fixture.scene.window());
        const QList<SidebarButton *> &buttons = fixture.home->sidebar()->pane()->destinationButtons();
        ASSERT_GE(buttons.size(), 3);
        buttons[2]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(buttons[2], Qt::Key_Return);
        fixture.scene.settle();
        EXPECT_EQ(fixture.scene.container().read(currentPageLabelProvider), L::profiles);
        EXPECT_EQ(fixture.home->strip()->currentIndex(), 2);
        EXPECT_TRUE(buttons[2]->hasFocus());
    }
    HomeFixture fixture(400, true, false);
    ASSERT_TRUE(fixture.home->bottomBar()->isVisible());
    EXPECT_FALSE(fixture.home->dock()->isVisible());
    QWidget *entry = fixture.home->bottomBar()->entryAt(3);
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    fixture.scene.settle();
    EXPECT_EQ(fixture.scene.container().read(currentPageLabelProvider), L::tools);
    EXPECT_EQ(fixture.home->strip()->currentIndex(), 3);
    EXPECT_EQ(fixture.home->bottomBar()->content().selectedIndex, 3);
}

TEST(HomePage, WithWindowBlurTheSidebarPaintsNoGround)
{
    HomeFixture fixture(1300);
    const QColor ground = fixture.scene.look().color(&colour::ColorScheme::surfaceContainer);
    EXPECT_EQ(fixture.scene.render().pixelColor(30, 600), ground);
    fixture.scene.container().notifier(windowBlurProvider).setValue(true);
    EXPECT_NE(fixture.scene.render().pixelColor(30, 600), ground);
}

TEST(HomePage, PagesLeaveOutTheSafeAreaTheSidebarOrTheDockTakes)
{
    const QMarginsF insets(10, 20, 30, 40);
    HomeFixture fixture(1300);
    fixture.scene.setSafeArea(insets);
    fixture.scene.settle();
    EXPECT_EQ(ui::SafeAreaScope::of(fixture.home->viewOf(L::dashboard)), QMarginsF(0, 20, 30, 40));
    EXPECT_EQ(ui::SafeAreaScope::of(fixture.home->sidebar()), QMarginsF(10, 20, 0, 40));
    fixture.setWidth(400);
    fixture.scene.settle();
    EXPECT_EQ(ui::SafeAreaScope::of(fixture.home->viewOf(L::dashboard)), QMarginsF(0, 20, 0, 0));
    EXPECT_EQ(ui::SafeAreaScope::of(fixture.home->dock()->bar()), QMarginsF(0, 0, 0, 40));
}

// At rest the dock covers only the bottom inset the pages are given, so a
// page that pads its end by that inset keeps all of its content in view.
TEST(HomePage, TheDockAtRestLiesWithinThePagesBottomInset)
{
    HomeFixture fixture(400);
    NavigationDock *dock = fixture.home->dock();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(dock->isVisible());
    for (const L label : {L::dashboard}) {
        QWidget *page = fixture.home->viewOf(label);
        ASSERT_NE(page, nullptr);
        const double inset = ui::BottomInsetScope::of(page);
        EXPECT_EQ(inset, NavigationDock::insetOf(page));
        // The pill itself: the bar's widget has room around it for the lift.
        const QRectF pill = dock->bar()->barRect().translated(dock->bar()->mapTo(fixture.home, QPoint(0, 0)));
        const QRect pageArea(page->mapTo(fixture.home, QPoint(0, 0)), page->size());
        EXPECT_GE(pill.top(), pageArea.bottom() + 1 - inset) << "the dock rises above the inset";
    }
}

TEST(HomePage, NothingShowsWhileTheViewHasNoSize)
{
    HomeFixture fixture(400);
    fixture.scene.container().notifier(viewSizeProvider).setValue(ViewSize{});
    fixture.scene.settle();
    const QList<QWidget *> children = fixture.home->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        EXPECT_FALSE(child->isVisible());
}

TEST(HomePageScreens, DesktopLaptopDockAndBottomBar)
{
    struct Case
    {
        const char *name;
        int width;
        bool floating;
        bool expanded;
    };
    const Case cases[] = {
        {"desktop-expanded", 1300, true, true},
        {"desktop-collapsed", 1300, true, false},
        {"laptop", 760, true, true},
        {"narrow-dock", 400, true, true},
        {"narrow-bar", 400, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pages as start-up builds them before their screens exist.
        HomeFixture fixture(c.width, true, c.floating, false);
        fixture.setSettings(c.floating, TabAnimation::slide, c.expanded);
        fixture.scene.settle();
        kittest::expectLightThenDark(fixture.scene, c.name, Qt::LeftToRight);
    }
}

} // namespace homepagetest
