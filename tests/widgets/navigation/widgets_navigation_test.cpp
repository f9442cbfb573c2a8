/*
 * Pushes pages through BaseNavigator from a widget inside a navigator and checks the class of the
 * route that opens, the value the waiting task gets, and that a failed push frees its page.
 * PushScene gives each test a shown navigator holding one page, while LayoutSource sets the
 * program-wide answer to "is this a mobile view" for as long as it lives. The task writes to `got`
 * from the event loop, so runPosted() comes before a test reads it.
 */
#include "app/widgets/navigation/widgets_navigation.h"

#include "app/widgets/navigation/page_routes.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A navigator with one page and a widget inside it to push from.
struct PushScene : MotionScene
{
    PushScene()
    {
        navigator->resize(400, 300);
        window.show();
        auto *page = new QWidget;
        inside = new QWidget(page);
        navigator->add(std::make_unique<CommonRoute>(page));
    }

    ui::Navigator *navigator = new ui::Navigator(&window);
    QWidget *inside = nullptr;
};

// Installs a layout source for one test and removes it after.
struct LayoutSource
{
    explicit LayoutSource(bool mobile) { ui::setMobileViewSource([mobile](const QWidget *) { return mobile; }); }
    // An empty source clears the program-wide setting. The last test needs that, as its first push
    // expects no layout to be installed.
    ~LayoutSource() { ui::setMobileViewSource({}); }
};

TEST(BaseNavigator, OpensPagesInTheRouteOfTheLayout)
{
    for (const bool mobile : {true, false}) {
        PushScene scene;
        LayoutSource layout(mobile);
        // The outer optional says whether the task has finished, the inner one holds what the
        // route was popped with, so a match with 3 proves both.
        std::optional<std::optional<int>> got;
        storeResult(BaseNavigator::push<int>(scene.inside, new QWidget), got);
        ui::Route *route = scene.navigator->currentRoute();
        EXPECT_EQ(dynamic_cast<CommonRoute *>(route) != nullptr, mobile) << mobile;
        EXPECT_EQ(dynamic_cast<CommonDesktopRoute *>(route) != nullptr, !mobile) << mobile;
        scene.advance(500ms);
        scene.navigator->pop(3);
        runPosted();
        EXPECT_EQ(got, std::optional<std::optional<int>>(3)) << mobile;
    }
}

TEST(BaseNavigator, PushReplacementTakesTheCurrentPagesPlace)
{
    // Outlives the scene: the navigator's teardown completes the pushed route,
    // and the waiting task resumes from the event loop after that.
    std::optional<std::optional<int>> got;
    {
        PushScene scene;
        LayoutSource layout(false);
        ui::Route *first = scene.navigator->currentRoute();
        storeResult(BaseNavigator::pushReplacement<int>(scene.inside, new QWidget), got);
        ui::Route *route = scene.navigator->currentRoute();
        EXPECT_NE(route, first);
        EXPECT_NE(dynamic_cast<CommonDesktopRoute *>(route), nullptr);
        // Read before the clock moves on: once the transition has run, the routes list holds just
        // the new route.
        EXPECT_FALSE(first->isActive());
        scene.advance(500ms);
        EXPECT_EQ(scene.navigator->routes(), std::vector<ui::Route *>{route});
    }
    runPosted();
    // A route torn down without a result still finishes its task: the outer optional is set and
    // the inner one is empty.
    EXPECT_EQ(got, std::optional<std::optional<int>>(std::optional<int>()));
}

TEST(BaseNavigator, APushOutsideANavigatorOrWithoutALayoutThrowsAndFreesThePage)
{
    {
        PushScene scene;
        // QPointer turns null when its widget is deleted, which is how the test sees that the
        // throwing push freed the page.
        QPointer<QWidget> page = new QWidget;
        EXPECT_THROW((void)BaseNavigator::push<int>(scene.inside, page), std::logic_error);
        EXPECT_TRUE(page.isNull());
    }
    runPosted();
    // A layout is installed for this half, so the throw comes from `loose` having no navigator
    // above it.
    QWidget loose;
    LayoutSource layout(true);
    QPointer<QWidget> page = new QWidget;
    EXPECT_THROW((void)BaseNavigator::push<int>(&loose, page), std::logic_error);
    EXPECT_TRUE(page.isNull());
}

} // namespace
