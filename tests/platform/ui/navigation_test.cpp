/*
 * Exercises how nested navigators cooperate, and the layout helpers that read scopes from the
 * widgets above. SheetScene builds a navigator inside a page of another one, and the tests ask
 * which routes a widget arrives with, who takes a pop and which route type a push creates. The
 * layout tests are tables over plain widgets. The source of the mobile flag is set through a free
 * function and outlives a test, so the test that sets it also clears it.
 */
#include "platform/ui/navigation.h"

#include "platform/ui/layout.h"
#include "platform/ui/page_routes.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The page navigator of a sheet: its pages arrive with the sheet's route.
class SheetPagesNavigator final : public ui::Navigator
{
public:
    using Navigator::Navigator;
    // This answer lets the search for arriving routes go on past this navigator to the route that
    // holds it. With a plain Navigator the search ends there.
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
        root->add(std::make_unique<ui::CommonRoute>(new QWidget));
        auto *sheetPage = new QWidget;
        auto *pages = new SheetPagesNavigator(sheetPage);
        pages->resize(400, 300);
        // The sheet is pushed and so animates in, while its inner page is put in place with add,
        // already completed. That difference is what the arrival test needs.
        sheetRoute = root->pushRoute(std::make_unique<ui::CommonRoute>(sheetPage));
        auto *page = new QWidget;
        inside = new QWidget(page);
        pageRoute = pages->add(std::make_unique<ui::CommonDesktopRoute>(page));
    }

    ui::Navigator *root = new ui::Navigator(&window);
    ui::Route *sheetRoute = nullptr;
    ui::Route *pageRoute = nullptr;
    QWidget *inside = nullptr;
};

TEST(Navigation, APageInASheetArrivesWithTheSheet)
{
    SheetScene scene;
    // The list runs from the innermost route outwards.
    EXPECT_EQ(ui::arrivalRoutes(scene.inside), (std::vector<ui::Route *>{scene.pageRoute, scene.sheetRoute}));
    EXPECT_TRUE(scene.pageRoute->animation()->isCompleted());
    EXPECT_TRUE(ui::isRouteArriving(scene.inside));
    int settled = 0;
    countDone(ui::whenRouteSettled(scene.inside), settled);
    scene.advance(300ms);
    // The inner page was complete from the start, so only the sheet's own transition can hold the
    // wait back: 300 ms is too short for it, 500 ms is enough.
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
    // The handler received the result instead of the navigators, so the inner page stays.
    EXPECT_TRUE(scene.pageRoute->isActive());

    // Without a handler the nearest navigator pops.
    sheet->setValue({ui::SheetType::sideSheet, {}, {}});
    EXPECT_FALSE(ui::isInBottomSheet(scene.inside));
    auto *next = new QWidget;
    auto *nextInside = new QWidget(next);
    // The outer optional tells whether the push has completed, the inner one whether it completed
    // with a result.
    std::optional<std::optional<int>> got;
    auto *pages = ui::Navigator::of(scene.inside);
    storeResult(pages->push<int>(std::make_unique<ui::CommonRoute>(next)), got);
    ui::safeNestedPop(nextInside, 9);
    runPosted();
    EXPECT_EQ(got, std::optional<std::optional<int>>(9));
}

TEST(Navigation, BaseNavigatorOpensPagesInTheRouteOfTheLayout)
{
    {
        SheetScene scene;
        // Without a source the question has no answer and throws. This relies on no earlier test
        // having left a source behind.
        EXPECT_THROW((void)ui::isMobileView(scene.inside), std::logic_error);
        for (const bool mobile : {true, false}) {
            ui::setMobileViewSource([mobile](const QWidget *) { return mobile; });
            ui::Navigator *pages = ui::Navigator::of(scene.inside);
            auto task = ui::BaseNavigator::push<int>(scene.inside, new QWidget);
            ui::Route *route = pages->currentRoute();
            // Both casts are checked because the two route types must exclude each other: neither
            // may pass for the other.
            EXPECT_EQ(dynamic_cast<ui::CommonRoute *>(route) != nullptr, mobile);
            EXPECT_EQ(dynamic_cast<ui::CommonDesktopRoute *>(route) != nullptr, !mobile);
        }
        ui::setMobileViewSource({});
    }
    // The pushes awaiting their pages complete as the navigator goes.
    runPosted();
    QWidget loose;
    // A source is set here so that the throw below can only come from the missing navigator.
    ui::setMobileViewSource([](const QWidget *) { return true; });
    EXPECT_THROW((void)ui::BaseNavigator::push<int>(&loose, new QWidget), std::logic_error);
    ui::setMobileViewSource({});
}

TEST(Layout, ProfileColumns)
{
    struct Case
    {
        double width;
        double item;
        double spacing;
        int columns;
    };
    // The count is (width + spacing) / (item + spacing) rounded down, then kept between 1 and 3.
    // At 616 it is 632 / 316 = 2 exactly, at 615 just under 2 and so 1. At 2000 six would fit, yet
    // 3 is the answer. An item of zero or a negative width gives 1.
    for (const Case c : {Case{900, 300, 16, 2}, Case{200, 300, 16, 1}, Case{2000, 300, 16, 3}, Case{916, 300, 16, 2},
                         Case{616, 300, 16, 2}, Case{615, 300, 16, 1}, Case{500, 0, 0, 1}, Case{-50, 300, 16, 1}})
        EXPECT_EQ(ui::getProfilesColumns(c.width, c.item, c.spacing), c.columns) << c.width << " " << c.item;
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
    // Content starts 12 pixels below the bar, 64 + 12 = 76, except in a bottom sheet, where both
    // are 68. A header adds its 28 to both values. A floating bar replaces the 64, and a
    // TopInsetScope sets the content's top itself, without the 12.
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
        QWidget root;
        auto *content = new QWidget(&root);
        // The scope is attached after the content exists, so the helpers have to look upwards at
        // the time they are asked.
        c.provide(&root);
        EXPECT_EQ(ui::appBarInset(content), c.appBar) << c.name;
        EXPECT_EQ(ui::contentTopPadding(content), c.contentTop) << c.name;
    }
}

TEST(Layout, MotionDurationFollowsTheSwitch)
{
    {
        // The flag means reduced, so false leaves the duration as it is.
        ui::MotionScope on(false);
        EXPECT_EQ(ui::motionDuration(300ms), 300ms);
    }
    ui::MotionScope reduced(true);
    EXPECT_EQ(ui::motionDuration(300ms), 0ms);
}

} // namespace
