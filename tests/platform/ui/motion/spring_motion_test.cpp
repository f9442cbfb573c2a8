/*
 * Checks the spring that moves a value towards a target frame by frame and can be sent elsewhere
 * in mid-flight. springTo() starts or redirects the motion, the manual clock's frames advance it,
 * and changed reports it. Once at rest, the spring must sit exactly on its target and ask for no
 * more frames.
 */
#include "platform/ui/motion/spring_motion.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace {

// Switches reduced motion off so that springs really move. The clock comes before the ticker that
// refers to it.
struct SpringScene
{
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
};

TEST(Spring, SpringingToWhereItStandsEndsOnTheFirstFrame)
{
    SpringScene scene;
    ui::Spring spring(scene.frames, 3);
    int notifications = 0;
    QObject::connect(&spring, &ui::Spring::changed, [&] { ++notifications; });
    spring.springTo(ui::settleSpring(), 3);
    // Even with no distance to cover, the spring counts as moving until its first frame, which
    // then ends it with a single notification.
    EXPECT_TRUE(spring.isMoving());
    scene.clock.pumpFrame();
    EXPECT_FALSE(spring.isMoving());
    EXPECT_EQ(spring.value(), 3);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(scene.frames.framesWanted());
}

TEST(Spring, ANewTargetInFlightKeepsPositionAndSpeed)
{
    SpringScene scene;
    ui::Spring spring(scene.frames);
    spring.springTo(ui::settleSpring(), 100);
    scene.clock.advance(100ms);
    const double before = spring.value();
    const double speed = spring.velocity();
    // Makes sure the spring is well under way; with a speed near 0 the check that speed is kept
    // would prove nothing.
    ASSERT_GT(speed, 100);
    EXPECT_EQ(spring.goal(), 100);

    spring.springTo(ui::settleSpring(), -50);
    EXPECT_EQ(spring.value(), before);
    EXPECT_NEAR(spring.velocity(), speed, 1e-9);
    EXPECT_EQ(spring.goal(), -50);
    scene.clock.advance(scene.clock.interval());
    // One frame of the new motion, started from where the old one stood.
    const double dt = double(scene.clock.interval().count()) / 1e6;
    EXPECT_NEAR(spring.value(), ui::SpringSimulation(ui::settleSpring(), before, -50, speed).x(dt), 1e-9);

    scene.clock.settle();
    // Compared exactly: the spring ends on the target itself, not merely close to it.
    EXPECT_EQ(spring.value(), -50);
    EXPECT_EQ(spring.velocity(), 0);
    EXPECT_EQ(spring.goal(), -50);
}

TEST(Spring, JumpingStopsAnyMotion)
{
    SpringScene scene;
    ui::Spring spring(scene.frames);
    spring.springTo(ui::liftSpring(), 1);
    scene.clock.advance(50ms);
    spring.jumpTo(0.25);
    EXPECT_EQ(spring.value(), 0.25);
    // The speed is cleared too, so nothing of the old motion carries on after the jump.
    EXPECT_EQ(spring.velocity(), 0);
    EXPECT_EQ(spring.goal(), 0.25);
    EXPECT_FALSE(scene.frames.framesWanted());
    scene.clock.advance(1s);
    EXPECT_EQ(spring.value(), 0.25);
}

TEST(Spring, ReducedMotionJumpsToTheTarget)
{
    SpringScene scene;
    // Overrides the scene's own scope, which has reduced motion off.
    ui::MotionScope reduced(true);
    ui::Spring spring(scene.frames);
    int notifications = 0;
    QObject::connect(&spring, &ui::Spring::changed, [&] { ++notifications; });
    spring.springTo(ui::hoverSpring(), 7);
    EXPECT_EQ(spring.value(), 7);
    EXPECT_EQ(spring.target(), 7);
    EXPECT_FALSE(spring.isMoving());
    // The jump still sends one change, so listeners learn of the new value without any frame.
    EXPECT_EQ(notifications, 1);
}

} // namespace
