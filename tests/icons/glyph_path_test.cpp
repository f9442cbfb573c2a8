/*
 * Checks the painter paths made from glyph shapes: rounded polylines, trimmed links, arcs and SVG
 * path text, then how parsed text is shared and when glyphs compare equal. The tests read paths
 * element by element, so they rely on how QPainterPath stores a curve: one CurveToElement followed
 * by two CurveToDataElement entries. Expected joints come from plain geometry or from
 * glyph::corner, which gives the entry and exit point at one vertex.
 */
#include "app/icons/glyph.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct Segments
{
    int moves = 0;
    int lines = 0;
    int curves = 0;
};

// A curve counts once, at its CurveToElement; the two data elements after it are skipped so that
// one corner does not count as three.
Segments segmentsOf(const QPainterPath &path)
{
    Segments s;
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i).type) {
        case QPainterPath::MoveToElement: ++s.moves; break;
        case QPainterPath::LineToElement: ++s.lines; break;
        case QPainterPath::CurveToElement: ++s.curves; break;
        case QPainterPath::CurveToDataElement: break;
        }
    }
    return s;
}

// For a curve at i, i - 1 is its start, i and i + 1 its control points and i + 2 its end.
QPointF pointAt(const QPainterPath &path, int i)
{
    return {path.elementAt(i).x, path.elementAt(i).y};
}

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x of " << actual.x() << ", " << actual.y();
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y of " << actual.x() << ", " << actual.y();
}

// The control point of the quadratic that Qt stored as the cubic at `i`.
QPointF quadControlAt(const QPainterPath &path, int i)
{
    // Raising a quadratic to a cubic puts the first control point two thirds of the way to the
    // quadratic's own, so the factor 1.5 undoes it: from 0 towards 6 the cubic stores 4, and 4 *
    // 1.5 is 6. Needs i to be at least 1.
    const QPointF start = pointAt(path, i - 1);
    return start + (pointAt(path, i) - start) * 1.5;
}

TEST(GlyphPath, ClosedTriangleHasThreeLinesAndThreeCornersFromTheExitOfItsFirstVertex)
{
    const GlyphPolyline triangle{.vertices = {{4, 18, 1.2}, {12, 4, 1.2}, {20, 18, 1.2}}, .closed = true};
    const QPainterPath path = glyph::pathOf(triangle);
    const Segments s = segmentsOf(path);
    EXPECT_EQ(s.moves, 1);
    EXPECT_EQ(s.lines, 3);
    EXPECT_EQ(s.curves, 3);

    const QPointF exit0 = glyph::corner(triangle, 0).second;
    // The side (8, -14) is about 16.12 long, so half of it exceeds 1.2 and the exit lies the full
    // 1.2 along it, near (4.595, 16.958).
    expectNear(exit0, QPointF(4, 18) + (QPointF(12, 4) - QPointF(4, 18)) / std::hypot(8.0, 14.0) * 1.2);
    expectNear(pointAt(path, 0), exit0);
    expectNear(pointAt(path, path.elementCount() - 1), exit0);
    // Each corner is a quadratic whose control point is its vertex, from
    // its entry to its exit.
    int corner = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type != QPainterPath::CurveToElement)
            continue;
        // The path starts at the exit of vertex 0, so the corners come in the order 1, 2, 0.
        const int vertex = (corner + 1) % 3;
        expectNear(quadControlAt(path, i), triangle.vertices[vertex].offset());
        expectNear(pointAt(path, i - 1), glyph::corner(triangle, vertex).first);
        expectNear(pointAt(path, i + 2), glyph::corner(triangle, vertex).second);
        ++corner;
    }
}

TEST(GlyphPath, EachSideOfAJointIsLimitedToHalfItsOwnSegment)
{
    // Radius 3 on a square of side 4: every corner runs from the middle of
    // one side to the middle of the next.
    const GlyphPolyline square{.vertices = {{10, 10, 3}, {14, 10, 3}, {14, 14, 3}, {10, 14, 3}}, .closed = true};
    // Entry and exit for each vertex. At vertex 0 the side from (10, 14) is 4 long, so 3 is cut to
    // 2 and the entry is (10, 12). Each exit equals the next entry: two corners may meet on a side
    // but not overlap.
    const QList<std::pair<QPointF, QPointF>> expected{
        {{10, 12}, {12, 10}}, {{12, 10}, {14, 12}}, {{14, 12}, {12, 14}}, {{12, 14}, {10, 12}}};
    for (qsizetype i = 0; i < 4; ++i) {
        const auto [entry, exit] = glyph::corner(square, i);
        expectNear(entry, expected[i].first);
        expectNear(exit, expected[i].second);
    }
    // One side short, one long: only the short side is limited.
    const GlyphPolyline uneven{.vertices = {{0, 0}, {2, 0, 3}, {2, 10}}};
    const auto [entry, exit] = glyph::corner(uneven, 1);
    // The side of length 2 allows 1, the side of length 10 allows 5, so the entry is cut to 1 and
    // the exit keeps its 3.
    expectNear(entry, {1, 0});
    expectNear(exit, {2, 3});
}

TEST(GlyphPath, OpenEndsAreNeverRounded)
{
    // The end vertices carry a radius of 5 to show that it has no effect; the single curve belongs
    // to the middle vertex.
    const GlyphPolyline hook{.vertices = {{4, 4, 5}, {12, 12, 1}, {20, 4, 5}}};
    const QPainterPath path = glyph::pathOf(hook);
    const Segments s = segmentsOf(path);
    EXPECT_EQ(s.curves, 1);
    expectNear(pointAt(path, 0), {4, 4});
    expectNear(pointAt(path, path.elementCount() - 1), {20, 4});

    const QPainterPath two = glyph::pathOf(GlyphPolyline{.vertices = {{4, 4, 3}, {20, 4, 3}}});
    ASSERT_EQ(two.elementCount(), 2);
    expectNear(pointAt(two, 0), {4, 4});
    expectNear(pointAt(two, 1), {20, 4});
}

TEST(GlyphPath, LinksStopShortOfTheirNodes)
{
    const QPainterPath link = glyph::pathOf(GlyphLink{.from = {5.2, 17.6}, .to = {18.8, 17.6}});
    ASSERT_EQ(link.elementCount(), 2);
    // Each end moves 4.2 along the link: 5.2 + 4.2 = 9.4 and 18.8 - 4.2 = 14.6.
    expectNear(pointAt(link, 0), {9.4, 17.6});
    expectNear(pointAt(link, 1), {14.6, 17.6});

    const QPainterPath slanted = glyph::pathOf(GlyphLink{.from = {12, 5.2}, .to = {5.2, 17.6}});
    const QPointF d = QPointF(5.2, 17.6) - QPointF(12, 5.2);
    const QPointF u = d / std::hypot(d.x(), d.y());
    expectNear(pointAt(slanted, 0), QPointF(12, 5.2) + u * 4.2);
    expectNear(pointAt(slanted, 1), QPointF(5.2, 17.6) - u * 4.2);

    // No direction, or no length left after the trims: nothing to draw.
    EXPECT_TRUE(glyph::pathOf(GlyphLink{.from = {8, 8}, .to = {8, 8}}).isEmpty());
    // A length of 6 is less than the two trims together, 8.4, so the trimmed ends would pass each
    // other.
    EXPECT_TRUE(glyph::pathOf(GlyphLink{.from = {8, 8}, .to = {14, 8}}).isEmpty());
}

TEST(GlyphPath, ArcsTurnClockwiseOnScreenAndStartTheirOwnSubPath)
{
    const GlyphArc quarter{.cx = 12, .cy = 12, .radius = 8, .startAngle = 0, .sweepAngle = std::numbers::pi / 2};
    const QPainterPath path = glyph::pathOf(quarter);
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    expectNear(pointAt(path, 0), {20, 12}, 1e-6);
    // y points down, so a positive sweep from the right goes to the bottom.
    expectNear(pointAt(path, path.elementCount() - 1), {12, 20}, 1e-6);

    const GlyphArc back{.cx = 12, .cy = 12, .radius = 4, .startAngle = std::numbers::pi, .sweepAngle = -std::numbers::pi / 2};
    const QPainterPath second = glyph::pathOf(back);
    // Angle pi is the left point (8, 12); a quarter turn back from there ends at pi / 2, which is
    // 12 + 4 = 16 on the downward y axis.
    expectNear(pointAt(second, second.elementCount() - 1), {12, 16}, 1e-6);

    QPainterPath both = path;
    both.addPath(second);
    EXPECT_EQ(segmentsOf(both).moves, 2);
    // A line element here would be a visible stroke joining the two arcs.
    EXPECT_EQ(segmentsOf(both).lines, 0);
}

TEST(GlyphPath, SidesOfZeroLengthGiveSharpFiniteJoints)
{
    // Vertices 1 and 2 coincide, so the side between them has no direction, and dividing by its
    // length would put NaN or infinity in the path.
    const GlyphPolyline repeated{
        .vertices = {{8.3, 5.6, 1.2}, {18.8, 12, 1.2}, {18.8, 12, 1.2}, {8.3, 12, 1.2}}, .closed = true};
    const QPainterPath path = glyph::pathOf(repeated);
    for (int i = 0; i < path.elementCount(); ++i) {
        EXPECT_TRUE(std::isfinite(path.elementAt(i).x) && std::isfinite(path.elementAt(i).y)) << "element " << i;
    }
    // The repeated vertex keeps the side it does have.
    const auto [entry, exit] = glyph::corner(repeated, 1);
    expectNear(exit, {18.8, 12});
    // The two bounds together pin the entry at 1.2 from the vertex: the side towards (8.3, 5.6) is
    // about 12.3 long and sets no limit.
    EXPECT_LT(QLineF(entry, {18.8, 12}).length(), 1.2 + 1e-9);
    EXPECT_GT(QLineF(entry, {18.8, 12}).length(), 1.2 - 1e-9);
}

TEST(GlyphPath, PathDataIsParsedOncePerInstance)
{
    const QString text = QStringLiteral("M3 12 A9 9 0 0 1 21 12");
    const GlyphPath first(text, GlyphRole::line);
    // Read after construction, so the rise by one below shows that the first pathOf parses, not
    // the constructor.
    const std::int64_t before = glyph::pathDataParses();
    const QPainterPath once = glyph::pathOf(first);
    EXPECT_EQ(glyph::pathOf(first), once);
    const GlyphPath copy = first;
    EXPECT_EQ(glyph::pathOf(GlyphShape(copy)), once);
    EXPECT_EQ(glyph::pathDataParses(), before + 1);

    // The same text in a separately built object is parsed again: copies share a parse, equal
    // contents do not.
    const GlyphPath equalText(text, GlyphRole::line);
    EXPECT_EQ(glyph::pathOf(equalText), once);
    EXPECT_EQ(glyph::pathDataParses(), before + 2);

    // The cache holds no instance: a text dropped by its shapes is gone.
    std::weak_ptr<const QString> dropped;
    {
        const GlyphPath temporary(QStringLiteral("M1 1 L5 5"));
        dropped = temporary.instance();
        (void)glyph::pathOf(temporary);
    }
    // The weak pointer keeps nothing alive and the inner scope has ended, so a strong reference
    // left in the cache would show here.
    EXPECT_TRUE(dropped.expired());
}

TEST(GlyphPath, GlyphsAreEqualToTheirCopiesOnly)
{
    const QList<GlyphShape> shapes{GlyphCircle{.cx = 12, .cy = 12, .radius = 8}};
    const Glyph a(shapes);
    const Glyph copy = a;
    const Glyph sameShapes(shapes);
    EXPECT_EQ(a, copy);
    EXPECT_EQ(qHash(a), qHash(copy));
    // Built from the same list, yet unequal: code that needs an equal glyph has to copy one, not
    // build it again.
    EXPECT_NE(a, sameShapes);
    EXPECT_EQ(Glyph(), Glyph());
    EXPECT_TRUE(Glyph().isEmpty());
    EXPECT_EQ(a.toString(), QStringLiteral("Glyph(shapes: 1)"));
}

} // namespace
