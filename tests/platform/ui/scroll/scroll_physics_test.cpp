/*
 * Checks where a scroll position comes to rest after its content changes, a wheel burst ends or a
 * drag is released. A real scroll bar supplies the range and a manual clock runs the waits and
 * motions, so each case can stop just before and just after a deadline. The arithmetic of row
 * stops is tested alone first, then through wheel steps, drags and flings. Rows have to be given
 * to a position before it can snap; with a row extent of zero it scrolls as its parent physics
 * would.
 */
#include "platform/ui/scroll/scroll_physics.h"
#include "platform/ui/scroll/scroll_position.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A list's scroll bar over 0..1000 and a position on the scene's clock.
template <class Position = ui::ScrollPosition>
struct ScrollScene
{
    explicit ScrollScene(std::shared_ptr<const ui::ScrollPhysics> physics, int max = 1000)
    {
        // The range is set before the position is made, so the position starts on the real extents
        // and not on the bar's default of 0 to 99.
        bar.setRange(0, max);
        position = new Position(&bar, std::move(physics), &frames);
    }

    ui::MotionScope motion{false};
    // The ticker holds on to this clock, so the clock is declared first and destroyed after it.
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    QScrollBar bar{Qt::Vertical};
    Position *position = nullptr;
};

TEST(FollowEndScrollPhysics, KeepsAGrowingListAtItsEndWhileItWasThere)
{
    struct Case
    {
        const char *name;
        bool follow;
        int startAt;
        int endsAt;
    };
    const Case cases[] = {
        {"at the end", true, 1000, 1500},
        {"scrolled up a little", true, 999, 999},
        {"scrolled up far", true, 10, 10},
        {"following off", false, 1000, 1000},
    };
    for (const auto &c : cases) {
        // The physics asks through a reference to this local, so it is declared before the scene
        // and outlives it.
        bool follow = c.follow;
        ScrollScene scene(std::make_shared<ui::FollowEndScrollPhysics>([&follow] { return follow; }));
        scene.position->jumpTo(c.startAt);
        // Growing the range is what triggers the follow. A position at 1000 goes to 1500, while
        // one at 999 was not at the end and stays.
        scene.bar.setRange(0, 1500);
        EXPECT_EQ(scene.position->pixels(), c.endsAt) << c.name;
        // The bar is checked as well, because a correction that stayed inside the position would
        // leave the two apart.
        EXPECT_EQ(scene.bar.value(), c.endsAt) << c.name;
    }
    // The tolerance lies between these two: 1e-11 short of the end still counts as there, 1e-9
    // does not.
    EXPECT_TRUE(ui::FollowEndScrollPhysics::isAtEnd({1000 - 1e-11, 0, 1000}));
    EXPECT_FALSE(ui::FollowEndScrollPhysics::isAtEnd({1000 - 1e-9, 0, 1000}));
}

TEST(RowStops, StopsOfRowsThatDoNotFillTheList)
{
    // The last stop is the end of the range, not a multiple of the row: stop 3 is at 1000 instead
    // of 900. The last interval is therefore 400 px long, and 800 lies halfway through it, at 2.5.
    const ui::RowStops stops{0, 1000, 300};
    EXPECT_TRUE(stops.canSnap());
    EXPECT_EQ(stops.lastStop(), 3);
    EXPECT_EQ((std::vector<double>{stops.pixelsOf(0), stops.pixelsOf(1), stops.pixelsOf(2), stops.pixelsOf(3)}),
              (std::vector<double>{0, 300, 600, 1000}));
    // Indexes outside the stops are clamped to the first and last one.
    EXPECT_EQ(stops.pixelsOf(-2), 0);
    EXPECT_EQ(stops.pixelsOf(7), 1000);
    EXPECT_DOUBLE_EQ(stops.stopAt(800), 2.5);

    struct Case
    {
        double at;
        ui::ScrollDirection direction;
        double restsAt;
    };
    // Forward picks the stop towards the start, reverse the one towards the end, and idle the
    // nearest. At 800, stop 2.5, idle rounds up to 1000. At 440, about stop 1.47, it goes down to
    // 300. Without the tolerance 299.8 forward would fall to 0 and 300.2 reverse would climb to
    // 600.
    const Case cases[] = {
        {800, ui::ScrollDirection::idle, 1000},
        {800, ui::ScrollDirection::forward, 600},
        {800, ui::ScrollDirection::reverse, 1000},
        // A fifth of a pixel is within a thousandth of a row of the stop.
        {299.8, ui::ScrollDirection::forward, 300},
        {300.2, ui::ScrollDirection::reverse, 300},
        {440, ui::ScrollDirection::idle, 300},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stops.pixelsOf(stops.stopFor(c.at, c.direction)), c.restsAt) << c.at << " " << int(c.direction);

    // A row extent of zero or a range of zero leaves nothing to snap to.
    EXPECT_FALSE((ui::RowStops{0, 1000, 0}.canSnap()));
    EXPECT_FALSE((ui::RowStops{0, 0, 300}.canSnap()));
    // A range shorter than one row still has two stops, its start and its end.
    EXPECT_EQ((ui::RowStops{0, 100, 300}.lastStop()), 1);
}

TEST(RowSnapScrollPhysics, AWheelBurstSettlesOnARowInItsDirection)
{
    struct Case
    {
        const char *name;
        int startAt;
        double step;
        double restsAt;
    };
    // The first two cases both pass through 800 and differ only in direction. The third lands on
    // 299.8, which counts as the stop at 300, so it does not run on to 0.
    const Case cases[] = {
        {"towards the start", 900, -100, 600},
        {"towards the end", 700, 100, 1000},
        {"just past a stop towards the start", 400, -100.2, 300},
    };
    for (const auto &c : cases) {
        ScrollScene<ui::RowSnapScrollPosition> scene(std::make_shared<ui::RowSnapScrollPhysics>());
        scene.position->setRowExtent(300);
        scene.position->jumpTo(c.startAt);
        scene.position->pointerScroll(c.step);
        EXPECT_TRUE(scene.position->settlePending()) << c.name;
        // The wait is 200 ms: at 199 the offset is still where the wheel left it, and one more
        // millisecond starts the motion.
        scene.clock.advance(199ms);
        EXPECT_EQ(scene.position->pixels(), c.startAt + c.step) << c.name;
        scene.clock.advance(1ms);
        EXPECT_TRUE(scene.position->isScrolling()) << c.name;
        scene.clock.settle();
        EXPECT_EQ(scene.position->pixels(), c.restsAt) << c.name;
        EXPECT_FALSE(scene.position->isScrolling()) << c.name;
    }
}

TEST(RowSnapScrollPhysics, ANewStepOrADragRestartsTheWait)
{
    ScrollScene<ui::RowSnapScrollPosition> scene(std::make_shared<ui::RowSnapScrollPhysics>());
    scene.position->setRowExtent(300);
    scene.position->jumpTo(900);
    scene.position->pointerScroll(-100);
    scene.clock.advance(150ms);
    scene.position->pointerScroll(-100);
    // 300 ms have passed since the first step but only 150 since the second, so the position still
    // rests at 700. The next 50 ms complete the wait, and 700 moving towards the start settles on
    // 600.
    scene.clock.advance(150ms);
    EXPECT_EQ(scene.position->pixels(), 700);
    scene.clock.advance(50ms);
    scene.clock.settle();
    EXPECT_EQ(scene.position->pixels(), 600);

    scene.position->pointerScroll(100);
    scene.position->dragStart();
    EXPECT_FALSE(scene.position->settlePending());
    // Well past the 200 ms wait. The drag has not ended, so nothing may pull the position off 700.
    scene.clock.advance(500ms);
    EXPECT_EQ(scene.position->pixels(), 700);
}

TEST(RowSnapScrollPhysics, ReleasesSnapToTheNearestStop)
{
    ScrollScene<ui::RowSnapScrollPosition> scene(std::make_shared<ui::RowSnapScrollPhysics>());
    scene.position->setRowExtent(300);
    // A slow release halfway into the last interval goes up to the end.
    scene.position->dragStart();
    // 800 is halfway between the stops at 600 and 1000, and a half rounds up.
    scene.position->dragUpdate(800);
    scene.position->dragEnd(5);
    scene.clock.settle();
    EXPECT_EQ(scene.position->pixels(), 1000);

    // A fast one flings, then snaps where the fling comes to rest.
    scene.position->jumpTo(100);
    scene.position->dragStart();
    scene.position->dragUpdate(10);
    scene.position->dragEnd(900);
    scene.clock.advance(50ms);
    EXPECT_TRUE(scene.position->isScrolling());
    scene.clock.settle();
    const double rest = scene.position->pixels();
    // 110 is where the finger let go, so the fling has to carry on from there. How far it runs
    // depends on the friction, so either of the next two row stops is accepted.
    EXPECT_GT(rest, 110);
    EXPECT_TRUE(rest == 300 || rest == 600) << rest;
}

TEST(RowSnapScrollPhysics, WithoutRowsTheParentActsAlone)
{
    // The extent also picks the case: 0 gives a range of 1000 without rows, 300 gives rows without
    // a range.
    for (const double extent : {0.0, 300.0}) {
        // No rows, or content shorter than the viewport.
        ScrollScene<ui::RowSnapScrollPosition> scene(std::make_shared<ui::RowSnapScrollPhysics>(), extent ? 0 : 1000);
        scene.position->setRowExtent(extent);
        scene.position->jumpTo(extent ? 0 : 440);
        scene.position->pointerScroll(-20);
        scene.position->dragStart();
        scene.position->dragEnd(5);
        scene.clock.settle();
        // 440 less 20 stays at 420 after the slow release; with rows of 300 it would have snapped
        // to 300.
        EXPECT_EQ(scene.position->pixels(), extent ? 0 : 420) << extent;
    }
}

TEST(NextClampingScrollPhysics, ReleasesWithinAndOutOfRange)
{
    ScrollScene scene(std::make_shared<ui::NextClampingScrollPhysics>());
    // Content shrank under the offset: a release puts it back on the extent.
    scene.position->jumpTo(1000);
    scene.position->applyNewDimensions(0, 600);
    // The checks below mean nothing unless the shrink left the position at 1000, beyond the new
    // end of 600.
    ASSERT_TRUE(scene.position->metrics().outOfRange());
    scene.position->goBallistic(300);
    // One frame is enough: the return to the extent is a jump, even though the release velocity
    // pointed outwards.
    scene.clock.pumpFrame();
    EXPECT_EQ(scene.position->pixels(), 600);

    // At an extent and moving outwards: no motion.
    EXPECT_EQ(scene.position->physics().createBallisticSimulation(*scene.position, 500), nullptr);
    EXPECT_EQ(scene.position->physics().createBallisticSimulation(*scene.position, 5), nullptr);
    // A fling inwards stops within the extents.
    scene.position->goBallistic(-4000);
    scene.clock.settle();
    // Only the bounds are checked, as the length of the fling depends on the friction.
    EXPECT_GE(scene.position->pixels(), 0);
    EXPECT_LT(scene.position->pixels(), 600);
}

} // namespace
