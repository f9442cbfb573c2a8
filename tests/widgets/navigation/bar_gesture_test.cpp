#include "app/widgets/navigation/bar_gesture.h"

#include "app/widgets/navigation/dock_geometry.h"

#include <gtest/gtest.h>

namespace bargesturetest {

// Four slots of 72 px, centred at x 40, 112, 184 and 256; slot 0 selected.
const dock::BarFrame kBar{296, 62, 4, 0, false};

// Where the lens is headed after a slide that ended at `x`.
double lensGoal(double x, const dock::BarFrame &bar)
{
    return dock::positionAt(x, bar.width, bar.count, bar.rightToLeft);
}

// Slides the pressed pointer from `from` to `to` a pixel at a time and
// returns the clicks played.
int slide(dock::BarGesture &gesture, double from, double to, const dock::BarFrame &bar = kBar)
{
    int clicks = 0;
    const double step = to > from ? 1 : -1;
    for (double x = from + step; step > 0 ? x <= to : x >= to; x += step)
        clicks += gesture.move(x, bar).clicks;
    return clicks;
}

TEST(BarGesture, ATapMovesTheLensOnPressAndReportsOnceOnRelease)
{
    dock::BarGesture gesture;
    const dock::GestureStep down = gesture.press(184, kBar);
    EXPECT_EQ(down.lens, 2);
    EXPECT_EQ(down.lift, 1);
    EXPECT_FALSE(down.report);
    const dock::GestureStep up = gesture.release(2, 0, kBar);
    EXPECT_EQ(up.lens, 2);
    EXPECT_EQ(up.lift, 0);
    EXPECT_EQ(up.stretch, 0);
    EXPECT_EQ(up.report, 2);
    EXPECT_EQ(down.clicks + up.clicks, 0);
    EXPECT_FALSE(gesture.candidate());

    // A tap on the selected slot reports nothing.
    gesture.press(40, kBar);
    EXPECT_FALSE(gesture.release(0, 0, kBar).report);
}

TEST(BarGesture, TheSlideStartsExactlyAtItsThreshold)
{
    dock::BarGesture gesture;
    gesture.press(112, kBar);
    EXPECT_FALSE(gesture.move(129, kBar).lens);
    EXPECT_FALSE(gesture.sliding());
    const dock::GestureStep step = gesture.move(130, kBar);
    EXPECT_TRUE(gesture.sliding());
    EXPECT_TRUE(step.lensTracks);
    EXPECT_DOUBLE_EQ(*step.lens, 1.25);
    // Once sliding, small moves follow too.
    EXPECT_TRUE(gesture.move(125, kBar).lens);
}

TEST(BarGesture, EachSlotCrossedClicksOnce)
{
    dock::BarGesture gesture;
    gesture.press(40, kBar);
    EXPECT_EQ(slide(gesture, 40, 256), 3);
    EXPECT_EQ(gesture.candidate(), 3);
    EXPECT_EQ(slide(gesture, 256, 112), 2);
}

TEST(BarGesture, AFastReleaseCarriesAtMostOneSlotAndStaysWithinTheEnds)
{
    struct Case
    {
        const char *name;
        double pressX;
        double slideTo;
        double velocity;
        dock::BarFrame bar;
        int commit;
        int clicks;
    };
    dock::BarFrame rtl = kBar;
    rtl.rightToLeft = true;
    // 1500 px/s projects 2.08 slots.
    const Case cases[] = {
        {"one slot past the candidate", 112, 160, 1500, kBar, 3, 1},
        {"not past the last slot", 184, 256, 1500, kBar, 3, 0},
        {"not before the first slot", 112, 60, -1500, kBar, 0, 0},
        {"a slow release stays", 112, 160, 50, kBar, 2, 0},
        {"right to left mirrors the fling", 184, 140, -1500, rtl, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dock::BarGesture gesture;
        gesture.press(c.pressX, c.bar);
        slide(gesture, c.pressX, c.slideTo, c.bar);
        const double goal = lensGoal(c.slideTo, c.bar);
        const dock::GestureStep up = gesture.release(goal, c.velocity, c.bar);
        EXPECT_EQ(up.lens, c.commit);
        EXPECT_EQ(up.clicks, c.clicks);
    }
    // Without a slide a fast release does not fling.
    dock::BarGesture tap;
    tap.press(112, kBar);
    EXPECT_EQ(tap.release(1, 5000, kBar).report, 1);
}

TEST(BarGesture, ACancelAfterSlidingReturnsToTheSelection)
{
    dock::BarGesture gesture;
    gesture.press(40, kBar);
    slide(gesture, 40, 200);
    const dock::GestureStep step = gesture.cancel(kBar);
    EXPECT_EQ(step.lens, 0);
    EXPECT_EQ(step.lift, 0);
    EXPECT_EQ(step.stretch, 0);
    EXPECT_FALSE(step.report);
}

TEST(BarGesture, PastTheLastSlotTheLensAndStretchStayWithinTheirLimits)
{
    dock::BarGesture gesture;
    gesture.press(256, kBar);
    for (const double x : {300.0, 500.0, 5000.0}) {
        const dock::GestureStep step = gesture.move(x, kBar);
        EXPECT_GT(*step.lens, 3);
        EXPECT_LT(*step.lens, 3.35);
        EXPECT_GT(*step.stretch, 0);
        EXPECT_LT(*step.stretch, 0.21875 * 62);
    }
}

TEST(BarGesture, EdgeConfigurations)
{
    // Right to left, the first slot is at the right.
    dock::BarFrame rtl = kBar;
    rtl.rightToLeft = true;
    dock::BarGesture mirrored;
    EXPECT_EQ(mirrored.press(256, rtl).lens, 0);

    // No destinations: nothing moves and nothing is reported.
    dock::BarFrame empty = kBar;
    empty.count = 0;
    dock::BarGesture none;
    const dock::GestureStep down = none.press(100, empty);
    EXPECT_FALSE(down.lens);
    EXPECT_FALSE(down.lift);
    EXPECT_FALSE(none.move(200, empty).lens);
    EXPECT_FALSE(none.release(0, 1500, empty).report);

    // A selection past the end: a cancel shows the last slot, a release there still reports.
    dock::BarFrame outside = kBar;
    outside.selected = 9;
    dock::BarGesture far;
    far.press(256, outside);
    slide(far, 256, 200, outside);
    EXPECT_EQ(far.cancel(outside).lens, 3);
    far.press(256, outside);
    EXPECT_EQ(far.release(3, 0, outside).report, 3);
}

} // namespace bargesturetest
