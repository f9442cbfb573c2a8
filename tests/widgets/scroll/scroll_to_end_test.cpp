/*
 * Checks that a ScrollToEndBox stops following when the user scrolls away from the end of a list
 * and takes it up again when a scroll comes to rest there. The first test pins down which moves of
 * a bare ScrollPosition emit userScrolled and scrollEnded; the others drive a box through
 * FollowScene. That scene plays the page: the box calls back, and the scene counts the call,
 * stores the flag and hands it back with setFollowing. The jump to the end waits for a frame, so
 * the tests of it pump the clock by hand.
 */
#include "app/widgets/scroll/scroll_to_end.h"

#include "tests/widgets/scroll/scroll_bar_test_support.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

// A live list of 100 rows (5000 px past a 600 px viewport) whose page keeps
// the follow flag as the box's callbacks set it.
struct FollowScene : BarScene
{
    explicit FollowScene(bool startFollowing)
        : BarScene(100)
        , following(startFollowing)
    {
        // BarScene has already shown the window and settled, so the list has its extents when the
        // box is built. The callbacks use `box`, which is set only once this constructor call
        // returns, so they may run only after that.
        box = new ScrollToEndBox(
            view, view->controller(), following,
            [this] {
                ++leaves;
                following = false;
                box->setFollowing(false);
            },
            [this] {
                ++reaches;
                following = true;
                box->setFollowing(true);
            });
    }

    [[nodiscard]] double end() const { return position().metrics().maxScrollExtent; }

    // A user drag of the list's own by `delta` offset pixels, then a
    // release at rest.
    void dragBy(double delta)
    {
        position().dragStart();
        position().dragUpdate(delta);
        position().dragEnd(0);
    }

    bool following;
    ScrollToEndBox *box = nullptr;
    int leaves = 0;
    int reaches = 0;
};

TEST(ScrollPositionNotifications, UserStepsCarryTheirWayAndEachScrollEndsOnce)
{
    MotionScene scene;
    QScrollBar bar(Qt::Vertical, &scene.window);
    bar.setRange(0, 5000);
    ui::ScrollPosition position(&bar, std::make_shared<ui::ScrollPhysics>(), &scene.frames);
    QSignalSpy steps(&position, &ui::ScrollPosition::userScrolled);
    QSignalSpy ends(&position, &ui::ScrollPosition::scrollEnded);

    position.pointerScroll(120);
    ASSERT_EQ(steps.size(), 1);
    // takeFirst empties the spy, so the step counts below start again from zero.
    EXPECT_EQ(steps.takeFirst().at(0).value<ui::ScrollDirection>(), ui::ScrollDirection::reverse);
    EXPECT_EQ(ends.size(), 1);

    position.dragStart();
    position.dragUpdate(-20);
    position.dragUpdate(-20);
    EXPECT_EQ(steps.size(), 2);
    EXPECT_EQ(steps.at(0).at(0).value<ui::ScrollDirection>(), ui::ScrollDirection::forward);
    EXPECT_EQ(ends.size(), 1);
    position.dragEnd(0);
    EXPECT_EQ(ends.size(), 2);

    // A fling ends when its motion comes to rest, not at the release.
    position.dragStart();
    position.dragUpdate(10);
    position.dragEnd(3000);
    EXPECT_TRUE(position.isScrolling());
    EXPECT_EQ(ends.size(), 2);
    scene.clock.settle();
    EXPECT_FALSE(position.isScrolling());
    EXPECT_EQ(ends.size(), 3);

    // Jumps are not the user's.
    position.jumpTo(0);
    // Two drag steps of -20 and one of 10 make three; neither the fling's own motion nor the jump
    // adds one.
    EXPECT_EQ(steps.size(), 3);
    EXPECT_EQ(ends.size(), 3);
}

TEST(ScrollToEndBox, AUserScrollTowardsTheStartStopsFollowingAtOnce)
{
    FollowScene scene(true);
    scene.position().jumpTo(scene.end());
    scene.position().dragStart();
    // The drag is still held when the counts are read, so leaving must not wait for the release.
    scene.position().dragUpdate(-30);
    EXPECT_TRUE(scene.position().isDragging());
    EXPECT_EQ(scene.leaves, 1);
    EXPECT_FALSE(scene.following);
}

TEST(ScrollToEndBox, AScrollEndingAtTheEndKeepsFollowingAndOneEndingShortStops)
{
    const struct
    {
        const char *name;
        double shortOfEnd;
        bool follows;
    } cases[] = {
        {"exactly at the end", 0, true},
        {"within 1e-10", 5e-11, true},
        {"1 px short", 1, false},
    };
    for (const auto &c : cases) {
        FollowScene scene(true);
        scene.position().jumpTo(scene.end() - 200);
        // From 4800 of 5000 a drag of 200 - 5e-11 stops 5e-11 short; doubles near 5000 lie about
        // 1e-12 apart, so the gap survives the sum. `reaches` stays 0 because the box was
        // following all along.
        scene.dragBy(200 - c.shortOfEnd);
        EXPECT_EQ(scene.following, c.follows) << c.name;
        EXPECT_EQ(scene.reaches, 0) << c.name;
    }
}

TEST(ScrollToEndBox, AScrollEndingAtTheEndResumesFollowing)
{
    FollowScene scene(false);
    scene.position().jumpTo(scene.end() - 200);
    // 4800 to 4900 ends short of the end and reports nothing; the second drag ends on 5000
    // exactly.
    scene.dragBy(100);
    EXPECT_EQ(scene.reaches, 0);
    scene.dragBy(100);
    EXPECT_EQ(scene.reaches, 1);
    EXPECT_TRUE(scene.following);
}

TEST(ScrollToEndBox, ResumingJumpsToTheEndAfterTheFrameUnlessAlreadyThere)
{
    {
        FollowScene scene(false);
        scene.position().jumpTo(scene.end());
        // Created after the jump, so it records only moves that setFollowing causes.
        QSignalSpy moves(&scene.position(), &ui::ScrollPosition::pixelsChanged);
        scene.box->setFollowing(true);
        scene.clock.pumpFrame();
        EXPECT_EQ(moves.size(), 0);
    }
    FollowScene scene(false);
    scene.position().jumpTo(1000);
    scene.box->setFollowing(true);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 1000);
    scene.clock.pumpFrame();
    EXPECT_DOUBLE_EQ(scene.position().pixels(), scene.end());
    // Following stopped again before the frame: no jump.
    scene.position().jumpTo(1000);
    // The box is still following from the block above, so it is switched off first to make the
    // next call a fresh start.
    scene.box->setFollowing(false);
    scene.box->setFollowing(true);
    scene.box->setFollowing(false);
    scene.clock.pumpFrame();
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 1000);
}

TEST(ScrollToEndBox, ANestedListsScrollingIsNotTheListsOwn)
{
    FollowScene scene(true);
    scene.position().jumpTo(scene.end());
    auto *inner = new ScrollView(scene.view->widget());
    inner->setGeometry(0, 0, 200, 100);
    inner->setWidget(new TestRows(nullptr, 20));
    inner->show();
    ASSERT_NE(inner->position(), nullptr);
    inner->position()->jumpTo(200);
    // The inner list has 1120 px of rows in a 100 px view, so 200 and 150 are both valid offsets.
    // This drag runs towards the start and would count as leaving if it were taken for the outer
    // list's.
    inner->position()->dragStart();
    inner->position()->dragUpdate(-50);
    inner->position()->dragEnd(0);
    EXPECT_EQ(scene.leaves, 0);
    EXPECT_TRUE(scene.following);
}

} // namespace
