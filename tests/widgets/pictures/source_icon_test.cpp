/*
 * Tests the source icon in two layers: the paths and painter that draw it on a 40-unit grid, and
 * the widget that adds a tap button and animates the usage. The art is checked by drawing it ten
 * times enlarged and reading single pixels at grid points, with drawn(), at() and close() as the
 * tools. The widget tests step a MotionScene's clock by hand and compare the shown usage between
 * steps.
 */
#include "app/widgets/pictures/source_icon.h"
#include "app/widgets/buttons/buttons.h"
#include "platform/ui/look/colors.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace sourceicontest {

TEST(SourceArt, CloudBoundsAndBadgeNotch)
{
    const QRectF bounds = sourceCloudPath().boundingRect();
    EXPECT_NEAR(bounds.left(), 5.5, 0.01);
    EXPECT_NEAR(bounds.top(), 9.5, 0.01);
    EXPECT_NEAR(bounds.right(), 34.5, 0.01);
    EXPECT_NEAR(bounds.bottom(), 30.0, 0.01);
    // The same address twice means that the path is kept and returned by reference, not built for
    // each call.
    EXPECT_EQ(&sourceCloudPath(), &sourceCloudPath());

    // This point lies where the badge goes: inside the plain cloud, but cut out of the badged one.
    // The point (15, 20), away from the badge, stays inside.
    EXPECT_TRUE(sourceCloudPath().contains(QPointF(30.5, 27.0)));
    EXPECT_FALSE(sourceBadgedCloudPath().contains(QPointF(30.5, 27.0)));
    EXPECT_TRUE(sourceBadgedCloudPath().contains(QPointF(15.0, 20.0)));
}

TEST(SourceArt, WaterLevelAndWaveAcrossTheRange)
{
    struct Case
    {
        double level;
        double surface;
        double wave;
    };
    // The curve's extreme sits at half the control offset.
    for (const Case &c : {Case{0.0, 30.0, 0.0}, Case{0.5, 19.75, 1.2}, Case{1.0, 9.5, 0.0}}) {
        SCOPED_TRACE(c.level);
        const QPainterPath water = sourceWaterPath(c.level);
        // The path starts at an end of the surface line, where the wave has no height, so its
        // first point gives the level itself.
        EXPECT_NEAR(water.pointAtPercent(0.0).y(), c.surface, 1e-9);
        const QRectF bounds = water.boundingRect();
        EXPECT_NEAR(bounds.top(), c.surface - c.wave, 0.01);
        EXPECT_DOUBLE_EQ(bounds.left(), 5.5);
        EXPECT_DOUBLE_EQ(bounds.right(), 34.5);
        EXPECT_DOUBLE_EQ(bounds.bottom(), 30.0);
    }
    // A level above 1 is held at 1, so the water does not rise over the cloud.
    EXPECT_EQ(sourceWaterPath(1.7).boundingRect(), sourceWaterPath(1.0).boundingRect());
}


// The art of `painter` on a ten-times tile, so that unit points are pixels
// well inside their shapes.
QImage drawn(const SourceArtPainter &painter)
{
    // The fill gives unpainted pixels an alpha of 0, which the tests for notches and cut corners
    // look for.
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    painter.paint(canvas, QSizeF(400, 400));
    return image;
}

// Equal but for rounding of premultiplied channels.
bool close(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
}

QColor at(const QImage &image, double x, double y)
{
    // Grid units become pixels by a factor of ten, with the fraction cut off: (20, 10.5) reads
    // pixel (200, 105).
    return image.pixelColor(int(x * 10), int(y * 10));
}

TEST(SourceArt, WaterFollowsTheShareLeft)
{
    const colour::ColorScheme scheme = ui::Look().scheme();
    const QColor primary = ui::toQColor(scheme.primary);
    struct Case
    {
        double usage;
        // Points on the grid and whether the water covers them.
        std::vector<std::pair<QPointF, bool>> points;
    };
    // Water shows what is left, so usage 0 is a full cloud and usage 1 an empty one. At 0.5 the
    // surface is at 19.75 with a wave of 1.2. The crest, a quarter of the way across at x 12.75,
    // reaches 18.55, so 18.8 is wet; the trough at x 27.25 sinks to 20.95, so 20.5 is dry. A flat
    // surface would fail both points.
    const Case cases[] = {
        {0.0, {{{20, 10.5}, true}, {{12, 28}, true}}},
        // The wave rises over the first half and dips over the second.
        {0.5, {{{20, 18.5}, false}, {{20, 21}, true}, {{12.75, 18.8}, true}, {{27.25, 20.5}, false}}},
        {1.0, {{{20, 29.5}, false}, {{12, 28}, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.usage);
        const QImage image = drawn({.kind = SourceKind::remote, .scheme = scheme, .usage = c.usage});
        for (const auto &[point, wet] : c.points) {
            SCOPED_TRACE(point.y());
            const QColor pixel = at(image, point.x(), point.y());
            // Water is the opaque primary; the glass is primary at 32 %.
            EXPECT_EQ(pixel.alpha() == 255, wet);
            if (wet)
                EXPECT_TRUE(close(pixel, primary)) << pixel.name().toStdString();
            else
                EXPECT_NEAR(pixel.alphaF(), 0.32, 0.01);
        }
    }
}

TEST(SourceArt, KindsAndTheirTints)
{
    const colour::ColorScheme scheme = ui::Look().scheme();
    EXPECT_EQ(tintOf(SourceKind::remote, scheme), ui::toQColor(scheme.primary));
    EXPECT_EQ(tintOf(SourceKind::file, scheme), ui::toQColor(scheme.tertiary));
    EXPECT_EQ(tintOf(SourceKind::custom, scheme), ui::toQColor(scheme.secondary));

    // No usage is given, which selects the cloud with the badge in place of the water.
    const QImage badged = drawn({.kind = SourceKind::remote, .scheme = scheme});
    EXPECT_TRUE(close(at(badged, 15, 20), ui::toQColor(scheme.primary))) << "the badged cloud is solid";
    EXPECT_EQ(at(badged, 30.5, 24.5).alpha(), 0) << "the notch holds a ring, open inside";
    EXPECT_TRUE(close(at(badged, 30.5, 27), ui::toQColor(scheme.tertiary))) << "crossed by its bar";
    // 14 * 8.8 / 24 is 5.13, so this reads the bar further left, at x 25.37.
    EXPECT_TRUE(close(at(badged, 30.5 - 14 * 8.8 / 24, 27), ui::toQColor(scheme.tertiary)));

    const QImage file = drawn({.kind = SourceKind::file, .scheme = scheme});
    EXPECT_TRUE(close(at(file, 20, 15), ui::toQColor(scheme.tertiary))) << "the page";
    EXPECT_EQ(at(file, 29.5, 9).alpha(), 0) << "its corner is cut off";
    EXPECT_NE(at(file, 20, 20.6).rgb(), ui::toQColor(scheme.tertiary).rgb()) << "a text line";

    const QImage custom = drawn({.kind = SourceKind::custom, .scheme = scheme});
    // The custom art has a shape in each quarter, centred 12.75 or 27.25 units along each axis,
    // and one point in each tells them apart by colour.
    EXPECT_TRUE(close(at(custom, 12.75, 12.75), ui::toQColor(scheme.primary)));
    EXPECT_TRUE(close(at(custom, 12.75, 27.25), ui::toQColor(scheme.tertiary)));
    EXPECT_TRUE(close(at(custom, 27.25, 27.25), ui::toQColor(scheme.secondary)));
    EXPECT_TRUE(close(at(custom, 27.25, 12.75), ui::toQColor(scheme.primary))) << "the plus";
    // Up and to the left of the plus's centre, between two of its arms, nothing is painted.
    EXPECT_EQ(at(custom, 24, 9.5).alpha(), 0);

    // An equal painter needs no repaint. Each of the three below differs from it in one field, so
    // each field is shown to count by itself.
    const SourceArtPainter base{.kind = SourceKind::remote, .scheme = scheme, .usage = 0.5};
    EXPECT_FALSE(base.shouldRepaint(base));
    EXPECT_TRUE((SourceArtPainter{.kind = SourceKind::file, .scheme = scheme, .usage = 0.5}).shouldRepaint(base));
    EXPECT_TRUE((SourceArtPainter{.kind = SourceKind::remote, .scheme = scheme, .usage = 0.6}).shouldRepaint(base));
    colour::ColorScheme other = scheme;
    // Flips one bit in each of red, green and blue, so the colour differs whatever the scheme
    // holds, while its alpha stays.
    other.primary ^= 0x00101010;
    EXPECT_TRUE((SourceArtPainter{.kind = SourceKind::remote, .scheme = other, .usage = 0.5}).shouldRepaint(base));
}

TEST(SourceIconWidget, TapMakesAButtonWithTheTooltip)
{
    MotionScene scene;
    auto *plain = new SourceIcon({.kind = SourceKind::remote}, {}, &scene.window);
    EXPECT_EQ(plain->size(), QSize(40, 40));
    // Without a tap handler no button is made, so this icon takes no clicks of its own.
    EXPECT_EQ(plain->button(), nullptr) << "a remote profile without usage has no button";
    EXPECT_FALSE(plain->shownUsage().has_value());

    int taps = 0;
    auto *tappable = new SourceIcon({.kind = SourceKind::remote, .usage = 0.3, .tooltip = QStringLiteral("Subscription info")},
                                    [&taps] { ++taps; }, &scene.window);
    scene.window.show();
    ASSERT_NE(tappable->button(), nullptr);
    // The button covers the whole tile, so a click anywhere on the icon reaches it.
    EXPECT_EQ(tappable->button()->geometry(), QRect(0, 0, 40, 40));
    EXPECT_EQ(tappable->button()->accessibleName(), QStringLiteral("Subscription info"));
    QTest::mouseClick(tappable->button(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps, 1);
    // An empty function takes the button away again, so a pointer to it must not be kept across
    // this call.
    tappable->setOnTap({});
    EXPECT_EQ(tappable->button(), nullptr);
}

TEST(SourceIconWidget, UsageAnimatesAndAKindChangeRepaintsAtOnce)
{
    MotionScene scene;
    auto *icon = new SourceIcon({.kind = SourceKind::remote, .usage = 0.2}, {}, &scene.window);
    scene.window.show();
    EXPECT_DOUBLE_EQ(*icon->shownUsage(), 0.2) << "the first build shows at once";
    EXPECT_FALSE(icon->isAnimating());

    icon->setContent({.kind = SourceKind::remote, .usage = 0.6});
    // The run has begun, but the shown value stays at 0.2 until the clock moves.
    EXPECT_TRUE(icon->isAnimating());
    EXPECT_DOUBLE_EQ(*icon->shownUsage(), 0.2);
    scene.advance(150ms);
    // At half of the 300 ms a straight line would be at 0.2 + 0.4 / 2 = 0.4. The lower bound of
    // 0.45 rules that out.
    const double middle = *icon->shownUsage();
    // Ease-out: past the straight line's halfway point.
    EXPECT_GT(middle, 0.45);
    EXPECT_LT(middle, 0.6);
    // 150 + 140 is 290 ms, just short of the end. The 40 ms after that pass it.
    scene.advance(140ms);
    EXPECT_TRUE(icon->isAnimating()) << "300 ms in all";
    scene.advance(40ms);
    EXPECT_FALSE(icon->isAnimating());
    EXPECT_DOUBLE_EQ(*icon->shownUsage(), 0.6);

    // A change mid-run starts from where the level is.
    icon->setContent({.kind = SourceKind::remote, .usage = 1.0});
    scene.advance(100ms);
    const double turned = *icon->shownUsage();
    icon->setContent({.kind = SourceKind::remote, .usage = 0.0});
    // The new run starts at the level on show, not at the old target of 1.0, so the water does not
    // jump.
    EXPECT_DOUBLE_EQ(*icon->shownUsage(), turned);
    scene.advance(400ms);
    EXPECT_DOUBLE_EQ(*icon->shownUsage(), 0.0);

    // Both pictures are taken at rest with a usage of 0, so a difference between them comes from
    // the kind.
    const QImage remote = icon->grab().toImage();
    icon->setContent({.kind = SourceKind::file, .usage = 0.0});
    EXPECT_FALSE(icon->isAnimating());
    const QImage file = icon->grab().toImage();
    EXPECT_NE(remote, file);
    // The tile is 40 pixels wide here, so grid units are pixels, and (20, 15) is the point on the
    // page that the painter test reads.
    EXPECT_EQ(file.pixelColor(20, 15).rgb(), ui::toQColor(icon->look().scheme().tertiary).rgb());
    EXPECT_EQ(icon->artPainter().kind, SourceKind::file);

    icon->setContent({.kind = SourceKind::remote});
    EXPECT_FALSE(icon->shownUsage().has_value()) << "no usage shows the badged cloud at once";
}

} // namespace sourceicontest
