/*
 * Moves a scroll position by time rather than by a pointer, once at a speed set by how far a
 * target overhangs the viewport and once along a curve to a fixed offset. Both take their frames
 * from the scene's ticker on a manual clock, so distances can be worked out exactly. After a start
 * from rest, the first frame only fixes the time that later frames are measured from, hence the
 * short 10 ms advance before the measured one. Both end at the scroll extent, and an animation
 * also ends when a drag takes over.
 */
#include "platform/ui/scroll/edge_auto_scroller.h"
#include "platform/ui/focus/remote_keys.h"
#include "platform/ui/scroll/scroll_animation.h"
#include "platform/ui/scroll/scroll_position.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace scrollmotiontest {

// A 300-pixel viewport over 3000 pixels of content, on a clock that ticks
// every 10 ms.
struct EdgeScrollScene : MotionScene
{
    EdgeScrollScene()
        : MotionScene(ui::FrameTime(10000))
    {
        // The height of 300 is what overhang is measured against, and 2700 is the 3000 px of
        // content less that height.
        viewport->resize(400, 300);
        bar->setRange(0, 2700);
    }

    QWidget *viewport = new QWidget(&window);
    QScrollBar *bar = new QScrollBar(&window);
    // Declared after the bar because it is built from it; the ticker comes from the base and
    // exists already.
    ui::ScrollPosition position{bar, std::make_shared<ui::ScrollPhysics>(), &frames};
};

TEST(EdgeAutoScroller, ScrollsWhileTheTargetOverhangsAnEdge)
{
    EdgeScrollScene scene;
    int steps = 0;
    ui::EdgeAutoScroller scroller(&scene.position, scene.viewport, scene.frames, 50, [&steps] { ++steps; });
    // 10 px past the bottom: 10 × 50 = 500 px a second.
    scroller.startAutoScrollIfNecessary(QRectF(0, 260, 400, 50));
    EXPECT_TRUE(scroller.scrolling());
    // This frame moves nothing. The 200 ms after it are 20 frames of 5 px each, which gives both
    // the 100 px and the 20 steps.
    scene.advance(10ms);
    scene.advance(200ms);
    EXPECT_NEAR(scene.position.pixels(), 100, 1e-6);
    EXPECT_EQ(steps, 20);
    // Far past the edge the overhang counts up to 20 px: 1000 px a second.
    scroller.startAutoScrollIfNecessary(QRectF(0, 400, 400, 50));
    // The target ends at 450, 150 px past the edge, but counts as 20. The scroller is still
    // running, so no frame is lost to a start and 100 ms add the full 100 px.
    scene.advance(100ms);
    EXPECT_NEAR(scene.position.pixels(), 200, 1e-6);
    // Back inside: it stops by itself.
    scroller.startAutoScrollIfNecessary(QRectF(0, 100, 400, 50));
    scene.advance(20ms);
    EXPECT_FALSE(scroller.scrolling());
    const double rested = scene.position.pixels();
    scene.advance(100ms);
    EXPECT_DOUBLE_EQ(scene.position.pixels(), rested);
    // Over the top edge it scrolls back, with scalar 40, until stopped.
    ui::EdgeAutoScroller grid(&scene.position, scene.viewport, scene.frames, 40);
    grid.startAutoScrollIfNecessary(QRectF(0, -5, 400, 50));
    // A new scroller starts from rest, so its first frame is spent again. Then 5 px × 40 = 200 px
    // a second gives 20 px in 100 ms.
    scene.advance(10ms);
    scene.advance(100ms);
    EXPECT_NEAR(scene.position.pixels(), rested - 20, 1e-6);
    grid.stopAutoScroll();
    scene.advance(100ms);
    EXPECT_NEAR(scene.position.pixels(), rested - 20, 1e-6);
}

TEST(EdgeAutoScroller, StopsAtTheEndsOfTheExtent)
{
    EdgeScrollScene scene;
    ui::EdgeAutoScroller scroller(&scene.position, scene.viewport, scene.frames, 50);
    // Already at the start: nothing to scroll towards.
    scroller.startAutoScrollIfNecessary(QRectF(0, -30, 400, 50));
    EXPECT_FALSE(scroller.scrolling());
    // 10 px remain. The overhang of 30 counts as 20, so at 1000 px a second one 10 ms frame covers
    // them.
    scene.position.jumpTo(2690);
    scroller.startAutoScrollIfNecessary(QRectF(0, 280, 400, 50));
    scene.clock.settle();
    EXPECT_DOUBLE_EQ(scene.position.pixels(), 2700);
    EXPECT_FALSE(scroller.scrolling());
}

TEST(ScrollAnimation, RunsToItsTargetAlongTheCurve)
{
    EdgeScrollScene scene;
    ui::ScrollAnimation animation(&scene.position, scene.frames);
    bool done = false;
    animation.animateTo(400, 200ms, ui::curves::linear, [&done] { done = true; });
    scene.advance(10ms);
    // Half of the 200 ms on a linear curve is half of the 400 px.
    scene.advance(100ms);
    EXPECT_NEAR(scene.position.pixels(), 200, 1e-6);
    EXPECT_FALSE(done);
    scene.clock.settle();
    EXPECT_DOUBLE_EQ(scene.position.pixels(), 400);
    EXPECT_TRUE(done);
    // A target beyond the extent ends at its end; zero length jumps.
    animation.animateTo(5000, 0ms);
    // Read without advancing the clock: a zero-length animation has to be finished when the call
    // returns.
    EXPECT_DOUBLE_EQ(scene.position.pixels(), 2700);
    EXPECT_FALSE(animation.isRunning());
}

TEST(ScrollAnimation, GivesWayToADrag)
{
    EdgeScrollScene scene;
    ui::ScrollAnimation animation(&scene.position, scene.frames);
    animation.animateTo(400, 200ms);
    scene.advance(10ms);
    scene.advance(50ms);
    scene.position.dragStart();
    scene.position.dragUpdate(-30);
    // Taken after the drag has moved the position, so a later write by the animation would show as
    // a difference.
    const double dragged = scene.position.pixels();
    scene.advance(100ms);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_DOUBLE_EQ(scene.position.pixels(), dragged);
}

TEST(RemoteSelectKeys, AreSelectReturnAndEnter)
{
    // Return is the main key and Enter the one on the keypad; Qt reports them as different codes,
    // so both have to be listed.
    for (int key : {Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter})
        EXPECT_TRUE(ui::isRemoteSelectKey(key));
    for (int key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_A})
        EXPECT_FALSE(ui::isRemoteSelectKey(key));
}

} // namespace scrollmotiontest
