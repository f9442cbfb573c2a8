/*
 * Checks how long the two page routes take to arrive and when a route counts the one below it as
 * settled. Each case builds a fresh scene, pushes routes on its navigator and moves the clock by
 * hand, so no case inherits a half-finished transition from another.
 */
#include "app/widgets/navigation/page_routes.h"

#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A navigator on the scene's clock holding a first page in a CommonRoute.
struct RouteScene : MotionScene
{
    RouteScene()
    {
        navigator->resize(400, 300);
        window.show();
        navigator->add(std::make_unique<CommonRoute>(new QWidget));
    }

    // A page with a widget inside it to ask from.
    QWidget *page()
    {
        // The page has no parent yet; it is handed to a route. Each call points `inside` at the
        // newest page's child, so ask about a page before making the next.
        auto *page = new QWidget;
        inside = new QWidget(page);
        return page;
    }

    ui::Navigator *navigator = new ui::Navigator(&window);
    QWidget *inside = nullptr;
};

TEST(PageRoutes, TheNarrowRouteTakes450msAndTheWideOne200ms)
{
    struct Case
    {
        const char *name;
        // A function rather than a finished route, because the page has to come from the scene
        // that the loop creates later.
        std::function<std::unique_ptr<ui::Route>(QWidget *)> make;
        std::chrono::milliseconds length;
    };
    const Case cases[] = {
        {"common route", [](QWidget *page) { return std::make_unique<CommonRoute>(page); }, 450ms},
        {"desktop route", [](QWidget *page) { return std::make_unique<CommonDesktopRoute>(page); }, 200ms},
    };
    for (const auto &c : cases) {
        RouteScene scene;
        ui::Route *route = scene.navigator->pushRoute(c.make(scene.page()));
        EXPECT_EQ(route->controller()->duration(), c.length) << c.name;
        EXPECT_EQ(route->controller()->reverseDuration(), c.length) << c.name;
        int settled = 0;
        countDone(ui::whenRouteSettled(scene.inside), settled);
        // The first frame, one interval in, builds the page; the second
        // starts the transition's time.
        scene.advance(c.length + 10ms);
        // Posted calls are run before the count is read, so that a zero doesn't merely mean a
        // report still waiting in the queue.
        runPosted();
        EXPECT_EQ(settled, 0) << c.name;
        // For the 450 ms route the check above falls 460 ms after the push and this one at 500 ms:
        // the late start uses up more than the first 10 ms, but less than 50.
        scene.advance(40ms);
        runPosted();
        EXPECT_EQ(settled, 1) << c.name;
    }
}

TEST(PageRoutes, PreviousSettledOnlyOverAFullyShownCommonRoute)
{
    struct Case
    {
        const char *name;
        bool belowIsDesktop;
        bool belowStillMoving;
        bool settled;
    };
    const Case cases[] = {
        {"over a shown common route", false, false, true},
        {"over a desktop route", true, false, false},
        {"over a route still arriving", false, true, false},
    };
    for (const auto &c : cases) {
        RouteScene scene;
        if (c.belowIsDesktop)
            scene.navigator->pushRoute(std::make_unique<CommonDesktopRoute>(scene.page()));
        else
            scene.navigator->pushRoute(std::make_unique<CommonRoute>(scene.page()));
        // 100 ms leaves the 450 ms route under way, while 500 ms is past the end of both kinds.
        // The desktop case therefore fails to settle by its kind, not by its timing.
        scene.advance(c.belowStillMoving ? 100ms : 500ms);
        // The cast holds because pushRoute() gives back the route just made here. No time passes
        // before the check.
        auto *top = static_cast<CommonRoute *>(scene.navigator->pushRoute(std::make_unique<CommonRoute>(scene.page())));
        EXPECT_EQ(top->previousSettled(), c.settled) << c.name;
    }
}

} // namespace
