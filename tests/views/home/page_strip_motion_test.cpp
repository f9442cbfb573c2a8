/*
 * Checks how a strip of pages plans its move to a requested page. toPage returns a plan with a
 * start, an end and a serial; the caller drives the position to the end and then calls finish with
 * that serial. During a far jump a temporary page order stands in, so that just one slot is
 * crossed, and finish drops it again.
 */
#include "app/views/home/page_strip_motion.h"

#include <gtest/gtest.h>

namespace pagestripmotiontest {

TEST(PageStripMotion, WideLayoutsAndJumpsNeverAnimate)
{
    struct Case
    {
        const char *name;
        bool mobile;
        bool jump;
    };
    for (const Case &c : {Case{"wide", false, false}, Case{"wide jump", false, true}, Case{"narrow jump", true, true}}) {
        SCOPED_TRACE(c.name);
        PageStripMotion motion(5, 0);
        const PageStripMotion::Plan plan = motion.toPage(3, c.mobile, c.jump);
        EXPECT_FALSE(plan.animate);
        // Without a run the position is at the target as soon as toPage returns, so no finish call
        // is needed.
        EXPECT_EQ(motion.position(), 3);
        EXPECT_FALSE(motion.pageOrder());
    }
}

TEST(PageStripMotion, AFarJumpCrossesOnePageAndTheOrderIsPlainAfterwards)
{
    struct Case
    {
        int from;
        int to;
        double start;
        bool swapped;
    };
    const Case cases[] = {
        {0, 3, 2, true},
        {4, 1, 2, true},
        {0, 1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        PageStripMotion motion(5, c.from);
        const PageStripMotion::Plan plan = motion.toPage(c.to, true, false);
        ASSERT_TRUE(plan.animate);
        EXPECT_EQ(plan.from, c.start);
        EXPECT_EQ(plan.to, c.to);
        if (!c.swapped) {
            EXPECT_FALSE(motion.pageOrder());
        } else {
            ASSERT_TRUE(motion.pageOrder());
            QList<int> expected{0, 1, 2, 3, 4};
            // From 0 to 3 the run starts at slot 2, beside the target. Swapping slots 2 and 0
            // gives 2, 1, 0, 3, 4.
            expected.swapItemsAt(int(c.start), c.from);
            EXPECT_EQ(*motion.pageOrder(), expected);
            // The slot the run starts at shows the page shown before.
            EXPECT_EQ(motion.itemAt(int(c.start)), c.from);
        }
        // The target slot is outside the swap, so it shows the same page before and after finish
        // restores the order.
        motion.setPosition(plan.to);
        motion.finish(plan.serial);
        EXPECT_FALSE(motion.pageOrder());
        EXPECT_EQ(motion.position(), c.to);
        EXPECT_EQ(motion.itemAt(c.to), c.to);
    }
}

TEST(PageStripMotion, ASecondRequestDuringTheRunWinsAndTheFirstRestoreIsSkipped)
{
    PageStripMotion motion(5, 0);
    const PageStripMotion::Plan first = motion.toPage(4, true, false);
    ASSERT_TRUE(motion.pageOrder());
    motion.setPosition(3.6); // on the way from slot 3 (page 0) to 4
    // The first run's order is 3, 1, 2, 0, 4, and 3.6 rounds to slot 4. The new order becomes 0,
    // 1, 4, 3, 2.
    const PageStripMotion::Plan second = motion.toPage(1, true, false);
    EXPECT_NE(second.serial, first.serial);
    // It starts from the page nearest the position (page 4), next to page 1.
    EXPECT_EQ(second.from, 2);
    EXPECT_EQ(motion.itemAt(2), 4);
    // The stale serial must not clear the order that the second run still uses.
    motion.finish(first.serial);
    EXPECT_TRUE(motion.pageOrder());
    motion.setPosition(second.to);
    motion.finish(second.serial);
    EXPECT_FALSE(motion.pageOrder());
    EXPECT_EQ(motion.position(), 1);
    // Five pages end at index 4, so 7 is out of range and yields an empty plan.
    EXPECT_FALSE(motion.toPage(7, true, false).animate);
    EXPECT_TRUE(motion.toPage(7, true, false).none);
}

} // namespace pagestripmotiontest
