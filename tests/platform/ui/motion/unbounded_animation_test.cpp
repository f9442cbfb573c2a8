/*
 * Drives an animation controller whose value is not confined to 0 to 1, using a hand-advanced
 * clock so that frames arrive only when a test asks. The clock feeds the ticker and the ticker
 * feeds the controller, so they are declared in that order. One test follows a run through muting
 * to its end, the other covers reduced motion and an early stop. Both count the finished signal to
 * tell a completed run from an interrupted one.
 */
#include "platform/ui/motion/unbounded_animation.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::unique_ptr<ui::ScrollSimulation> spring(double from, double to, double velocity)
{
    return std::make_unique<ui::ScrollSpringSimulation>(ui::SpringDescription::withDurationAndBounce(0.45), from, to,
                                                        velocity, ui::Tolerance{.distance = 0.5, .velocity = 10});
}

TEST(UnboundedAnimationController, RunsASimulationBeyondOneAndReportsItsVelocity)
{
    // The argument says whether motion is reduced, so false makes the run take real frames
    // whatever the surrounding setting is.
    ui::MotionScope motion(false);
    ui::ManualFrameClock clock;
    ui::FrameTicker frames(clock);
    ui::UnboundedAnimationController controller(frames, 100);
    int finished = 0;
    QObject::connect(&controller, &ui::UnboundedAnimationController::finished, [&finished] { ++finished; });
    controller.animateWith(spring(100, 700, 500));
    EXPECT_TRUE(controller.isAnimating());
    EXPECT_DOUBLE_EQ(controller.velocity(), 500);
    clock.advance(100ms);
    EXPECT_GT(controller.value(), 100);
    // The run starts at 500 towards a target 600 away, and the spring is still speeding it up
    // after 100 ms.
    EXPECT_GT(controller.velocity(), 500);
    // Muted, it stands still and asks for no frames.
    controller.ticker().setMuted(true);
    const double held = controller.value();
    clock.advance(100ms);
    EXPECT_EQ(controller.value(), held);
    controller.ticker().setMuted(false);
    clock.settle();
    // The end is compared exactly: a run that stops within its tolerance still has to land on the
    // target itself.
    EXPECT_EQ(controller.value(), 700);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(controller.velocity(), 0);
    EXPECT_EQ(finished, 1);
}

TEST(UnboundedAnimationController, WithMotionReducedARunLandsAtOnceAndAStopDoesNotFinish)
{
    ui::ManualFrameClock clock;
    ui::FrameTicker frames(clock);
    ui::UnboundedAnimationController controller(frames);
    int finished = 0;
    QObject::connect(&controller, &ui::UnboundedAnimationController::finished, [&finished] { ++finished; });
    {
        ui::MotionScope reduce(true);
        controller.animateWith(spring(0, 300, 0));
        EXPECT_FALSE(controller.isAnimating());
        EXPECT_EQ(controller.value(), 300);
        // The signal has already arrived here, without a single clock step, because a reduced run
        // completes inside animateWith.
        EXPECT_EQ(finished, 1);
    }
    ui::MotionScope motion(false);
    controller.animateWith(spring(300, 0, 0));
    clock.advance(50ms);
    controller.stop();
    const double stopped = controller.value();
    clock.settle();
    EXPECT_EQ(controller.value(), stopped);
    // The count is still the one from the reduced run, so stopping halfway added nothing.
    EXPECT_EQ(finished, 1);
}

} // namespace
