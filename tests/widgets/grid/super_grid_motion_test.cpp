/*
 * Checks the grid's calculations as plain functions, with no widgets or clock: reordering on
 * hover, matching items by key, the shake pose, the lift's shadows and scale, the flight's
 * rectangle and spring, and the scroll that reveals a slot. Expected values are worked out by
 * hand, including inputs outside the normal range, such as t above 1 or empty sizes.
 */
#include "app/widgets/grid/super_grid_motion.h"

#include "tests/widgets/grid/super_grid_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace supergridmotiontest {

using supergridtest::itemsOf;
using supergridtest::keysOf;

struct HoverCase
{
    const char *dragged;
    const char *hovered;
    QStringList expected;
};

// The dragged card is taken out and put back at the index the hovered one had. For 0 over 3,
// taking out 0 leaves 1, 2, 3, and index 3 is then the end. So a card dragged forward lands after
// the hovered one, and one dragged backward lands before it.
TEST(SuperGridMotion, HoverMovesTheDraggedCardToTheHoveredPlace)
{
    const std::vector<HoverCase> cases{
        {"0", "3", {"1", "2", "3", "0"}},
        {"3", "0", {"3", "0", "1", "2"}},
        {"1", "2", {"0", "2", "1", "3"}},
        {"2", "1", {"0", "2", "1", "3"}},
    };
    const auto items = itemsOf({"0", "1", "2", "3"});
    for (const HoverCase &c : cases) {
        const auto moved = supergrid::movedOnHover(items, c.dragged, c.hovered);
        ASSERT_TRUE(moved) << c.dragged << " over " << c.hovered;
        EXPECT_EQ(keysOf(*moved), c.expected) << c.dragged << " over " << c.hovered;
    }
}

// An empty result means no move, which spares callers from comparing lists.
TEST(SuperGridMotion, HoverWithoutTwoDistinctKnownKeysMovesNothing)
{
    const auto items = itemsOf({"a", "b"});
    EXPECT_FALSE(supergrid::movedOnHover(items, "a", "a"));
    EXPECT_FALSE(supergrid::movedOnHover(items, "a", "gone"));
    EXPECT_FALSE(supergrid::movedOnHover(items, "gone", "b"));
}

// Spans are ignored, but order and length count.
TEST(SuperGridMotion, KeyLookupsCompareKeysOnly)
{
    auto wide = itemsOf({"a", "b"});
    wide[1].crossAxisCellCount = 2;
    EXPECT_TRUE(supergrid::sameKeys(itemsOf({"a", "b"}), wide));
    EXPECT_FALSE(supergrid::sameKeys(itemsOf({"b", "a"}), wide));
    EXPECT_FALSE(supergrid::sameKeys(itemsOf({"a"}), wide));
    EXPECT_EQ(supergrid::indexOfKey(wide, "b"), 1);
    EXPECT_EQ(supergrid::indexOfKey(wide, "c"), -1);
}

// The order comes from the working list and the contents from the incoming one. Card a takes its
// new span of 4 at its old place, and c, which has no incoming item, stays as it was.
TEST(SuperGridMotion, RefreshKeepsTheWorkingOrderAndTakesTheNewItems)
{
    const auto working = itemsOf({"b", "a", "c"});
    auto incoming = itemsOf({"a", "b"});
    incoming[0].crossAxisCellCount = 4;
    const auto refreshed = supergrid::refreshedInOrder(working, incoming);
    EXPECT_EQ(keysOf(refreshed), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(refreshed[1].crossAxisCellCount, 4);
    EXPECT_EQ(refreshed[2], working[2]);
}

// The phase grows by 1.7 per index and the cycle counts run 6, 7, 5 and then 6 again. The phases
// are compared with a tolerance because 3 * 1.7 need not equal 5.1 exactly in floating point.
TEST(SuperGridMotion, FourCardsShakeOutOfStep)
{
    const std::vector<supergrid::ShakeRhythm> expected{{6, 0}, {7, 1.7}, {5, 3.4}, {6, 5.1}};
    for (int index = 0; index < 4; ++index) {
        const auto rhythm = supergrid::shakeRhythm(index);
        EXPECT_EQ(rhythm.cycles, expected[index].cycles) << index;
        EXPECT_NEAR(rhythm.phase, expected[index].phase, 1e-12) << index;
    }
}

TEST(SuperGridMotion, UnboundedCardsOnlyBobWhileBoundedOnesAlsoRock)
{
    const double inf = std::numeric_limits<double>::infinity();
    const auto placed = supergrid::shakePose(1, 0.25, QSizeF(200, inf));
    EXPECT_EQ(placed.rotation, 0);
    // Card 1 makes 7 cycles with phase 1.7, so a quarter of the loop gives 3.5π + 1.7.
    const double theta = 2 * std::numbers::pi * 7 * 0.25 + 1.7;
    EXPECT_NEAR(placed.dy, 1.25 * std::cos(theta), 1e-12);

    const auto leaving = supergrid::shakePose(1, 0.25, QSizeF(200, 100));
    // The rock has an amplitude of 2.5 / 100 = 0.025 here. An infinite extent brings it to zero,
    // while the bob does not depend on the size.
    EXPECT_NEAR(leaving.rotation, 2.5 / 100 * std::sin(theta), 1e-12);
    EXPECT_NEAR(leaving.dy, placed.dy, 1e-12);

    // An empty card gets no rotation instead of a division by zero.
    EXPECT_EQ(supergrid::shakePose(0, 0.5, QSizeF(0, 0)).rotation, 0);
    // The loop closes: value 1 is value 0.
    EXPECT_NEAR(supergrid::shakePose(2, 1, QSizeF(80, 60)).rotation,
                supergrid::shakePose(2, 0, QSizeF(80, 60)).rotation, 1e-12);
}

TEST(SuperGridMotion, LiftFadesItsShadowsAndGrowthWithT)
{
    const auto full = supergrid::liftedShadows(1);
    EXPECT_EQ(full[0].offset, QPointF(0, 5));
    EXPECT_EQ(full[0].blurRadius, 5);
    EXPECT_EQ(full[0].spread, -3);
    EXPECT_EQ(full[0].color.alpha(), 0x33);
    EXPECT_EQ(full[1].offset, QPointF(0, 8));
    EXPECT_EQ(full[1].color.alpha(), 0x24);
    EXPECT_EQ(full[2].blurRadius, 14);
    EXPECT_EQ(full[2].color.alpha(), 0x1F);

    // Offset and blur scale with t: the second shadow's y offset goes from 8 to 4.
    const auto half = supergrid::liftedShadows(0.5);
    EXPECT_DOUBLE_EQ(half[1].blurRadius, 5);
    EXPECT_DOUBLE_EQ(half[1].offset.y(), 4);
    // t is clamped to 0..1, so an overshooting animation can neither darken the shadows nor give a
    // negative alpha.
    EXPECT_EQ(supergrid::liftedShadows(2), full);
    for (const ui::BoxShadow &shadow : supergrid::liftedShadows(-1))
        EXPECT_EQ(shadow.color.alpha(), 0);

    // Growth is 3 % at full lift, held between 1 and 1.03.
    EXPECT_DOUBLE_EQ(supergrid::liftedScale(1), 1.03);
    EXPECT_DOUBLE_EQ(supergrid::liftedScale(1.4), 1.03);
    EXPECT_DOUBLE_EQ(supergrid::liftedScale(-0.2), 1);
}

TEST(SuperGridMotion, FlightInterpolatesEachEdgeAndPassesTheTarget)
{
    const QRectF start(100, 400, 80, 40);
    const QRectF target(0, 0, 160, 80);
    const auto half = supergrid::flightFrame(start, target, 0.5);
    // Left goes from 100 to 0 and right from 180 to 160, so halfway they are 50 and 170, a width
    // of 120. Scale is that width over the target's: 120 / 160 = 0.75.
    EXPECT_EQ(half.rect, QRectF(50, 200, 120, 60));
    EXPECT_DOUBLE_EQ(half.scale, 0.75);
    EXPECT_EQ(supergrid::flightFrame(start, target, 0).rect, start);
    EXPECT_EQ(supergrid::flightFrame(start, target, 1).rect, target);
    // t is not clamped here, so the spring's overshoot stays visible. Left is 100 - 110 = -10,
    // right is 180 - 22 = 158, and the scale is 168 / 160 = 1.05.
    const auto over = supergrid::flightFrame(start, target, 1.1);
    EXPECT_NEAR(over.rect.left(), -10, 1e-9);
    EXPECT_NEAR(over.scale, 1.05, 1e-9);
    // A target with no width leaves nothing to divide by, so the scale falls back to 1.
    EXPECT_EQ(supergrid::flightFrame(start, QRectF(0, 0, 0, 0), 0.5).scale, 1);
}

TEST(SuperGridMotion, FlightSpringSettlesWithTheLandingTolerance)
{
    // Runs from 0 to 1 with no starting speed. At 0.3 s it is over 4 % past the target and not yet
    // done.
    ui::SpringSimulation spring(supergrid::flightSpring(), 0, 1, 0, supergrid::flightTolerance());
    EXPECT_GT(spring.x(0.3), 1.04);
    EXPECT_FALSE(spring.isDone(0.3));
    EXPECT_TRUE(spring.isDone(1.0));
}

struct RevealCase
{
    const char *name;
    double offset;
    double top;
    double bottom;
    std::optional<double> expected;
};

// A slot below is aligned by its bottom, 900 - 500 = 400, and one above by its top. A slot of 700
// cannot fit in 500, so its top wins. Results are held to the scroll range: 1600 - 500 = 1100
// becomes 1000, and -40 becomes 0.
TEST(SuperGridMotion, RevealScrollsTheLeastThatShowsTheSlot)
{
    // A 500 px viewport over content that scrolls from 0 to 1000.
    const std::vector<RevealCase> cases{
        {"visible", 200, 300, 600, std::nullopt},
        {"below", 0, 700, 900, 400},
        {"above", 600, 100, 300, 100},
        {"taller than the viewport", 0, 300, 1000, 300},
        {"past the end", 0, 1400, 1600, 1000},
        {"before the start", 300, -40, 100, 0},
    };
    for (const RevealCase &c : cases) {
        const supergrid::RevealScroll scroll{c.offset, 500, 0, 1000};
        EXPECT_EQ(supergrid::revealOffset(scroll, c.top, c.bottom), c.expected) << c.name;
    }
}

} // namespace supergridmotiontest
