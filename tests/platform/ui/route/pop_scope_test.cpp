/*
 * Checks when a back layer joins its route's local back entries and when it asks to be closed. The
 * scene pushes a page, builds the layer inside it and counts calls of the close callback. Joining,
 * and closing on lost activity, wait for the next frame, so the tests change the activity scope,
 * pump the clock and then compare the entry count with the close count.
 */
#include "platform/ui/route/pop_scope.h"

#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace {

// A pushed page whose activity the shell around the navigator decides, and
// a back layer on a widget inside it.
struct LayerScene : MotionScene
{
    explicit LayerScene(bool activeAtStart = true, bool inRoute = true)
    {
        activity = new ui::PageActivityScope(&window, activeAtStart);
        navigator->resize(400, 300);
        window.show();
        navigator->add(std::make_unique<TestRoute>(new QWidget));
        auto *page = new QWidget;
        host = new QWidget(inRoute ? page : &window);
        route = navigator->pushRoute(std::make_unique<TestRoute>(page));
        advance(500ms);
        // Built after the push has had its 500ms, with no frame pumped since, so each test decides
        // when the first one comes.
        layer = new ui::BackLayerScope(host, [this] { ++closes; });
    }

    ui::Navigator *navigator = new ui::Navigator(&window);
    ui::PageActivityScope *activity = nullptr;
    ui::Route *route = nullptr;
    QWidget *host = nullptr;
    QPointer<ui::BackLayerScope> layer;
    int closes = 0;
};

TEST(BackLayerScope, RegistersAfterTheFrameAndTakesTheFirstBackRequest)
{
    LayerScene scene;
    EXPECT_EQ(scene.route->localBackEntryCount(), 0);
    scene.clock.pumpFrame();
    EXPECT_EQ(scene.route->localBackEntryCount(), 1);
    EXPECT_TRUE(scene.layer->hasEntry());

    // Under a guard with a handler: the layer closes, the handler is not asked.
    int asked = 0;
    new ui::CommonPopScope(scene.host, [&](QWidget *) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    });
    // The layer's entry outranks the guard: the disposition is pop, and the request below uses up
    // the entry instead of the route.
    EXPECT_EQ(scene.route->popDisposition(), ui::RoutePopDisposition::pop);
    EXPECT_TRUE(scene.navigator->maybePop());
    EXPECT_EQ(scene.closes, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(scene.route->isCurrent());
    EXPECT_FALSE(scene.layer->hasEntry());

    // With the entry gone, the same request reaches the guard. maybePop returns true although the
    // page stays, so its result does not tell whether a route left.
    EXPECT_EQ(scene.route->popDisposition(), ui::RoutePopDisposition::doNotPop);
    EXPECT_TRUE(scene.navigator->maybePop());
    runPosted();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(scene.route->isCurrent());
}

TEST(BackLayerScope, ALayerOnAPageThatStopsBeingActiveClosesAfterTheFrame)
{
    LayerScene scene;
    scene.clock.pumpFrame();
    scene.activity->setValue(false);
    // The entry goes at once; the layer closes once, after the frame.
    EXPECT_EQ(scene.route->localBackEntryCount(), 0);
    EXPECT_EQ(scene.closes, 0);
    scene.clock.pumpFrame();
    EXPECT_EQ(scene.closes, 1);
    scene.clock.advance(100ms);
    EXPECT_EQ(scene.closes, 1);
    EXPECT_EQ(scene.route->localBackEntryCount(), 0);
}

TEST(BackLayerScope, OnlyTheLastChangeOfAFrameActs)
{
    LayerScene scene;
    // Both changes fall before the layer's first frame, which finds the value true again,
    // registers the entry and closes nothing.
    scene.activity->setValue(false);
    scene.activity->setValue(true);
    scene.clock.pumpFrame();
    EXPECT_EQ(scene.closes, 0);
    EXPECT_EQ(scene.route->localBackEntryCount(), 1);
}

TEST(BackLayerScope, ALayerInactiveFromTheStartClosesAfterItsFirstFrame)
{
    LayerScene scene(false);
    EXPECT_EQ(scene.closes, 0);
    scene.clock.pumpFrame();
    EXPECT_EQ(scene.closes, 1);
    EXPECT_EQ(scene.route->localBackEntryCount(), 0);
}

TEST(BackLayerScope, ClosingFromItsOwnControlsRemovesTheEntryQuietly)
{
    LayerScene scene;
    scene.clock.pumpFrame();
    // The owner closes the layer by deleting it, so the callback must stay silent, also in later
    // frames.
    delete scene.layer;
    EXPECT_EQ(scene.route->localBackEntryCount(), 0);
    EXPECT_EQ(scene.closes, 0);
    scene.clock.advance(100ms);
    EXPECT_EQ(scene.closes, 0);
}

TEST(BackLayerScope, OutsideAnyRouteItOnlyClosesWhenItsPageGoesInactive)
{
    // The host is a child of the window beside the navigator: no route can hold an entry, yet the
    // window's activity scope still reaches it.
    LayerScene scene(true, false);
    scene.clock.pumpFrame();
    EXPECT_FALSE(scene.layer->hasEntry());
    EXPECT_EQ(scene.closes, 0);
    scene.activity->setValue(false);
    scene.clock.pumpFrame();
    EXPECT_EQ(scene.closes, 1);
}

} // namespace
