/*
 * Scrolls a real scroll view until a slot, with its insets, is in view, and checks the end
 * position, the timing and the cases where nothing needs to move. reveal() returns whether it
 * started a scroll.
 */
#include "app/widgets/grid/super_grid_reveal.h"

#include "tests/widgets/scroll/scroll_bar_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace supergridrevealtest {

// A 600 px viewport over 400 rows of 56 px; the slot is a child of the
// content. Insets of 16 above and 24 below.
struct RevealScene : BarScene
{
    RevealScene()
    {
        slot = new QWidget(view->widget());
        slot->show();
    }

    double pixels() const { return position().pixels(); }

    QWidget *slot = nullptr;
    supergrid::SlotRevealer revealer;
    const QMarginsF insets{0, 16, 0, 24};
};

TEST(SuperGridReveal, ScrollsTheLeastThatShowsTheSlotOver300Ms)
{
    RevealScene scene;
    // The slot's bottom with its inset is 1000 + 120 + 24 = 1144, so a 600 px viewport must scroll
    // to 544.
    scene.slot->setGeometry(0, 1000, 100, 120);
    ASSERT_TRUE(scene.revealer.reveal(scene.slot, scene.insets));
    scene.advance(150ms);
    EXPECT_GT(scene.pixels(), 0);
    EXPECT_LT(scene.pixels(), 544);
    EXPECT_TRUE(scene.revealer.isScrolling());
    // 350 ms in all, past the 300 ms the scroll takes.
    scene.advance(200ms);
    EXPECT_FALSE(scene.revealer.isScrolling());
    EXPECT_DOUBLE_EQ(scene.pixels(), 1000 + 120 + 24 - 600);
}

TEST(SuperGridReveal, VisibleSlotsStayAndTallOnesAlignTheirTop)
{
    RevealScene scene;
    // With insets the slot covers 184 to 344, already inside 0 to 600.
    scene.slot->setGeometry(0, 200, 100, 120);
    EXPECT_FALSE(scene.revealer.reveal(scene.slot, scene.insets));

    // 800 plus the insets is more than 600, so the top inset decides: 2000 - 16.
    scene.slot->setGeometry(0, 2000, 100, 800);
    ASSERT_TRUE(scene.revealer.reveal(scene.slot, scene.insets));
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.pixels(), 2000 - 16);
}

TEST(SuperGridReveal, SlotOutsideAScrollViewScrollsNothing)
{
    RevealScene scene;
    // A child of the window but not of the scroll view's content, so no view is found.
    QWidget loose(&scene.window);
    loose.setGeometry(0, 5000, 10, 10);
    EXPECT_EQ(supergrid::SlotRevealer::scrollViewOf(&loose), nullptr);
    EXPECT_FALSE(scene.revealer.reveal(&loose, scene.insets));
    EXPECT_EQ(supergrid::SlotRevealer::scrollViewOf(scene.slot), scene.view);
}

} // namespace supergridrevealtest
