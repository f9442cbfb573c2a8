/*
 * Checks the geometry of the play/pause and sidebar glyphs as numbers on the design grid, without
 * painting. Each test builds a glyph for a morph or panel value, checks its shape count before
 * indexing, then reads the shapes through polylineAt and compares vertices, roles and bounds.
 * Values that come out of a rotation or interpolation are compared with a small tolerance, fixed
 * ones exactly.
 */
#include "app/icons/app_glyphs.h"
#include "app/icons/glyph.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The result refers to data reached through the glyph, so a caller must keep the glyph alive while
// using it; a temporary lasts just to the end of its full expression.
const GlyphPolyline &polylineAt(const Glyph &glyph, int i)
{
    const GlyphPolyline *line = glyph.shapes().at(i).as<GlyphPolyline>();
    EXPECT_NE(line, nullptr);
    return *line;
}

QRectF boundsOf(const GlyphPolyline &line)
{
    // Seeds far outside the grid let the first vertex replace all four. A line without vertices
    // would keep them and give an inverted rectangle. Corner radii play no part.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const GlyphVertex &v : line.vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.left(), expected.left(), 1e-9);
    EXPECT_NEAR(actual.top(), expected.top(), 1e-9);
    EXPECT_NEAR(actual.right(), expected.right(), 1e-9);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), 1e-9);
}

TEST(AppGlyphs, TurnedVerticesTurnClockwiseAboutTheCentre)
{
    // From the centre (12, 12) the point lies at (8, 0). A quarter turn makes that (0, 8), so it
    // lands on (12, 20), which is clockwise because y grows downwards.
    const GlyphVertex v = AppGlyphs::turnedVertex({20, 12}, std::numbers::pi / 2);
    EXPECT_NEAR(v.x, 12, 1e-12);
    EXPECT_NEAR(v.y, 20, 1e-12);
    EXPECT_EQ(v.radius, 1.2);
}

TEST(AppGlyphs, PlayIsOneTriangleAndAnyMorphTwoQuadrilaterals)
{
    const Glyph play = AppGlyphs::playPause(0);
    ASSERT_EQ(play.shapes().size(), 1);
    const GlyphPolyline &triangle = polylineAt(play, 0);
    EXPECT_TRUE(triangle.closed);
    EXPECT_EQ(triangle.role, GlyphRole::body);
    EXPECT_FALSE(triangle.fill);
    EXPECT_EQ(triangle.vertices,
              (QList<GlyphVertex>{{8.3, 5.6, 1.2}, {18.8, 12.0, 1.2}, {8.3, 18.4, 1.2}}));
    EXPECT_FALSE(play.mirrorInRtl());

    // The smallest step away from zero must already switch from one triangle to two four-cornered
    // halves.
    const Glyph barely = AppGlyphs::playPause(0.001);
    ASSERT_EQ(barely.shapes().size(), 2);
    const double turn = 0.001 * std::numbers::pi / 2; // 0.09°
    for (int k = 0; k < 2; ++k) {
        const GlyphPolyline &half = polylineAt(barely, k);
        ASSERT_EQ(half.vertices.size(), 4);
        EXPECT_TRUE(half.closed);
        // The repeated tips have moved apart, so every joint has a direction.
        EXPECT_NE(half.vertices[1].offset(), half.vertices[2].offset());
        // Rounding a joint needs the directions of its two edges; coinciding vertices have none
        // and could put NaN into the path.
        const QPainterPath path = glyph::pathOf(half);
        for (int i = 0; i < path.elementCount(); ++i)
            EXPECT_TRUE(std::isfinite(path.elementAt(i).x) && std::isfinite(path.elementAt(i).y));
    }
    // The first half's top edge keeps the play triangle's slope, turned by 0.09°.
    const GlyphPolyline &top = polylineAt(barely, 0);
    const QPointF edge = top.vertices[1].offset() - top.vertices[0].offset();
    // Each corner goes 0.001 of the way to its pause position before the turn: (18.8, 12.0)
    // becomes (18.7993, 11.9949) and (8.3, 5.6) becomes (8.2976, 5.6013). The remaining angle
    // between the two edges is the turn alone.
    const QPointF unturned = QPointF(18.8, 12.0) + (QPointF(18.1, 6.9) - QPointF(18.8, 12.0)) * 0.001 -
                             (QPointF(8.3, 5.6) + (QPointF(5.9, 6.9) - QPointF(8.3, 5.6)) * 0.001);
    EXPECT_NEAR(std::atan2(edge.y(), edge.x()) - std::atan2(unturned.y(), unturned.x()), turn, 1e-12);
}

TEST(AppGlyphs, PauseIsTwoUprightBarsWithJointsLimitedAlongTheirShortSides)
{
    const Glyph pause = AppGlyphs::playPause(1);
    ASSERT_EQ(pause.shapes().size(), 2);
    // The first half is the right bar: its unturned corner (5.9, 6.9) is (-6.1, -5.1) from the
    // centre, and the quarter turn takes it to (17.1, 5.9).
    expectRect(boundsOf(polylineAt(pause, 0)), QRectF(QPointF(14.9, 5.9), QPointF(17.1, 18.1)));
    expectRect(boundsOf(polylineAt(pause, 1)), QRectF(QPointF(6.9, 5.9), QPointF(9.1, 18.1)));
    for (int k = 0; k < 2; ++k) {
        const GlyphPolyline &bar = polylineAt(pause, k);
        for (qsizetype i = 0; i < 4; ++i) {
            const auto [entry, exit] = glyph::corner(bar, i);
            const QPointF p = bar.vertices[i].offset();
            const double a = QLineF(p, entry).length();
            const double b = QLineF(p, exit).length();
            // A bar is 2.2 wide, so two joints share each short side and get at most 1.1 there,
            // while the long side has room for the full 1.2.
            EXPECT_NEAR(std::min(a, b), 1.1, 1e-9);
            EXPECT_NEAR(std::max(a, b), 1.2, 1e-9);
        }
    }
}

TEST(AppGlyphs, SidebarWidensItsInnerPanel)
{
    struct Case
    {
        double p;
        double divider;
    };
    for (const Case c : {Case{0, 8.5}, Case{1, 11.5}, Case{0.5, 10}}) {
        const Glyph glyph = AppGlyphs::sidebar(c.p);
        EXPECT_TRUE(glyph.mirrorInRtl());
        // The order matters to the indices below: the frame, the divider, then three rows from top
        // to bottom.
        ASSERT_EQ(glyph.shapes().size(), 5);
        const GlyphBox *box = glyph.shapes()[0].as<GlyphBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->role, GlyphRole::body);
        expectRect(QRectF(QPointF(box->left, box->top), QPointF(box->right, box->bottom)),
                   QRectF(QPointF(3, 4.5), QPointF(21, 19.5)));
        EXPECT_EQ(box->radius, 3.5);
        EXPECT_EQ(polylineAt(glyph, 1).vertices, (QList<GlyphVertex>{{c.divider, 4.5}, {c.divider, 19.5}}));
        EXPECT_EQ(polylineAt(glyph, 1).role, GlyphRole::detail);
        const QList<double> rows{8.5, 11.0, 13.5};
        for (int i = 0; i < 3; ++i) {
            const GlyphPolyline &row = polylineAt(glyph, 2 + i);
            EXPECT_EQ(row.role, GlyphRole::detail);
            EXPECT_FALSE(row.closed);
            ASSERT_EQ(row.vertices.size(), 2);
            EXPECT_EQ(row.vertices[0], (GlyphVertex{5.5, rows[i]}));
            EXPECT_NEAR(row.vertices[1].x, c.divider - 2.5, 1e-12);
            EXPECT_EQ(row.vertices[1].y, rows[i]);
        }
    }
    // Rows of 0.5 units when narrow, 3.5 when wide.
    EXPECT_NEAR(polylineAt(AppGlyphs::sidebar(0), 2).vertices[1].x - 5.5, 0.5, 1e-12);
    // The divider at 11.5 less the 2.5 gap ends the row at 9, which is 3.5 from its start.
    EXPECT_NEAR(polylineAt(AppGlyphs::sidebar(1), 2).vertices[1].x - 5.5, 3.5, 1e-12);
}

} // namespace
