/*
 * Drives animation controllers and a proxy animation by a manual clock and checks value, status
 * and the demand for frames at exact times. A controller asks its FrameTicker for frames while it
 * runs, and the clock delivers them when a test advances it. The first frame of a run only fixes
 * its start time, so waits include one extra interval of 10 ms. Reduced motion is set by a
 * MotionScope, and an inner scope overrides the one in the scene.
 */
#include "platform/ui/motion/animation.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ui::AnimationStatus;

// Turns reduced motion off, so that runs really take time, and gives frames every 10 ms. The
// ticker refers to the clock, so the clock must be declared first and destroyed last.
struct ControllerScene
{
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{ui::FrameTime(10000)};
    ui::FrameTicker frames{clock};
};


TEST(AnimationController, RunsForwardAndBackOverItsDurations)
{
    ControllerScene scene;
    ui::AnimationController controller(scene.frames, 400ms, 200ms);
    std::vector<AnimationStatus> statuses;
    QObject::connect(&controller, &ui::Animation::statusChanged, [&](AnimationStatus s) { statuses.push_back(s); });

    controller.forward();
    EXPECT_EQ(controller.status(), AnimationStatus::forward);
    // The first frame (at 10 ms) starts the run's time.
    scene.clock.advance(210ms);
    // Of the 210 ms, 10 pass before the first frame, which leaves 200 of 400 ms and a value of
    // 0.5.
    EXPECT_DOUBLE_EQ(controller.value(), 0.5);
    scene.clock.advance(200ms);
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.status(), AnimationStatus::completed);
    EXPECT_FALSE(scene.frames.framesWanted());

    controller.reverse();
    // The way back uses its own duration: after the starting frame, 100 of 200 ms are gone, which
    // is half.
    scene.clock.advance(110ms);
    EXPECT_DOUBLE_EQ(controller.value(), 0.5);
    scene.clock.advance(100ms);
    EXPECT_EQ(controller.status(), AnimationStatus::dismissed);
    EXPECT_EQ(statuses, (std::vector<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed,
                                                        AnimationStatus::reverse, AnimationStatus::dismissed}));
}

TEST(AnimationController, RunsTakeThePartOfTheDurationThatIsLeft)
{
    ControllerScene scene;
    ui::AnimationController controller(scene.frames, 400ms);
    controller.setValue(0.75);
    controller.forward();
    // From 0.75 only a quarter of the way is left, so the run takes 0.25 × 400 = 100 ms after its
    // first frame.
    scene.clock.advance(10ms + 100ms);
    EXPECT_TRUE(controller.isCompleted());

    // An explicit length and a curve.
    controller.animateBack(0.0, 100ms, [](double t) { return t * t; });
    scene.clock.advance(10ms + 50ms);
    // Half the time gives t = 0.5, the curve makes it 0.25, and going from 1 towards 0 that leaves
    // 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(controller.value(), 0.75);
    EXPECT_EQ(controller.status(), AnimationStatus::reverse);
}

TEST(AnimationController, SetValueStopsAndTakesTheStatusOfTheValue)
{
    ControllerScene scene;
    ui::AnimationController controller(scene.frames, 400ms);
    struct Case
    {
        double value;
        AnimationStatus status;
    };
    controller.forward();
    // At the ends the value decides the status, and 1.7 counts as the upper end. In between, the
    // status keeps the direction of the last run, which is why 0.4 reads as forward here and 0.3
    // reads as reverse after the later reverse().
    for (const Case c : {Case{0.4, AnimationStatus::forward}, Case{1.0, AnimationStatus::completed},
                         Case{0.0, AnimationStatus::dismissed}, Case{1.7, AnimationStatus::completed}}) {
        controller.setValue(c.value);
        EXPECT_EQ(controller.status(), c.status) << c.value;
        EXPECT_FALSE(controller.isRunning());
    }
    controller.reverse();
    controller.setValue(0.3);
    EXPECT_EQ(controller.status(), AnimationStatus::reverse);
}

TEST(AnimationController, ReducedMotionJumpsToTheEnd)
{
    ControllerScene scene;
    ui::MotionScope reduced(true);
    ui::AnimationController controller(scene.frames, 400ms);
    int changes = 0;
    QObject::connect(&controller, &ui::Animation::valueChanged, [&] { ++changes; });
    controller.forward();
    EXPECT_TRUE(controller.isCompleted());
    // A single change, straight from 0 to 1, with no frame needed.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(scene.frames.framesWanted());
}

TEST(AnimationController, RepeatsFromZeroUntilAnotherRunAndStandsStillWhileMotionIsReduced)
{
    ControllerScene scene;
    ui::AnimationController controller(scene.frames, 400ms);
    controller.repeat();
    EXPECT_TRUE(controller.isRepeating());
    scene.clock.advance(10ms); // the first frame starts the run's time
    const struct
    {
        std::chrono::milliseconds by;
        double value;
    } steps[] = {{100ms, 0.25}, {300ms, 0}, {200ms, 0.5}, {400ms, 0.5}};
    for (const auto &step : steps) {
        scene.clock.advance(step.by);
        EXPECT_NEAR(controller.value(), step.value, 1e-9);
        EXPECT_EQ(controller.status(), AnimationStatus::forward);
    }
    controller.animateTo(1, 100ms);
    EXPECT_FALSE(controller.isRepeating());
    scene.clock.settle();
    EXPECT_TRUE(controller.isCompleted());

    ui::MotionScope reduced(true);
    ui::AnimationController still(scene.frames, 400ms);
    still.repeat();
    EXPECT_FALSE(still.isRepeating());
    EXPECT_FALSE(scene.frames.framesWanted());
    // With reduced motion a repeat has no end to jump to, so the controller doesn't start and
    // stays at 0.
    EXPECT_EQ(still.value(), 0);
}

TEST(ProxyAnimation, FollowsItsSourceAndStandsDismissedWithout)
{
    ControllerScene scene;
    ui::ProxyAnimation proxy;
    EXPECT_TRUE(proxy.isDismissed());
    // Held by pointer so that it can be destroyed while the proxy still lives.
    auto controller = std::make_unique<ui::AnimationController>(scene.frames, 100ms);
    std::vector<AnimationStatus> statuses;
    QObject::connect(&proxy, &ui::Animation::statusChanged, [&](AnimationStatus s) { statuses.push_back(s); });

    proxy.setSource(controller.get());
    controller->forward();
    EXPECT_EQ(proxy.status(), AnimationStatus::forward);
    proxy.setSource(&ui::alwaysComplete());
    EXPECT_EQ(proxy.value(), 1.0);
    // Attaching the resting controller is missing from the list: the proxy was dismissed before
    // and after, so it sent no status change.
    EXPECT_EQ(statuses, (std::vector<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed}));

    // A source that goes leaves the proxy at rest at 0.
    proxy.setSource(controller.get());
    controller.reset();
    EXPECT_TRUE(proxy.isDismissed());
    EXPECT_EQ(proxy.value(), 0.0);
}

} // namespace
