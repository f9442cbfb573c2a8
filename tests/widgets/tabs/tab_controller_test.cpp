/*
 * Drives a tab controller with a hand-advanced frame clock and checks its index and its position
 * apart. The index changes at once and is signalled only when it differs, while the position
 * travels over frames, can be held by a drag and stays between the first and the last tab.
 */
#include "app/widgets/tabs/tab_controller.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace tabcontrollertest {

struct Clocked
{
    // False leaves motion unreduced, so a move takes clock time; the last test sets true over it.
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock;
    // Built from clock, so clock has to stay declared above it.
    ui::FrameTicker frames{clock};
};

TEST(TabController, ClampsAndMovesTheIndexAtOnceAndThePositionOverTheMove)
{
    Clocked c;
    const std::pair<int, int> starts[] = {{-3, 0}, {1, 1}, {9, 2}};
    for (const auto &[asked, got] : starts)
        EXPECT_EQ(TabController(c.frames, 3, asked).index(), got) << asked;
    EXPECT_EQ(TabController(c.frames, 0, 4).length(), 1) << "an empty controller still has one tab";

    TabController tabs(c.frames, 3, 0);
    QSignalSpy changed(&tabs, &TabController::indexChanged);
    tabs.animateTo(2);
    EXPECT_EQ(tabs.index(), 2);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(tabs.position(), 0);
    // Linear motion from 0 to 2 would stand at exactly 1.0 here.
    c.clock.advance(defaultTabs.move / 2);
    EXPECT_GT(tabs.position(), 1.0) << "the move eases out";
    EXPECT_LT(tabs.position(), 2.0);
    c.clock.advance(defaultTabs.move);
    EXPECT_EQ(tabs.position(), 2.0);
    EXPECT_FALSE(tabs.isMoving());

    tabs.animateTo(2);
    EXPECT_EQ(changed.size(), 1) << "the same index tells nobody";
}

TEST(TabController, DragHoldsThePositionAndAMoveStartsFromIt)
{
    Clocked c;
    TabController tabs(c.frames, 3, 1);
    QSignalSpy changed(&tabs, &TabController::indexChanged);
    // With three tabs the range is 0 to 2: -1.0 stops at 0 and 7.0 at 2.
    const std::pair<double, double> drags[] = {{1.4, 1.4}, {-1.0, 0.0}, {7.0, 2.0}, {0.6, 0.6}};
    for (const auto &[asked, held] : drags) {
        tabs.dragTo(asked);
        EXPECT_EQ(tabs.position(), held) << asked;
    }
    EXPECT_TRUE(changed.isEmpty()) << "a drag alone changes no index";
    // The index never left 1, so only the position moves, from 0.6.
    tabs.animateTo(1);
    EXPECT_TRUE(changed.isEmpty()) << "settling back keeps the index";
    c.clock.advance(2 * defaultTabs.move);
    EXPECT_EQ(tabs.position(), 1.0);
}

TEST(TabController, WithMotionReducedAMoveIsAJump)
{
    Clocked c;
    ui::MotionScope reduced(true);
    TabController tabs(c.frames, 4, 0);
    tabs.animateTo(3);
    EXPECT_EQ(tabs.position(), 3.0);
    EXPECT_FALSE(tabs.isMoving());
}

} // namespace tabcontrollertest
