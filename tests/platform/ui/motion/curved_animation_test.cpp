/*
 * Checks how curves shape an animation's value, and separately how the application state becomes a
 * resumed flag. A CurvedAnimation reads its controller and chooses the forward or the reverse
 * curve by the direction in which the run began. The lifecycle object is shared by the whole
 * process, so its test puts the state back at the end.
 */
#include "platform/ui/motion/animation.h"
#include "platform/ui/scope/app_lifecycle.h"
#include "platform/ui/motion/curved_animation.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(Curves, FlippedTurnsACurveHalfRound)
{
    const ui::Curve easeIn = ui::curves::cubic(0.42, 0, 1, 1);
    const ui::Curve flipped = ui::curves::flipped(easeIn);
    // Flipping maps t to 1 - f(1 - t), so the ends stay at 0 and 1 while the slow part moves to
    // the other end.
    for (const double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0})
        EXPECT_NEAR(flipped(t), 1 - easeIn(1 - t), 1e-12) << t;
    EXPECT_GT(flipped(0.25), 0.25) << "an ease-in flipped starts fast";
}

TEST(CurvedAnimation, KeepsTheCurveOfTheDirectionItsRunBeganInUntilItRests)
{
    MotionScene scene(ui::FrameTime(1000));
    ui::AnimationController controller(scene.frames, 100ms);
    const ui::Curve forward = [](double t) { return t * t; };
    const ui::Curve reverse = [](double t) { return std::sqrt(t); };
    ui::CurvedAnimation curved(controller, forward, reverse);

    controller.forward();
    scene.advance(1ms);
    scene.advance(50ms);
    EXPECT_NEAR(curved.value(), 0.25, 1e-9);
    controller.reverse();
    scene.advance(1ms);
    // Changing curves in mid-run would make the value jump: near 0.5 the forward curve gives 0.25
    // and the reverse one about 0.71.
    EXPECT_FALSE(curved.usesReverseCurve()) << "turned round, it keeps the forward curve";
    EXPECT_NEAR(curved.value(), controller.value() * controller.value(), 1e-9);
    scene.advance(100ms);
    ASSERT_TRUE(controller.isDismissed());
    EXPECT_EQ(curved.value(), 0);

    // Starting from rest at 1 lets the reverse curve be chosen. After 36 of 100 ms the controller
    // is at 0.64 and the curve gives 0.8.
    controller.setValue(1);
    controller.reverse();
    scene.advance(1ms);
    scene.advance(36ms);
    EXPECT_TRUE(curved.usesReverseCurve());
    EXPECT_NEAR(curved.value(), std::sqrt(controller.value()), 1e-9);
    EXPECT_EQ(curved.status(), ui::AnimationStatus::reverse);
}

TEST(AppLifecycle, ResumedUntilTheFirstReportThenOnlyWhileActive)
{
    ui::AppLifecycle &lifecycle = ui::AppLifecycle::instance();
    std::vector<bool> changes;
    // Ends the connection when the test returns. Being declared after the vector, it is destroyed
    // first, so the lambda can't write to a dead list.
    QObject context;
    QObject::connect(&lifecycle, &ui::AppLifecycle::resumedChanged, &context,
                     [&](bool resumed) { changes.push_back(resumed); });
    lifecycle.setState(std::nullopt);
    EXPECT_TRUE(lifecycle.isResumed());
    lifecycle.setState(Qt::ApplicationInactive);
    lifecycle.setState(Qt::ApplicationHidden);
    lifecycle.setState(Qt::ApplicationActive);
    lifecycle.setState(Qt::ApplicationActive);
    // Four reports give two changes: hidden after inactive is still not resumed, and the second
    // active report alters nothing.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    lifecycle.setState(std::nullopt);
}

} // namespace
