/*
 * Checks the numbers behind popup motion and shadows: the springs and the curves made from them,
 * the box blur, and the cached shadow masks. The springs are compared with a table, and their
 * curves are sampled for overshoot. The blur is judged by statistics, namely how far it spreads
 * the alpha and how much of it is kept. The mask cache is shared by the process, so its test
 * clears it before and after.
 */
#include "platform/ui/shapes/box_blur.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/motion/popup_springs.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>

namespace popupmotiontest {

using namespace ui::popupsprings;

// The spread of the alpha along x around the image's centre column.
double varianceAlongX(const QImage &image)
{
    double total = 0;
    double moment = 0;
    const double cx = (image.width() - 1) / 2.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(image.pixel(x, y));
            total += a;
            moment += a * (x - cx) * (x - cx);
        }
    }
    return moment / total;
}

TEST(PopupSprings, DurationAndBounceGiveTheTabledStiffnessAndDamping)
{
    const struct
    {
        const char *name;
        const ui::SpringDescription &spring;
        double stiffness;
        double damping;
    } cases[] = {
        {"grow", grow(), 157.914, 17.593},       {"shrink", shrink(), 341.509, 36.960},
        {"moveX", moveX(), 146.000, 19.333},     {"returnX", returnX(), 438.649, 41.888},
        {"moveY", moveY(), 341.509, 32.525},     {"returnY", returnY(), 203.917, 28.560},
        {"unfold", unfold(), 223.801, 23.936},   {"frame", frame(), 1754.596, 83.776},
    };
    // With mass 1, the stiffness is (2π / duration)² and the damping 4π × (1 - bounce) / duration.
    // The figures for grow fit a duration of 0.5 s and a bounce of 0.3: 12.566² = 157.914 and
    // 25.133 × 0.7 = 17.593. Where the damping is twice the root of the stiffness, as for shrink,
    // the bounce is 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.spring.mass, 1);
        EXPECT_NEAR(c.spring.stiffness, c.stiffness, 1e-3);
        EXPECT_NEAR(c.spring.damping, c.damping, 1e-3);
    }
}

TEST(PopupSprings, OpeningCurvesOvershootAndClosingCurvesNever)
{
    const struct
    {
        const char *name;
        const ui::SpringCurve &curve;
        double span;
        bool overshoots;
    } cases[] = {
        {"grow", growCurve(), kOpenSeconds, true},       {"moveX", moveXCurve(), kOpenSeconds, true},
        {"moveY", moveYCurve(), kOpenSeconds, true},     {"unfold", unfoldCurve(), kMenuOpenSeconds, true},
        {"shrink", shrinkCurve(), kCloseSeconds, false}, {"returnX", returnXCurve(), kCloseSeconds, false},
        {"returnY", returnYCurve(), kCloseSeconds, false}, {"frame", frameCurve(), kMenuOpenSeconds * 0.3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.curve.durationSeconds(), c.span);
        // Both ends must be exact, so that a motion starts and finishes in place even though a
        // spring only approaches its target.
        EXPECT_EQ(c.curve(0), 0);
        EXPECT_EQ(c.curve(1), 1);
        double peak = 0;
        for (int i = 1; i < 100; ++i)
            peak = std::max(peak, c.curve(i / 100.0));
        // The margin of 0.001 keeps a rounding error from counting as overshoot.
        EXPECT_EQ(peak > 1.0 + 1e-3, c.overshoots) << peak;
    }
    // The shared curves are made once.
    EXPECT_EQ(&growCurve(), &growCurve());
}

TEST(BoxBlur, ThreeBoxesCarryTheVarianceOfTheGaussian)
{
    for (const double sigma : {0.8, 2.0, 4.0, 8.0, 17.8}) {
        SCOPED_TRACE(sigma);
        double variance = 0;
        // A box of odd width w has the variance (w² - 1) / 12, and the variances of blurs run one
        // after another add up. Three boxes of 5 would give 2 + 2 + 2 = 6, a sigma of about 2.45.
        // Widths must be whole and odd, so a sigma is only met roughly. An odd box has a middle
        // pixel and doesn't shift the image.
        for (const int w : ui::gaussianBoxes(sigma)) {
            EXPECT_EQ(w % 2, 1);
            variance += (double(w) * w - 1) / 12;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.35);
    }
}

TEST(BoxBlur, ADotSpreadsByTheGivenSigmaAndKeepsItsMass)
{
    for (const QImage::Format format : {QImage::Format_Alpha8, QImage::Format_ARGB32_Premultiplied}) {
        QImage dot(121, 121, format);
        dot.fill(Qt::transparent);
        // A 5 × 5 dot around the centre pixel (60, 60), far enough from the edges that the blur
        // isn't cut off.
        for (int y = 58; y <= 62; ++y)
            for (int x = 58; x <= 62; ++x)
                dot.setPixelColor(x, y, Qt::black);
        const double before = varianceAlongX(dot);
        QImage soft = ui::blurred(dot, 6);
        EXPECT_EQ(soft.format(), format);
        // Blurring adds sigma², here 6² = 36, to the variance the dot already had, which is 2.
        EXPECT_NEAR(varianceAlongX(soft) - before, 36, 4);
        // Symmetric about the centre.
        EXPECT_EQ(qAlpha(soft.pixel(50, 60)), qAlpha(soft.pixel(70, 60)));
        EXPECT_EQ(qAlpha(soft.pixel(60, 50)), qAlpha(soft.pixel(60, 70)));
        double massBefore = 0;
        double massAfter = 0;
        for (int y = 0; y < 121; ++y)
            for (int x = 0; x < 121; ++x) {
                massBefore += qAlpha(dot.pixel(x, y));
                massAfter += qAlpha(soft.pixel(x, y));
            }
        // Alpha is stored in whole steps of 8 bits, so a little of the mass may be lost in
        // rounding.
        EXPECT_NEAR(massAfter / massBefore, 1, 0.03);
    }
    QImage untouched(8, 8, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(Qt::red);
    // A sigma this small leaves the image as it is, pixel for pixel.
    EXPECT_EQ(ui::blurred(untouched, 0.2), untouched);
}

TEST(BoxShadow, MasksAreCachedBySizeRadiusAndSigma)
{
    // Drops masks left by earlier calls, as the exact counts below need an empty cache.
    ui::clearShadowMaskCache();
    const QImage first = ui::shadowMask(QSizeF(280, 320), 24, ui::blurSigma(30), 0);
    EXPECT_EQ(ui::shadowMaskCacheSize(), 1);
    // The same shape again blurs nothing new.
    EXPECT_EQ(ui::shadowMask(QSizeF(280, 320), 24, ui::blurSigma(30), 0).constBits(), first.constBits());
    EXPECT_EQ(ui::shadowMaskCacheSize(), 1);
    static_cast<void>(ui::shadowMask(QSizeF(281, 320), 24, ui::blurSigma(30), 0));
    static_cast<void>(ui::shadowMask(QSizeF(280, 320), 12, ui::blurSigma(30), 0));
    // Another width and another corner radius each make an entry of their own: 1 + 2 = 3.
    EXPECT_EQ(ui::shadowMaskCacheSize(), 3);
    // Room for 3σ on each side; the middle is fully covered, the corner not.
    const double pad = std::ceil(3 * ui::blurSigma(30));
    // The sigma for 30 is about 17.82, three times that is 53.46, and rounded up it is 54. The
    // mask is therefore at least 280 + 108 = 388 wide.
    EXPECT_GE(first.width(), 280 + 2 * pad);
    EXPECT_EQ(qAlpha(first.pixel(first.width() / 2, first.height() / 2)), 255);
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    for (int i = 0; i < 100; ++i)
        static_cast<void>(ui::shadowMask(QSizeF(10 + i, 10), 4, 2, 0));
    // After 100 further sizes the cache still holds at most 48 masks, so it can't grow without
    // limit.
    EXPECT_LE(ui::shadowMaskCacheSize(), 48);
    ui::clearShadowMaskCache();
}

TEST(BoxShadow, SigmaAndExtentOfABlurRadius)
{
    EXPECT_DOUBLE_EQ(ui::blurSigma(0), 0);
    // A radius of zero or less means no blur at all; the constant 0.5 is added for positive radii
    // only.
    EXPECT_DOUBLE_EQ(ui::blurSigma(-3), 0);
    EXPECT_DOUBLE_EQ(ui::blurSigma(10), 0.57735 * 10 + 0.5);
    const ui::BoxShadow far{QColor(0, 0, 0, 10), QPointF(0, 4), 30, 0};
    // The reach is three sigmas plus the offset: 3 × 17.8205 + 4 = 57.4615.
    EXPECT_NEAR(ui::shadowExtent(far), 3 * (0.57735 * 30 + 0.5) + 4, 1e-9);
    EXPECT_NEAR(far.scaled(0.5).color.alphaF(), far.color.alphaF() * 0.5, 1e-2);
}

} // namespace popupmotiontest
