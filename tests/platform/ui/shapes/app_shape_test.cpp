/*
 * Checks the geometry of rounded outlines and of the input border that leaves an opening for its
 * label. Outlines are probed with points just inside and just outside the expected curve, and by
 * sampling the direction along their length. The gap is first checked as a rectangle worked out
 * from the label's start, extent and progress, then in painted pixels. The last test covers the
 * borders as values: copying, scaling, comparing and blending.
 */
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/input_border.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ui::AppInputBorder;
using ui::BorderRadius;
using ui::BorderSide;

// Compares the end points of the path, since QPainterPath closes a subpath by returning to its
// first point. Fewer than two elements cannot enclose anything. The small tolerance allows for
// rounding in the corner arithmetic.
bool pathIsClosed(const QPainterPath &path)
{
    if (path.elementCount() < 2)
        return false;
    const QPainterPath::Element first = path.elementAt(0);
    const QPainterPath::Element last = path.elementAt(path.elementCount() - 1);
    return std::hypot(first.x - last.x, first.y - last.y) < 1e-9;
}

TEST(AppShape, RadiiOfTheNamedShapes)
{
    // The first two values are the top corners and the last two the bottom ones, as the vertical
    // case with 8 and 4 shows.
    EXPECT_EQ(AppRadius::all(12), (BorderRadius{12, 12, 12, 12}));
    EXPECT_EQ(AppRadius::top(), (BorderRadius{28, 28, 0, 0}));
    EXPECT_EQ(AppRadius::vertical(8, 4), (BorderRadius{8, 8, 4, 4}));
    EXPECT_EQ(AppShape::top().radius(), AppRadius::top());
    EXPECT_EQ(AppShape::of(AppRadius::vertical(3, 5)).radius(), AppRadius::vertical(3, 5));
    EXPECT_FALSE(AppShape::all(16).side().paints()) << "no side unless given";
}

TEST(AppShape, OutlineIsClosedInsideItsBoxAndRoundsOnlyTheAskedCorners)
{
    struct Case
    {
        const char *name;
        QRectF box;
        BorderRadius radius;
        // Points just inside each corner: top left, top right, bottom left, bottom right.
        bool cornersFilled[4];
    };
    // The offset box would expose an outline built from the origin instead of the box. The radius
    // of 1000 is far too large for the box and has to be limited, not overshoot its edges.
    const Case cases[] = {
        {"card", QRectF(0, 0, 100, 40), AppRadius::all(12), {false, false, false, false}},
        {"offset", QRectF(30, 50, 100, 40), AppRadius::all(12), {false, false, false, false}},
        {"top only", QRectF(0, 0, 100, 40), AppRadius::top(), {false, false, true, true}},
        {"pill", QRectF(0, 0, 100, 40), AppRadius::all(1000), {false, false, false, false}},
        {"square", QRectF(0, 0, 100, 40), AppRadius::all(0), {true, true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = ui::superellipsePath(c.box, c.radius);
        EXPECT_TRUE(pathIsClosed(path));
        // Control points inside the box keep the curve inside it.
        const QRectF slack = c.box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9);
        EXPECT_TRUE(slack.contains(path.controlPointRect())) << "outside its box";
        EXPECT_TRUE(path.contains(c.box.center()));
        // The edges are reached midway.
        EXPECT_NEAR(path.boundingRect().width(), c.box.width(), 1e-6);
        EXPECT_NEAR(path.boundingRect().height(), c.box.height(), 1e-6);
        // Listed in the order of cornersFilled. Half a pixel in from both edges is well outside a
        // rounded corner: a radius of 12 cuts about 3.5 px off each axis at the diagonal. A square
        // corner still contains the point.
        const QPointF corners[4] = {c.box.topLeft() + QPointF(0.5, 0.5), c.box.topRight() + QPointF(-0.5, 0.5),
                                    c.box.bottomLeft() + QPointF(0.5, -0.5), c.box.bottomRight() + QPointF(-0.5, -0.5)};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(path.contains(corners[i]), c.cornersFilled[i]) << "corner " << i;
    }
}

TEST(AppShape, PillEndsAreHalfCircles)
{
    // The radius is limited to half the height, 20, so the left end is a half circle around (20,
    // 20).
    const QPainterPath pill = ui::superellipsePath(QRectF(0, 0, 100, 40), AppRadius::all(1000));
    // On the end circle of radius 20: inside just within, outside just beyond.
    const QPointF centre(20, 20);
    // 180 is the tip of the left end and the other two are its diagonals, where a squarer corner
    // would bulge past the circle.
    for (const double degrees : {135.0, 180.0, 225.0}) {
        const double a = degrees * M_PI / 180;
        const QPointF direction(std::cos(a), std::sin(a));
        EXPECT_TRUE(pill.contains(centre + direction * 19.5)) << degrees;
        EXPECT_FALSE(pill.contains(centre + direction * 20.5)) << degrees;
    }
}

TEST(AppShape, OutlineTurnsWithoutKinksAndKeepsTheRadiusAtTheDiagonal)
{
    // Different radii above and below put both a wide and a tight corner under the same check.
    const QPainterPath path = ui::superellipsePath(QRectF(0, 0, 200, 120), AppRadius::vertical(20, 8));
    // Sampled along its length the outline's direction never jumps: the
    // corner pieces meet the edges and each other with the same tangent.
    constexpr int steps = 4000;
    double previous = path.angleAtPercent(0);
    for (int i = 1; i <= steps; ++i) {
        const double angle = path.angleAtPercent(double(i) / steps);
        // The remainder brings the difference into -180 to 180, so passing from 359 to 1 degree
        // counts as 2 and not 358. The outline is roughly 616 px long, so a step is about 0.15 px
        // and turns some 1.1 degrees on an arc of radius 8. A kink would exceed the limit of 2.
        const double turn = std::abs(std::remainder(angle - previous, 360.0));
        ASSERT_LT(turn, 2.0) << "kink at " << double(i) / steps;
        previous = angle;
    }
    // Across the diagonal the corner is the circle of its radius.
    const double depth = 20 - 20 / std::sqrt(2.0);
    EXPECT_FALSE(path.contains(QPointF(depth - 0.5, depth - 0.5)));
    EXPECT_TRUE(path.contains(QPointF(depth + 0.5, depth + 0.5)));
}

TEST(AppInputBorder, GapClearsTheLabelsPartOfTheTopEdge)
{
    struct Case
    {
        const char *name;
        std::optional<double> gapStart;
        double extent;
        double percentage;
        Qt::LayoutDirection direction;
        // From and to, relative to the left of the deflated rectangle; none: no gap.
        std::optional<std::pair<double, double>> cleared;
    };
    // The gap is the extent plus 4 of padding on both sides, times the percentage: 40 + 8 = 48, or
    // 24 half way. Left to right it begins at the start less the padding, 12 - 4 = 8, and ends at
    // 56. Right to left it ends at the start plus the padding, 104, and begins at 56. A start of 2
    // would begin at -2, so it is clamped to 0 and keeps its width of 48.
    const Case cases[] = {
        {"floating label", 12, 40, 1, Qt::LeftToRight, std::pair{8.0, 56.0}},
        {"half way", 12, 40, 0.5, Qt::LeftToRight, std::pair{8.0, 32.0}},
        {"right to left", 100, 40, 1, Qt::RightToLeft, std::pair{56.0, 104.0}},
        {"start clamped", 2, 40, 1, Qt::LeftToRight, std::pair{0.0, 48.0}},
        {"no extent", 12, 0, 1, Qt::LeftToRight, std::nullopt},
        {"no percentage", 12, 40, 0, Qt::LeftToRight, std::nullopt},
        {"no start", std::nullopt, 40, 1, Qt::LeftToRight, std::nullopt},
    };
    const AppInputBorder border(BorderSide{.color = Qt::black, .width = 2}, AppRadius::all(16), 4);
    const QRectF rect(10, 20, 200, 56);
    // The rectangle's left of 10 plus half the 2 px stroke; the top edge moves from 20 to 21 in
    // the same way.
    const double innerLeft = 11;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRectF> gap = border.gapRect(rect, c.gapStart, c.extent, c.percentage, c.direction);
        // Has to stop the test on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(gap.has_value(), c.cleared.has_value());
        if (!gap)
            continue;
        EXPECT_DOUBLE_EQ(gap->left() - innerLeft, c.cleared->first);
        EXPECT_DOUBLE_EQ(gap->right() - innerLeft, c.cleared->second);
        EXPECT_DOUBLE_EQ(gap->top(), 21 - 2);
        // The band reaches down past the corner radius of 16, since a label near the corner also
        // clears part of the curve.
        EXPECT_DOUBLE_EQ(gap->bottom(), 21 + 16 + 2);
    }
}

TEST(AppInputBorder, PaintLeavesTheGapOpen)
{
    QImage image(220, 80, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency lets the alpha alone tell whether a pixel was painted.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        const AppInputBorder border(BorderSide{.color = Qt::red, .width = 2}, AppRadius::all(16), 4);
        border.paint(painter, QRectF(10, 20, 200, 56), 40, 40, 1, Qt::LeftToRight);
    }
    // The top edge runs at y 20..22; the gap covers x 11 + 36 .. 11 + 84.
    EXPECT_EQ(qAlpha(image.pixel(60, 21)), 0) << "the label's gap is painted over";
    EXPECT_GT(qAlpha(image.pixel(150, 21)), 200) << "the rest of the top edge is missing";
    EXPECT_GT(qAlpha(image.pixel(60, 75)), 200) << "the bottom edge is missing";
    EXPECT_EQ(qAlpha(image.pixel(60, 50)), 0) << "the inside is painted";
}

TEST(AppInputBorder, ValueOperations)
{
    const AppInputBorder standard;
    EXPECT_EQ(standard.borderSide(), (BorderSide{.color = Qt::black, .width = 1}));
    EXPECT_EQ(standard.borderRadius(), AppRadius::all(16));
    EXPECT_EQ(standard.gapPadding(), 4);
    EXPECT_EQ(standard.dimensions(), QMarginsF(1, 1, 1, 1));

    const AppInputBorder wide(BorderSide{.color = Qt::blue, .width = 2}, AppRadius::all(8), 6);
    // Side and radius are the same here, so only the padding of 5 against 6 can make them differ.
    EXPECT_NE(wide, AppInputBorder(wide.borderSide(), wide.borderRadius(), 5)) << "gap padding takes part";
    // Whatever is not given is kept: the padding here, and the side where nullopt is passed for
    // it.
    EXPECT_EQ(wide.copyWith(standard.borderSide()).gapPadding(), 6);
    EXPECT_EQ(wide.copyWith(std::nullopt, AppRadius::all(3)).borderRadius(), AppRadius::all(3));

    const AppInputBorder half = wide.scale(0.5);
    EXPECT_EQ(half.borderSide().width, 1);
    EXPECT_EQ(half.borderRadius(), AppRadius::all(4));
    EXPECT_EQ(half.gapPadding(), 3);

    // Width and radius are blended, to 1.5 and 12, but the padding is not: halfway between 4 and 6
    // would be 5. It is taken from the border passed as the argument, in both directions.
    const AppInputBorder mid = standard.lerpTo(wide, 0.5);
    EXPECT_DOUBLE_EQ(mid.borderSide().width, 1.5);
    EXPECT_EQ(mid.borderRadius(), AppRadius::all(12));
    EXPECT_EQ(mid.gapPadding(), 6) << "the target's padding";
    EXPECT_EQ(wide.lerpFrom(standard, 0.5).gapPadding(), 4) << "the source's padding";
    // With nothing to blend from, the border grows out of nothing, which is the same as scaling it
    // by the progress.
    EXPECT_EQ(wide.lerpFrom(std::nullopt, 0.5), half);
    EXPECT_EQ(wide.lerpTo(standard, 1).borderSide(), standard.borderSide());

    const ui::NoInputBorder none;
    EXPECT_EQ(none.dimensions(), QMarginsF());
    // There is no width or radius to scale, so the result equals the original.
    EXPECT_EQ(none.scale(2), none);
}

} // namespace
