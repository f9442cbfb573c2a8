/*
 * Checks the spring arithmetic behind the UI motion against numbers worked out by hand. A
 * description made from a duration and a bounce feeds a simulation, and a curve squeezes that
 * simulation into a span from 0 to 1. The curve tests take the simulation as their reference, so a
 * fault in the simulation shows up in both places. The last two tests cover pure functions: the
 * limit on an overshoot and the transform of a pressed box.
 */
#include "platform/ui/controls/elastic_press.h"
#include "platform/ui/motion/spring.h"
#include "platform/ui/motion/spring_motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SpringPresets, FollowFromPerceivedDurationAndBounce)
{
    struct Case
    {
        const char *name;
        // The reference member keeps a description returned by value alive only because Case is an
        // aggregate filled with braces. With a constructor in Case, such a temporary would dangle.
        const ui::SpringDescription &spring;
        double stiffness;
        double damping;
    };
    // With mass 1, the stiffness is (2π / duration)², and for a bounce of zero or more the damping
    // is 4π(1 - bounce) / duration. For the slot pop, 2π / 0.4 = 15.708, squared 246.74, and 4π *
    // 0.7 / 0.4 = 21.99.
    const Case cases[] = {
        {"track", ui::trackSpring(), 2741.56, 104.72},
        {"hover", ui::hoverSpring(), 584.00, 39.63},
        {"lift", ui::liftSpring(), 503.55, 35.90},
        {"settle", ui::settleSpring(), 157.91, 17.09},
        {"fade", ui::fadeSpring(), 986.96, 62.83},
        {"slot size", ui::SpringDescription::withDurationAndBounce(0.420, 0), 223.80, 29.92},
        {"slot pop", ui::SpringDescription::withDurationAndBounce(0.400, 0.3), 246.74, 21.99},
        // A negative bounce damps more than critically: ζ = 1 / (1 + b).
        {"overdamped", ui::SpringDescription::withDurationAndBounce(0.5, -0.5), 157.91, 50.27},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.spring.mass, 1) << c.name;
        EXPECT_NEAR(c.spring.stiffness, c.stiffness, 0.01) << c.name;
        EXPECT_NEAR(c.spring.damping, c.damping, 0.01) << c.name;
    }
}

TEST(SpringSimulation, StartsWhereAskedAndSettlesAtTheEnd)
{
    struct Case
    {
        const char *name;
        ui::SpringDescription spring;
        double velocity;
    };
    // Critical, under and over damping have different closed-form solutions, so each regime needs
    // a row. The run goes from 10 to 50, so a velocity of -30 first moves away from the end.
    const Case cases[] = {
        {"critical", ui::trackSpring(), 0},
        {"critical, moving", ui::trackSpring(), -30},
        {"under", ui::settleSpring(), 0},
        {"under, moving", ui::settleSpring(), 12},
        {"over", ui::SpringDescription{1, 100, 40}, 5},
    };
    for (const auto &c : cases) {
        const ui::SpringSimulation simulation(c.spring, 10, 50, c.velocity);
        EXPECT_NEAR(simulation.x(0), 10, 1e-9) << c.name;
        EXPECT_NEAR(simulation.dx(0), c.velocity, 1e-9) << c.name;
        EXPECT_FALSE(simulation.isDone(0)) << c.name;
        EXPECT_NEAR(simulation.x(5), 50, 1e-3) << c.name;
        EXPECT_TRUE(simulation.isDone(5)) << c.name;
        // dx is the slope of x.
        const double h = 1e-6;
        // The central difference over 2h compares the analytic velocity with the motion itself, at
        // a time when the spring is still moving.
        EXPECT_NEAR(simulation.dx(0.05), (simulation.x(0.05 + h) - simulation.x(0.05 - h)) / (2 * h), 1e-3)
            << c.name;
    }
    // A bouncy spring overshoots its end; a critical one never does.
    const ui::SpringSimulation bouncy(ui::settleSpring(), 0, 1, 0);
    const ui::SpringSimulation critical(ui::trackSpring(), 0, 1, 0);
    double bouncyPeak = 0;
    double criticalPeak = 0;
    for (double t = 0; t < 1; t += 0.001) {
        bouncyPeak = std::max(bouncyPeak, bouncy.x(t));
        criticalPeak = std::max(criticalPeak, critical.x(t));
    }
    // The margin is narrow. The settle spring has a damping ratio of 17.09 / (2 * sqrt(157.91)) =
    // 0.68, which gives a peak of about 1.054 some 0.34 s into the run.
    EXPECT_GT(bouncyPeak, 1.05);
    EXPECT_LE(criticalPeak, 1.0);
}

TEST(SpringCurve, IsExactAtBothEndsAndFollowsASettledSpring)
{
    const ui::SpringCurve cases[] = {
        ui::slotSizeCurve(),
        ui::slotPopCurve(),
        // Far from settled at the end of its span: the residual carries it.
        ui::SpringCurve(ui::SpringDescription::withDurationAndBounce(2.0, 0.4), 0.3),
        ui::SpringCurve(ui::hoverSpring(), 0.65),
    };
    for (const auto &curve : cases) {
        // Both ends are compared exactly, not within a tolerance, because whatever follows the
        // curve must start and land on its precise values.
        EXPECT_EQ(curve.transform(0), 0.0);
        EXPECT_EQ(curve.transform(1), 1.0);
    }
    // Settled well within its span, the curve is the spring's own motion.
    const ui::SpringCurve settled(ui::trackSpring(), 2.0);
    const ui::SpringSimulation motion(ui::trackSpring(), 0, 1, 0);
    for (double t : {0.01, 0.05, 0.1, 0.5})
        EXPECT_NEAR(settled.transform(t), motion.x(2.0 * t), 1e-6) << t;
    // The residual is spread evenly: halfway it adds half of it.
    const ui::SpringCurve early(ui::SpringDescription::withDurationAndBounce(2.0, 0), 0.3);
    const ui::SpringSimulation slow(ui::SpringDescription::withDurationAndBounce(2.0, 0), 0, 1, 0);
    // Half of a 0.3 s span is 0.15 s of spring time. What the spring still lacks at 0.3 s is added
    // in proportion to progress, here by half.
    EXPECT_NEAR(early.transform(0.5), slow.x(0.15) + (1 - slow.x(0.3)) * 0.5, 1e-12);
}

TEST(RubberBand, BoundsAnOvershoot)
{
    EXPECT_EQ(ui::rubberBand(0, 0.35), 0.0);
    // The limit is d * (1 - 1 / (0.55 * x / d + 1)): 0.55 / 0.35 + 1 = 2.5714, and 0.35 * (1 -
    // 0.3889) = 0.2139.
    EXPECT_NEAR(ui::rubberBand(1, 0.35), 0.35 * (1 - 1 / (0.55 / 0.35 + 1)), 1e-12);
    EXPECT_NEAR(ui::rubberBand(1, 0.35), 0.2139, 1e-4);
    EXPECT_EQ(ui::rubberBand(-0.7, 0.35), -ui::rubberBand(0.7, 0.35));
    // When 0.55 * x equals the bound, the result is exactly half the bound. Small overshoots pass
    // at a slope of 0.55, and huge ones approach the bound without reaching it.
    EXPECT_NEAR(ui::rubberBand(10.0 / 0.55, 10), 5, 1e-12);
    EXPECT_LT(ui::rubberBand(1e9, 10), 10);
    EXPECT_NEAR(ui::rubberBand(1e-6, 10), 0.55e-6, 1e-12);
}

TEST(PressTransform, SwellsByAtMostSixteenPixelsOrAQuarter)
{
    struct Case
    {
        QSizeF size;
        double lift;
        QPointF pull;
        QRectF painted;
    };
    // The swell is one scale for both axes, about the centre. A 48-pixel box gains a quarter, 12,
    // so 6 on each side. A width of 300 would gain 75 but is held to 16, and the height follows:
    // 62 * 316 / 300 = 65.3067.
    const Case cases[] = {
        {{48, 48}, 1, {}, QRectF(-6, -6, 60, 60)},
        {{300, 62}, 1, {}, QRectF(-8, 31 - 65.3067 / 2, 316, 65.3067)},
        {{48, 48}, 0, {}, QRectF(0, 0, 48, 48)},
        // A pull moves the box and stretches it along the pull by half the
        // pulled share of its size.
        {{100, 50}, 0, {10, 0}, QRectF(10 - 2.5, 0, 105, 50)},
        {{100, 50}, 0, {0, -5}, QRectF(0, -5 - 1.25, 100, 52.5)},
    };
    for (const auto &c : cases) {
        const QRectF painted = ui::pressTransform(c.size, c.lift, c.pull).mapRect(QRectF(QPointF(), c.size));
        EXPECT_NEAR(painted.x(), c.painted.x(), 1e-3);
        EXPECT_NEAR(painted.y(), c.painted.y(), 1e-3);
        EXPECT_NEAR(painted.width(), c.painted.width(), 1e-3);
        EXPECT_NEAR(painted.height(), c.painted.height(), 1e-3);
    }
    // An empty side leaves no size to take a share of, so the result is the identity even with a
    // lift and a pull.
    EXPECT_TRUE(ui::pressTransform({0, 48}, 1, {3, 3}).isIdentity());
}

} // namespace
