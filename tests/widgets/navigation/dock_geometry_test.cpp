/*
 * Checks the dock's geometry functions by feeding in numbers and comparing the rectangles,
 * positions and opacities that come out. The tests share no state beyond a bar width and a slot
 * count, and many are tables of named cases run in a loop. Two units recur: pixels across the bar,
 * and slot positions, where 0 is the centre of the first slot and 1.5 lies half way between slots
 * 1 and 2. What positionAt returns is the kind of value that indexAt, leanAt and flingTarget take.
 */
#include "app/widgets/navigation/dock_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dockgeometrytest {

// Four slots of 72 px: the bar is 296 wide, its item area 288.
constexpr double kBar = 296;
// The 8 px that are not slots split into 4 px at each end, so the centre of slot i is at 40 + 72 *
// i: 40, 112, 184 and 256.
constexpr int kSlots = 4;

// Allows for rounding in the scaled sizes. EXPECT rather than ASSERT reports every differing edge
// of a rectangle at once.
void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(DockGeometry, LabelsShrinkToNinetyPercentThenAreCut)
{
    struct Case
    {
        const char *name;
        double widest;
        double scale;
        bool overflows;
    };
    // The room for a label is 4 px less than its slot, 68 of 72. A widest label of 75 gives 68 /
    // 75, about 0.907, which is above the floor of 0.9. At 90 the ratio would be 0.756, so the
    // scale stops at 0.9 and the label, still 81 px wide, is cut.
    const Case cases[] = {
        {"fits", 60, 1, false},
        {"exactly fits", 68, 1, false},
        {"shrinks and fits", 75, 68.0 / 75, false},
        {"cut", 90, 0.9, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const dock::LabelFit fit = dock::labelFit(kBar - 8, kSlots, c.widest);
        EXPECT_DOUBLE_EQ(fit.slot, 72);
        EXPECT_DOUBLE_EQ(fit.available, 68);
        EXPECT_NEAR(fit.scale, c.scale, 1e-12);
        EXPECT_NEAR(fit.labelSize(), 10 * c.scale, 1e-12);
        EXPECT_EQ(fit.overflows(c.widest), c.overflows);
    }
    // A shorter label at the shared scale of a long one is not cut.
    EXPECT_FALSE(dock::labelFit(kBar - 8, kSlots, 90).overflows(70));
    // Without labels nothing shrinks, however narrow the area.
    EXPECT_DOUBLE_EQ(dock::labelFit(0, 0, 0).scale, 1);
}

TEST(DockGeometry, LensAtRestLiftedAndFast)
{
    struct Case
    {
        const char *name;
        double lift;
        double offset;
        double speed;
        QRectF expected;
    };
    // Lift adds 14 px on each side, and offset counts slots. Speed acts by its size, not its sign,
    // and up to 8 slots/s: width grows to 1.25 times and height falls to 0.875 times, about the
    // centre, so 72 becomes 90 and x moves by -9. The last case applies half of that to the lifted
    // 100 by 82 lens, centred at 0.5 * 72 + 36 = 72.
    const Case cases[] = {
        {"at rest covers one slot", 0, 0, 0, {0, 0, 72, 54}},
        {"on the next slot", 0, 1, 0, {72, 0, 72, 54}},
        {"fully lifted overhangs 14 px all round", 1, 0, 0, {-14, -14, 100, 82}},
        {"at 8 slots/s wider and flatter", 0, 0, 8, {-9, 3.375, 90, 47.25}},
        {"faster stretches no more", 0, 0, -20, {-9, 3.375, 90, 47.25}},
        {"lifted at 4 slots/s half way between", 1, 0.5, 4, {72 - 56.25, -14 + 82 * 0.0625 / 2, 112.5, 82 * 0.9375}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(dock::lensRect(72, 54, c.lift, c.offset, c.speed), c.expected);
    }
}

TEST(DockGeometry, SlotPositionsUnderAPointer)
{
    struct Case
    {
        const char *name;
        double x;
        double width;
        int count;
        bool rtl;
        double expected;
    };
    // Between the ends the position is (x - 4) / 72 - 0.5, so 148 gives 2 - 0.5 = 1.5. Right to
    // left measures from the other edge. A bar of 8 px has no room for slots and a count of 0 has
    // none to divide by; both give 0.
    const Case cases[] = {
        {"first slot's centre", 40, kBar, kSlots, false, 0},
        {"between slots 1 and 2", 148, kBar, kSlots, false, 1.5},
        {"last slot's centre", 256, kBar, kSlots, false, 3},
        {"right to left: first slot at the right", 256, kBar, kSlots, true, 0},
        {"right to left: last slot at the left", 40, kBar, kSlots, true, 3},
        {"a bar of 8 px", 5, 8, kSlots, false, 0},
        {"no destinations", 40, kBar, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dock::positionAt(c.x, c.width, c.count, c.rtl), c.expected, 1e-12);
    }
    // Past the ends the lens is held within 0.35 slot.
    for (const double x : {300.0, 400.0, 2000.0}) {
        const double p = dock::positionAt(x, kBar, kSlots, false);
        EXPECT_GT(p, 3);
        EXPECT_LT(p, 3.35);
        // The pull past the first slot mirrors the one past the last: x = 300 and x = -4 lie
        // equally far outside.
        EXPECT_NEAR(dock::positionAt(kBar - x, kBar, kSlots, false), -(p - 3), 1e-12);
    }
    // The hold is gradual and not a hard stop, so the lens still moves as the pointer goes further
    // out.
    EXPECT_LT(dock::positionAt(300, kBar, kSlots, false), dock::positionAt(400, kBar, kSlots, false));
}

TEST(DockGeometry, NearestSlotLeanAndRest)
{
    // Halves round up, so 0.5 goes to slot 1 and 2.5 to slot 3. Results are held to the existing
    // slots, and a count of 0 gives 0.
    EXPECT_EQ(dock::indexAt(0.5, kSlots), 1);
    EXPECT_EQ(dock::indexAt(1.49, kSlots), 1);
    EXPECT_EQ(dock::indexAt(2.5, kSlots), 3);
    EXPECT_EQ(dock::indexAt(-0.5, kSlots), 0);
    EXPECT_EQ(dock::indexAt(9, kSlots), 3);
    EXPECT_EQ(dock::indexAt(2, 0), 0);

    // The lens leans a fifth of the way from the nearest slot to the pointer: 1.4 is 0.4 past slot
    // 1, giving 1 + 0.08, and 1.6 is 0.4 short of slot 2, giving 2 - 0.08.
    EXPECT_NEAR(dock::leanAt(1.4, kSlots), 1.08, 1e-12);
    EXPECT_NEAR(dock::leanAt(1.6, kSlots), 1.92, 1e-12);

    struct Case
    {
        const char *name;
        std::optional<double> hover;
        int selected;
        double expected;
    };
    // The selection is clamped before it is compared with the hovered slot. In the last case 7
    // becomes 3, hover 3.3 is nearest to 3 as well, and the lens leans to 3 + 0.3 / 5 = 3.06.
    const Case cases[] = {
        {"hover over the selected slot leans", 1.4, 1, 1.08},
        {"hover elsewhere keeps the selection", 2.2, 1, 1},
        {"no hover", std::nullopt, 2, 2},
        {"selection past the end", std::nullopt, 9, 3},
        {"selection before the start", std::nullopt, -2, 0},
        {"hover over the clamped selection", 3.3, 7, 3.06},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dock::lensRest(c.hover, c.selected, kSlots), c.expected, 1e-12);
    }
}

TEST(DockGeometry, SlideThresholdAndStretch)
{
    EXPECT_FALSE(dock::slides(17.99));
    EXPECT_TRUE(dock::slides(18));
    EXPECT_TRUE(dock::slides(-18));

    const QSizeF bar(kBar, 62);
    EXPECT_EQ(dock::stretchAt(0, bar), 0);
    EXPECT_EQ(dock::stretchAt(kBar, bar), 0);
    // About 13.56 px for this bar. The stretch nears this limit without reaching it, even 5000 px
    // out, and has the opposite sign at the start edge.
    const double limit = 0.21875 * 62;
    for (const double beyond : {1.0, 50.0, 5000.0}) {
        SCOPED_TRACE(beyond);
        const double right = dock::stretchAt(kBar + beyond, bar);
        EXPECT_GT(right, 0);
        EXPECT_LT(right, limit);
        EXPECT_DOUBLE_EQ(dock::stretchAt(-beyond, bar), -right);
    }
}

TEST(DockGeometry, FlingCarriesAtMostOneSlot)
{
    struct Case
    {
        const char *name;
        double goal;
        double velocity;
        int candidate;
        double width;
        int count;
        bool rtl;
        int expected;
    };
    // 1500 px/s over 72 px slots projects 2.08 slots.
    const Case cases[] = {
        {"fast release, one slot past", 1, 1500, 1, kBar, kSlots, false, 2},
        {"fast release back, one slot before", 2, -1500, 2, kBar, kSlots, false, 1},
        {"never past the last slot", 3, 1500, 3, kBar, kSlots, false, 3},
        {"never before the first slot", 0, -1500, 0, kBar, kSlots, false, 0},
        {"slow release stays", 1.2, 100, 1, kBar, kSlots, false, 1},
        {"goal ahead of the candidate", 1.4, 300, 1, kBar, kSlots, false, 2},
        {"right to left mirrors", 2, 1500, 2, kBar, kSlots, true, 1},
        {"a bar of 8 px does not fling", 1, 1500, 1, 8, kSlots, false, 1},
        {"no destinations do not fling", 0, 1500, 0, kBar, 0, false, 0},
    };
    // The speed is projected a tenth of a second ahead: 1500 * 0.1 / 72 is 2.08 slots. From goal 1
    // that reaches 3.08, but the result is held to one slot from the candidate, so 2. At 300 px/s
    // the gain is 0.42, and 1.4 + 0.42 rounds to 2. Right to left flips the sign of the velocity.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dock::flingTarget(c.goal, c.velocity, c.candidate, c.width, c.count, c.rtl), c.expected);
    }
}

TEST(DockGeometry, HoverAndParallax)
{
    // Measured from the start of the item area, so the 4 px at the bar's end are not included: 1.5
    // * 72 = 108.
    expectRect(dock::hoverRect(1.5, 72, 54), {108, 0, 72, 54});
    EXPECT_DOUBLE_EQ(dock::hoverOpacity(-1), 0);
    // The progress is held to 0..1 and scaled by 0.08, so values outside that range cannot give a
    // negative or stronger tint.
    EXPECT_DOUBLE_EQ(dock::hoverOpacity(0.5), 0.04);
    EXPECT_DOUBLE_EQ(dock::hoverOpacity(3), 0.08);

    EXPECT_DOUBLE_EQ(dock::parallaxTarget(std::nullopt, 2), 0);
    // A tenth of the distance from the selected slot, as long as that is at most half a slot. At
    // 0.5 it still counts, at 0.6 the shift falls back to 0.
    EXPECT_NEAR(dock::parallaxTarget(2.3, 2), 0.03, 1e-12);
    EXPECT_NEAR(dock::parallaxTarget(1.6, 2), -0.04, 1e-12);
    EXPECT_NEAR(dock::parallaxTarget(2.5, 2), 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(dock::parallaxTarget(2.6, 2), 0);
}

TEST(DockGeometry, ShadowsThreeTimesStrongerOnDark)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        const double m = dark ? 3 : 1;
        const auto shadows = dock::dockShadows(QColor(0, 0, 0), dark);
        // QColor stores alpha as an integer, so it does not come back exactly; hence the wider
        // tolerance.
        EXPECT_NEAR(shadows[0].color.alphaF(), 0.08 * m, 1e-3);
        EXPECT_EQ(shadows[0].offset, QPointF(0, 8));
        EXPECT_DOUBLE_EQ(shadows[0].blurRadius, 24);
        EXPECT_NEAR(shadows[1].color.alphaF(), 0.04 * m, 1e-3);
        EXPECT_EQ(shadows[1].offset, QPointF(0, 1));
        EXPECT_DOUBLE_EQ(shadows[1].blurRadius, 3);
    }
}

TEST(DockGeometry, HeightMarginAndInset)
{
    struct Case
    {
        const char *name;
        double textScale;
        double bottomInset;
        double height;
        double margin;
        double inset;
    };
    // The margin is the larger of 21 and the system inset, not their sum, and the last column is
    // height plus margin: 62 + 34 = 96, 65 + 21 = 86.
    const Case cases[] = {
        {"normal text", 1, 0, 62, 21, 83},
        {"a system bottom inset", 1, 34, 62, 34, 96},
        {"a small system inset", 1, 12, 62, 21, 83},
        {"text scale 1.3", 1.3, 0, 65, 21, 86},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dock::heightOf(c.textScale), c.height, 1e-12);
        EXPECT_DOUBLE_EQ(dock::bottomMarginOf(c.bottomInset), c.margin);
        EXPECT_NEAR(dock::insetOf(c.textScale, c.bottomInset), c.inset, 1e-12);
    }
    // Each slot adds 72 px to the fixed 8. With five slots there is no cap, which infinity
    // expresses.
    EXPECT_DOUBLE_EQ(dock::barWidthCap(4), 296);
    EXPECT_DOUBLE_EQ(dock::barWidthCap(3), 224);
    EXPECT_DOUBLE_EQ(dock::barWidthCap(0), 8);
    EXPECT_TRUE(std::isinf(dock::barWidthCap(5)));
}

TEST(DockGeometry, HitSlopLandsOnTheSpine)
{
    const QSizeF bar(kBar, 62);
    struct Case
    {
        const char *name;
        QPointF press;
        std::optional<QPointF> expected;
    };
    // A press inside the bar comes back unchanged. One just outside moves to the middle height,
    // 31, with x held between 31 and 296 - 31 = 265, so -6 becomes 31 and 302 becomes 265. At 10
    // px away the press is not taken.
    const Case cases[] = {
        {"inside", {100, 20}, QPointF(100, 20)},
        {"6 px below, same x", {100, 68}, QPointF(100, 31)},
        {"6 px above", {200, -6}, QPointF(200, 31)},
        {"6 px beside the start", {-6, 20}, QPointF(31, 31)},
        {"6 px beside the end", {kBar + 6, 50}, QPointF(kBar - 31, 31)},
        {"10 px below", {100, 72}, std::nullopt},
        {"10 px beside the start", {-10, 31}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dock::hitSlopTarget(c.press, bar), c.expected);
    }
    // A bar without width or height takes no press, even one at its own origin.
    EXPECT_EQ(dock::hitSlopTarget({0, 0}, QSizeF(0, 62)), std::nullopt);
    EXPECT_EQ(dock::hitSlopTarget({2, 2}, QSizeF(62, 0)), std::nullopt);
}

TEST(DockGeometry, TrailingPopsInAndFadesOut)
{
    const dock::Materialize start = dock::materialize(0, true);
    EXPECT_DOUBLE_EQ(start.scale, 0.5);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_DOUBLE_EQ(start.blurSigma, 6);
    // Fully opaque and sharp from half way.
    const dock::Materialize half = dock::materialize(0.5, true);
    EXPECT_DOUBLE_EQ(half.opacity, 1);
    EXPECT_DOUBLE_EQ(half.blurSigma, 0);
    // The entry curve ends close to 1 but need not hit it exactly, unlike the exit, which is
    // compared exactly below.
    EXPECT_NEAR(dock::materialize(1, true).scale, 1, 1e-3);
    // Samples the whole entry, because the scale must pass 1 on the way before it settles.
    double largest = 0;
    for (int i = 0; i <= 100; ++i)
        largest = std::max(largest, dock::materialize(i / 100.0, true).scale);
    EXPECT_GT(largest, 1);

    // On the way out the value still means how present the item is: 1 is fully shown and 0 is
    // gone. The exit shrinks to 0.7, less than the 0.5 from which the entry starts.
    const dock::Materialize gone = dock::materialize(0, false);
    EXPECT_DOUBLE_EQ(gone.scale, 0.7);
    EXPECT_DOUBLE_EQ(gone.opacity, 0);
    EXPECT_DOUBLE_EQ(gone.blurSigma, 6);
    EXPECT_DOUBLE_EQ(dock::materialize(1, false).scale, 1);

    // The blur follows the opacity and is dropped below 0.05.
    for (int i = 0; i <= 200; ++i) {
        const dock::Materialize m = dock::materialize(i / 200.0, false);
        // At opacity 0.5 the blur is 3. At 0.995 it would be 0.03, which counts as none.
        const double sigma = (1 - m.opacity) * 6;
        EXPECT_DOUBLE_EQ(m.blurSigma, sigma > 0.05 ? sigma : 0);
    }
}

} // namespace dockgeometrytest
