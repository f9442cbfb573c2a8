/*
 * Draws glyphs from shape lists, two of them computed from a number on each call and the rest
 * built once in local statics. The play and pause morph blends two tables of corners, then passes
 * each blended corner through a rotation about (12, 12). The sidebar glyph moves its divider and
 * shortens or lengthens the rows beside it. Third numbers in the vertex lists are joint radii,
 * which round the corner at that point.
 */
#include "app/icons/app_glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace AppGlyphs {

namespace {

using Quad = std::array<QPointF, 4>;

// The play triangle split along y = 12 into two halves, each repeating the
// tip, and the pause bars lying flat before the quarter turn.
constexpr std::array<Quad, 2> kPlayHalves{{
    {QPointF(8.3, 5.6), QPointF(18.8, 12.0), QPointF(18.8, 12.0), QPointF(8.3, 12.0)},
    {QPointF(8.3, 12.0), QPointF(18.8, 12.0), QPointF(18.8, 12.0), QPointF(8.3, 18.4)},
}};
// Corner j of bar k is where corner j of half k ends up, so both tables must keep the same order
// or the shapes twist while they morph. The bars lie flat, 12.2 long and 2.2 thick; the quarter
// turn stands them up.
constexpr std::array<Quad, 2> kPauseBars{{
    {QPointF(5.9, 6.9), QPointF(18.1, 6.9), QPointF(18.1, 9.1), QPointF(5.9, 9.1)},
    {QPointF(5.9, 14.9), QPointF(18.1, 14.9), QPointF(18.1, 17.1), QPointF(5.9, 17.1)},
}};
constexpr std::array<QPointF, 3> kPlay{QPointF(8.3, 5.6), QPointF(18.8, 12.0), QPointF(8.3, 18.4)};

GlyphPolyline line(QPointF from, QPointF to, GlyphRole role)
{
    return {.vertices = {{from.x(), from.y()}, {to.x(), to.y()}}, .role = role};
}

} // namespace

// With y growing downwards this rotation is clockwise for positive angles. For example, (5.9, 6.9)
// turned by π/2 is (-6.1, -5.1) from the centre, which becomes (5.1, -6.1), so the vertex lands at
// (17.1, 5.9).
GlyphVertex turnedVertex(QPointF point, double angle)
{
    const QPointF d = point - QPointF(12, 12);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {.x = d.x() * c - d.y() * s + 12, .y = d.x() * s + d.y() * c + 12, .radius = 1.2};
}

Glyph playPause(double t)
{
    const double v = std::clamp(t, 0.0, 1.0);
    // Uses t rather than v, so a curve that overshoots swings the shape past its end without
    // distorting it: t = 1.1 gives finished bars turned by 99°.
    const double angle = t * std::numbers::pi / 2;
    // At rest the triangle is one shape with three corners. Two halves would each round their own
    // corners along the shared edge and repeat the tip. A negative t also comes here, with the
    // triangle turned backwards.
    if (v == 0) {
        GlyphPolyline triangle{.closed = true, .role = GlyphRole::body};
        for (const QPointF &p : kPlay)
            triangle.vertices.append(turnedVertex(p, angle));
        return Glyph({triangle});
    }
    QList<GlyphShape> shapes;
    for (std::size_t k = 0; k < 2; ++k) {
        GlyphPolyline bar{.closed = true, .role = GlyphRole::body};
        // At t = 0.5 the first corner is halfway between (8.3, 5.6) and (5.9, 6.9), at (7.1,
        // 6.25), and is then turned by 45°.
        for (std::size_t j = 0; j < 4; ++j)
            bar.vertices.append(turnedVertex(kPlayHalves[k][j] + (kPauseBars[k][j] - kPlayHalves[k][j]) * v, angle));
        shapes.append(bar);
    }
    return Glyph(shapes);
}

Glyph sidebar(double p)
{
    const double x = 8.5 + 3 * p;
    QList<GlyphShape> shapes{
        GlyphBox{.left = 3, .top = 4.5, .right = 21, .bottom = 19.5, .radius = 3.5, .role = GlyphRole::body},
        line({x, 4.5}, {x, 19.5}, GlyphRole::detail),
    };
    // The rows end 2.5 units before the divider, so they grow from 0.5 units at p = 0 to 3.5 at p
    // = 1. p is not clamped; below -1/6 a row's end would pass its start.
    for (const double y : {8.5, 11.0, 13.5})
        shapes.append(line({5.5, y}, {x - 2.5, y}, GlyphRole::detail));
    return Glyph(shapes, /*mirrorInRtl*/ true);
}

// The outline maps onto itself under a half turn about (12, 12): (13.6, 2.6) pairs with (10.4,
// 21.4). Move corners in pairs to keep the balance.
const Glyph &lightning()
{
    static const Glyph glyph({GlyphPolyline{.vertices = {{13.6, 2.6, 1}, {5.2, 13.4, 1}, {11.6, 13.4, 1}, {10.4, 21.4, 1},
                                                         {18.8, 10.6, 1}, {12.4, 10.6, 1}},
                                            .closed = true,
                                            .role = GlyphRole::body}});
    return glyph;
}

const Glyph &clock()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9, .role = GlyphRole::body},
        GlyphPolyline{.vertices = {{12, 7}, {12, 12, 1}, {15.2, 14}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The arc runs from about 40° to 330° and leaves a gap of 70°. It ends near (18.5, 8.25), where
// the arrowhead has its corner.
const Glyph &refresh()
{
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 12, .radius = 7.5, .startAngle = 0.70, .sweepAngle = 5.06, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18.6, 3.8}, {18.4, 8.2, 1}, {14, 8.2}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The detail line ends on the pencil's two long edges, where x + y is 20 and 28, and so crosses
// the shaft squarely.
const Glyph &edit()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{15.6, 4.4, 1}, {19.6, 8.4, 1}, {9, 19, 1}, {4.4, 19.6, 1}, {5, 15, 1}},
                      .closed = true,
                      .role = GlyphRole::body},
        line({13.2, 6.8}, {17.2, 10.8}, GlyphRole::detail),
    });
    return glyph;
}

const Glyph &preview()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{2.8, 12, 4}, {12, 5.6, 7}, {21.2, 12, 4}, {12, 18.4, 7}},
                      .closed = true,
                      .role = GlyphRole::body},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 2.8, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &upload()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 14.5}, {4, 19.5, 1.5}, {20, 19.5, 1.5}, {20, 14.5}}, .role = GlyphRole::body},
        line({12, 15}, {12, 4.5}, GlyphRole::line),
        GlyphPolyline{.vertices = {{7.8, 8.6}, {12, 4.4, 1}, {16.2, 8.6}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The ring's arc runs from (19.9, 13) through the bottom and left to (11, 4.1), and the polyline
// closes it through the centre. The slice fills the open quarter, its centre shifted by 3 right
// and 3 up.
const Glyph &usagePie()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{11, 4.1}, {11, 13, 0.8}, {19.9, 13}}, .role = GlyphRole::line},
        GlyphArc{.cx = 11, .cy = 13, .radius = 8.9, .startAngle = 0, .sweepAngle = 1.5 * std::numbers::pi, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14, 2.5}, {14, 10, 0.8}, {21.5, 10}}, .role = GlyphRole::detail},
        GlyphArc{.cx = 14, .cy = 10, .radius = 7.5, .startAngle = -std::numbers::pi / 2, .sweepAngle = std::numbers::pi / 2, .role = GlyphRole::detail},
    });
    return glyph;
}

} // namespace AppGlyphs
