/*
 * Checks two helpers that keep a view's work away from route transitions: one holds back the
 * latest update until the route is still, the other runs a callback once when the route has
 * settled. The first is driven by a table of cases, each of which moves a fresh scene with the
 * manual clock, simulated drags and pops, then returns the updates that were applied. The second
 * is checked on an entering route, on a route at rest and on a view deleted during its entrance.
 */
#include "platform/ui/route/route_motion.h"

#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A list view: each update it applies is recorded.
class HoldingView final : public QWidget
{
public:
    using QWidget::QWidget;

    void apply(int update)
    {
        hold.updateWhenRouteSettled([this, update] { applied.push_back(update); });
    }

    std::vector<int> applied;
    // Declared after the vector and so destroyed before it: a closure still held here cannot
    // outlive the list it writes to.
    ui::RouteMotionHold hold{this};
};

// A navigator with a first page on a manual clock; the view under test is
// the page of a second route or sits inside the first page.
struct HoldScene : MotionScene
{
    HoldScene()
    {
        navigator->resize(400, 300);
        window.show();
        first = navigator->add(std::make_unique<TestRoute>(new QWidget, 300ms));
    }

    HoldingView *pushView()
    {
        auto *view = new HoldingView;
        pushed = navigator->pushRoute(std::make_unique<TestRoute>(view, 300ms));
        return view;
    }
    void pushAbove() { navigator->pushRoute(std::make_unique<TestRoute>(new QWidget, 300ms)); }
    // A pushed view whose route the finger has moved to `value`, still down.
    HoldingView *pushAndDrag(double value)
    {
        // The push has to finish first. Otherwise its running animation, not the finger, would be
        // the reason an update is held.
        HoldingView *view = pushView();
        finish();
        navigator->didStartUserGesture();
        pushed->controller()->setValue(value);
        return view;
    }
    // 400ms outlasts both the 300ms transitions of these routes and the 350ms settle animation
    // that the drag cases start.
    void finish() { advance(400ms); }

    ui::Navigator *navigator = new ui::Navigator(&window);
    ui::Route *first = nullptr;
    ui::Route *pushed = nullptr;
};

struct HoldCase
{
    const char *name;
    // Drives the scene; returns what was applied by the end (an empty
    // optional when the view is gone).
    std::function<std::optional<std::vector<int>>(HoldScene &)> run;
    // An empty optional means the view is gone, which differs from an empty vector, where the view
    // lives but applied nothing.
    std::optional<std::vector<int>> expected;
};

TEST(RouteMotionHold, HoldsTheLatestUpdateWhileTheRouteMoves)
{
    const std::vector<HoldCase> cases{
        {"three updates during a push run only the last, once, at its end",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             HoldingView *view = s.pushView();
             s.advance(50ms);
             view->apply(1);
             view->apply(2);
             s.advance(50ms);
             view->apply(3);
             EXPECT_TRUE(view->applied.empty());
             s.finish();
             // The first call already passes the end of the push, at 100ms plus 400ms against
             // 300ms. The second shows that the released update does not run again.
             s.finish();
             return view->applied;
         },
         std::vector{3}},
        {"an update while nothing moves runs inside the call",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             HoldingView *view = s.pushView();
             s.finish();
             view->apply(1);
             // Read straight after the call, with no clock step or event loop between, so the
             // update must have run synchronously.
             EXPECT_EQ(view->applied, std::vector{1});
             view->apply(2);
             return view->applied;
         },
         std::vector{1, 2}},
        {"a drag that springs back releases when the settle ends after the gesture",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             HoldingView *view = s.pushAndDrag(0.6);
             view->apply(1);
             view->apply(2);
             // Lifting the finger is not enough: the value is still 0.6. The held update waits for
             // the animation to bring the page back to 1.0.
             s.navigator->didStopUserGesture();
             EXPECT_TRUE(view->applied.empty()) << "the page still stands off its place";
             s.pushed->controller()->animateTo(1.0, 350ms);
             s.finish();
             return view->applied;
         },
         std::vector{2}},
        {"a drag that springs back releases when the gesture stops after the settle",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             HoldingView *view = s.pushAndDrag(0.6);
             view->apply(1);
             s.pushed->controller()->animateTo(1.0, 350ms);
             s.finish();
             view->apply(2);
             EXPECT_TRUE(view->applied.empty()) << "the finger is still down";
             // The reverse order of the case before. The page is back at 1.0 but the gesture still
             // counts as motion, so update 2 replaces update 1 and runs inside this call, as no
             // clock step follows.
             s.navigator->didStopUserGesture();
             return view->applied;
         },
         std::vector{2}},
        {"a drag that pops disposes the view and runs nothing",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             HoldingView *view = s.pushAndDrag(0.3);
             QPointer<HoldingView> alive(view);
             std::vector<int> *applied = &view->applied;
             view->apply(1);
             s.navigator->pop();
             s.finish();
             EXPECT_TRUE(applied->empty());
             s.navigator->didStopUserGesture();
             if (alive) {
                 EXPECT_TRUE(applied->empty());
             }
             runPosted();
             // The expected value is an empty optional, so the case passes only if the pop has
             // destroyed the view by now.
             return alive ? std::optional(*applied) : std::nullopt;
         },
         std::nullopt},
        {"a route above entering and leaving holds",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             HoldingView *view = s.pushView();
             s.finish();
             s.pushAbove();
             s.advance(100ms);
             // The view's own route has finished entering, so it is the route above that holds
             // this update. The same happens on the way out: 1 runs after the entrance, 2 is
             // replaced by 3, and the result is 1, 3.
             view->apply(1);
             EXPECT_TRUE(view->applied.empty()) << "held while the route above enters";
             s.finish();
             s.navigator->pop();
             s.advance(100ms);
             view->apply(2);
             view->apply(3);
             EXPECT_EQ(view->applied, std::vector{1}) << "held while the route above leaves";
             s.finish();
             return view->applied;
         },
         std::vector{1, 3}},
        {"a view outside any route runs at once",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             auto *view = new HoldingView(&s.window);
             // Starts a transition elsewhere in the window, to show that a view without a route
             // does not wait for it.
             s.pushView();
             view->apply(1);
             view->apply(2);
             return view->applied;
         },
         std::vector{1, 2}},
        {"destruction drops a held update",
         [](HoldScene &s) -> std::optional<std::vector<int>> {
             HoldingView *view = s.pushView();
             // The counter lives in the case and not in the view, so it can still be read once the
             // view is deleted.
             int ran = 0;
             view->hold.updateWhenRouteSettled([&ran] { ++ran; });
             delete view;
             s.finish();
             EXPECT_EQ(ran, 0);
             return std::nullopt;
         },
         std::nullopt},
    };
    for (const HoldCase &c : cases) {
        // A new scene for each case, so no gesture, route or clock time carries over.
        HoldScene scene;
        EXPECT_EQ(c.run(scene), c.expected) << c.name;
    }
}

// A view that starts its work once its route has settled.
class SettlingView final : public QWidget
{
public:
    using QWidget::QWidget;

    int settledCalls = 0;
    bool settledInsideShow = false;
    ui::RouteSettled settled{this, [this] { ++settledCalls; }};

protected:
    // Becomes and stays true if a show event finds the callback already run. Showing the view
    // again after it has settled also sets it, so it has meaning for the first show alone.
    void showEvent(QShowEvent *) override { settledInsideShow = settledInsideShow || settledCalls > 0; }
};

TEST(RouteSettled, RunsOnceAfterTheEntranceAndNeverForAViewThatWent)
{
    {
        HoldScene scene;
        auto *view = new SettlingView;
        scene.navigator->pushRoute(std::make_unique<TestRoute>(view, 300ms));
        scene.advance(100ms);
        runPosted();
        EXPECT_EQ(view->settledCalls, 0) << "while the entrance runs";
        EXPECT_FALSE(view->settled.routeSettled());
        scene.finish();
        runPosted();
        // Hiding, showing and setting the same parent again must not bring a second call.
        view->hide();
        view->show();
        view->setParent(view->parentWidget());
        runPosted();
        EXPECT_EQ(view->settledCalls, 1) << "after the entrance, once";
        EXPECT_TRUE(view->settled.routeSettled());
    }
    {
        HoldScene scene;
        auto *view = new SettlingView(scene.first->page());
        // The first page does not move, so the callback is already due, but it must come from the
        // event loop and not from within show.
        view->show();
        EXPECT_EQ(view->settledCalls, 0) << "a route at rest is told from the event loop";
        runPosted();
        EXPECT_EQ(view->settledCalls, 1);
        EXPECT_FALSE(view->settledInsideShow);
    }
    {
        HoldScene scene;
        auto *view = new SettlingView;
        scene.navigator->pushRoute(std::make_unique<TestRoute>(view, 300ms));
        scene.advance(100ms);
        QPointer<SettlingView> gone(view);
        // Deleted 100ms into a 300ms entrance. The callback captures the view, so running it when
        // the entrance time is over would touch a destroyed widget.
        delete view;
        scene.finish();
        runPosted();
        EXPECT_FALSE(gone);
    }
}

} // namespace
