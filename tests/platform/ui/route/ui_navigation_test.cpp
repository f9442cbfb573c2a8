/*
 * Checks the helpers that answer questions about a widget's place among nested navigators: which
 * routes it arrives with, which navigator a pop goes to, and which insets its surroundings give
 * it. The scene nests a page navigator in a sheet route on a root navigator, and the lookups start
 * from a widget deep inside and walk outwards. The layout tests need no navigator and set scopes
 * on a bare widget.
 */
#include "platform/ui/route/ui_navigation.h"

#include "platform/ui/look/ui_layout.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The page navigator of a sheet: its pages arrive with the sheet's route.
class SheetPagesNavigator final : public ui::Navigator
{
public:
    using Navigator::Navigator;
    // This answer lets the chain of arrival routes go on from a page to the sheet around it; at a
    // plain navigator the chain ends.
    bool isSheetPagesNavigator() const override { return true; }
};

// A root navigator, and a sheet route on it whose page holds a sheet page
// navigator with one page.
struct SheetScene : MotionScene
{
    SheetScene()
    {
        root->resize(400, 300);
        window.show();
        root->add(std::make_unique<TestRoute>(new QWidget));
        auto *sheetPage = new QWidget;
        auto *pages = new SheetPagesNavigator(sheetPage);
        pages->resize(400, 300);
        sheetRoute = root->pushRoute(std::make_unique<TestRoute>(sheetPage));
        auto *page = new QWidget;
        inside = new QWidget(page);
        pageRoute = pages->add(std::make_unique<TestRoute>(page, 200ms));
    }

    ui::Navigator *root = new ui::Navigator(&window);
    ui::Route *sheetRoute = nullptr;
    ui::Route *pageRoute = nullptr;
    QWidget *inside = nullptr;
};

TEST(Navigation, APageInASheetArrivesWithTheSheet)
{
    SheetScene scene;
    // The nearest route comes first. The page route was added rather than pushed and is complete
    // at once, so the waiting below is for the sheet: at 300ms it still moves, at 500ms it has
    // settled.
    EXPECT_EQ(ui::arrivalRoutes(scene.inside), (std::vector<ui::Route *>{scene.pageRoute, scene.sheetRoute}));
    EXPECT_TRUE(scene.pageRoute->animation()->isCompleted());
    EXPECT_TRUE(ui::isRouteArriving(scene.inside));
    int settled = 0;
    countDone(ui::whenRouteSettled(scene.inside), settled);
    scene.advance(300ms);
    EXPECT_EQ(settled, 0);
    EXPECT_TRUE(ui::isRouteArriving(scene.inside));
    scene.advance(200ms);
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(ui::isRouteArriving(scene.inside));
    // A plain navigator ends the chain.
    EXPECT_EQ(ui::arrivalRoutes(scene.sheetRoute->page()), (std::vector<ui::Route *>{scene.sheetRoute}));
}

TEST(Navigation, SafeNestedPopPrefersTheSheetsHandler)
{
    SheetScene scene;
    scene.advance(500ms);
    std::any handed;
    auto *sheet = new ui::SheetProvider(scene.sheetRoute->page(), {ui::SheetType::bottomSheet, [&](const std::any &r) {
                                                                        handed = r;
                                                                    }, {}});
    EXPECT_TRUE(ui::isInBottomSheet(scene.inside));
    ui::safeNestedPop(scene.inside, 5);
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(std::any_cast<int>(handed), 5);
    // The handler got the result in place of a pop, so the page is still there.
    EXPECT_TRUE(scene.pageRoute->isActive());

    // Without a handler the nearest navigator pops.
    sheet->setValue({ui::SheetType::sideSheet, {}, {}});
    EXPECT_FALSE(ui::isInBottomSheet(scene.inside));
    auto *next = new QWidget;
    auto *nextInside = new QWidget(next);
    // The outer optional tells whether the push has finished, the inner one holds its result.
    std::optional<std::optional<int>> got;
    auto *pages = ui::Navigator::of(scene.inside);
    storeResult(pages->push<int>(std::make_unique<TestRoute>(next)), got);
    ui::safeNestedPop(nextInside, 9);
    runPosted();
    EXPECT_EQ(got, std::optional<std::optional<int>>(9));
}

TEST(Navigation, NavigatorOfFindsTheNearestNavigator)
{
    SheetScene scene;
    EXPECT_EQ(&ui::navigatorOf(scene.inside), ui::Navigator::of(scene.inside));
    EXPECT_NE(&ui::navigatorOf(scene.inside), scene.root);
    // The sheet's page contains the inner navigator but does not sit in it, so the search goes
    // outwards to the root.
    EXPECT_EQ(&ui::navigatorOf(scene.sheetRoute->page()), scene.root);
    QWidget loose;
    EXPECT_THROW((void)ui::navigatorOf(&loose), std::logic_error);
}

TEST(Layout, AppBarInsetAndContentTopPadding)
{
    struct Case
    {
        const char *name;
        std::function<void(QWidget *)> provide;
        double appBar;
        double contentTop;
    };
    // A plain bar gives 64, and the content starts 12 below it, at 76. A 28-pixel header moves
    // both down: 64 + 28 = 92 and 92 + 12 = 104. A floating bar's height replaces the 64, so 40
    // gives 52. In a bottom sheet, and with a top inset of 0, the two values are equal.
    const Case cases[] = {
        {"plain", [](QWidget *) {}, 64, 76},
        {"under a 28-pixel header", [](QWidget *w) { new ui::SafeAreaScope(w, QMarginsF(0, 28, 0, 0)); }, 92, 104},
        {"in a bottom sheet", [](QWidget *w) { new ui::SheetProvider(w, {ui::SheetType::bottomSheet, {}, {}}); }, 68,
         68},
        {"in a side sheet", [](QWidget *w) { new ui::SheetProvider(w, {ui::SheetType::sideSheet, {}, {}}); }, 64, 76},
        {"under a floating bar", [](QWidget *w) { new ui::FloatingBarScope(w, 40); }, 40, 52},
        {"under keyword chips",
         [](QWidget *w) {
             new ui::FloatingBarScope(w, 0);
             new ui::TopInsetScope(w, 0);
         },
         0, 0},
    };
    for (const auto &c : cases) {
        // A new root for each case, so that scopes from one row do not affect the next.
        QWidget root;
        auto *content = new QWidget(&root);
        c.provide(&root);
        EXPECT_EQ(ui::appBarInset(content), c.appBar) << c.name;
        EXPECT_EQ(ui::contentTopPadding(content), c.contentTop) << c.name;
    }
}

TEST(Layout, MotionDurationFollowsTheSwitch)
{
    {
        // The argument asks for reduced motion, so false keeps the duration and true makes it
        // zero. The block ends this scope before the other one starts.
        ui::MotionScope on(false);
        EXPECT_EQ(ui::motionDuration(300ms), 300ms);
    }
    ui::MotionScope reduced(true);
    EXPECT_EQ(ui::motionDuration(300ms), 0ms);
}

} // namespace
