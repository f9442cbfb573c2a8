/*
 * Describes the drawings of the tools pages as shape lists on a grid whose y axis grows downward.
 * Most lists are written out, while the gear's teeth and the chip's pins are appended in loops.
 * Every function returns a reference to its own local static, which is initialised on the first
 * call and stays the same object afterwards. The functions do not depend on each other.
 */
#include "app/icons/tools_glyphs.h"

#include <QPointF>

namespace toolsglyphs {

const Glyph &gavel()
{
    // The head is a 10 x 5 bar turned by 45 degrees around (9.5, 8.5);
    // the handle leaves the middle of its lower side.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{14.8, 6.7, 1}, {11.3, 3.2, 1}, {4.2, 10.3, 1}, {7.7, 13.8, 1}},
                      .closed = true,
                      .fill = true},
        GlyphPolyline{.vertices = {{11.3, 10.3}, {20, 19}}, .role = GlyphRole::line},
        GlyphBox{.left = 2, .top = 19.5, .right = 13, .bottom = 22, .radius = 1.2, .fill = true},
    });
    return glyph;
}

const Glyph &language()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 4, 2}, {21, 4, 2}, {21, 17, 2}, {10, 17}, {5, 21}, {5, 17}, {3, 17, 2}},
                      .closed = true},
        GlyphPolyline{.vertices = {{8.5, 14.5}, {12, 6.5}, {15.5, 14.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.8, 11.5}, {14.2, 11.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &brush()
{
    // The handle ends at (11.5, 12.5), the middle of the bristles' upper edge from (10.5, 11.5) to
    // (12.5, 13.5).
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{20.5, 3.5}, {11.5, 12.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{10.5, 11.5, 1}, {12.5, 13.5, 1}, {10, 18.5, 2}, {3, 20.5}, {5.5, 13.5, 2}},
                      .closed = true,
                      .fill = true},
    });
    return glyph;
}

const Glyph &cloudSync()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 19.5}, {2.5, 19.5, 3.5}, {2.5, 12.5, 3}, {7, 10.5, 2}, {11.5, 4.5, 5},
                                   {18, 8.5, 3}, {21.5, 14, 3.5}, {21.5, 19.5, 3}},
                      .closed = true},
        GlyphArc{.cx = 12, .cy = 14.5, .radius = 2.8, .startAngle = 30, .sweepAngle = 270, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15.3, 11.5}, {14.9, 13.4}, {13, 12.8}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &keyboard()
{
    // The keys are 2 units wide and 2 apart, from 5 to 19, which leaves 3 units to the frame on
    // both sides. The long bar is centred below them.
    static const Glyph glyph({
        GlyphBox{.left = 2, .top = 6, .right = 22, .bottom = 18, .radius = 2},
        GlyphBox{.left = 5, .top = 8.5, .right = 7, .bottom = 10.5, .fill = true},
        GlyphBox{.left = 9, .top = 8.5, .right = 11, .bottom = 10.5, .fill = true},
        GlyphBox{.left = 13, .top = 8.5, .right = 15, .bottom = 10.5, .fill = true},
        GlyphBox{.left = 17, .top = 8.5, .right = 19, .bottom = 10.5, .fill = true},
        GlyphBox{.left = 8, .top = 13, .right = 16, .bottom = 15, .fill = true},
    });
    return glyph;
}

const Glyph &wrench()
{
    // The handle's upper end lies inside the filled head, so no gap shows between the two. The
    // vertex at (17.5, 6.5) cuts the open jaw into the outline.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 20}, {12.5, 11.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{11.5, 12.5, 1}, {11, 7, 3}, {16, 3, 1}, {17.5, 6.5}, {20.5, 3.5}, {21, 8, 3},
                                   {17, 13, 1}},
                      .closed = true,
                      .fill = true},
    });
    return glyph;
}

const Glyph &tilesPlus()
{
    // The plus spans 13.5 to 21 both ways, the space a fourth tile would take, and crosses at that
    // tile's centre, 17.25.
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3, .right = 10.5, .bottom = 10.5, .radius = 1.5},
        GlyphBox{.left = 13.5, .top = 3, .right = 21, .bottom = 10.5, .radius = 1.5},
        GlyphBox{.left = 3, .top = 13.5, .right = 10.5, .bottom = 21, .radius = 1.5},
        GlyphPolyline{.vertices = {{17.25, 13.5}, {17.25, 21}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13.5, 17.25}, {21, 17.25}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &gear()
{
    QList<GlyphShape> shapes{GlyphCircle{.cx = 12, .cy = 12, .radius = 6.5}, GlyphCircle{.cx = 12, .cy = 12, .radius = 2.5}};
    // Eight teeth, each a short stroke leaving the ring outwards.
    static const double d = 0.70710678;
    // These are unit vectors, with d the sine and cosine of 45 degrees, so all teeth come out
    // equally long. They start at 6.5, the radius of the ring, and end at 9.5: for {d, d} that is
    // about (16.6, 16.6) to (18.7, 18.7). A new ring radius needs the same change in the loop.
    const QList<QPointF> directions{{1, 0}, {d, d}, {0, 1}, {-d, d}, {-1, 0}, {-d, -d}, {0, -1}, {d, -d}};
    for (const QPointF &u : directions)
        shapes.append(GlyphPolyline{.vertices = {{12 + 6.5 * u.x(), 12 + 6.5 * u.y()}, {12 + 9.5 * u.x(), 12 + 9.5 * u.y()}},
                                    .role = GlyphRole::line});
    static const Glyph glyph(shapes);
    return glyph;
}

const Glyph &chip()
{
    QList<GlyphShape> shapes{GlyphBox{.left = 6, .top = 6, .right = 18, .bottom = 18, .radius = 2},
                             GlyphBox{.left = 9.5, .top = 9.5, .right = 14.5, .bottom = 14.5, .fill = true}};
    // Each position gives one pin per side, so three positions make twelve. The same value serves
    // as x and as y because the body is a square centred on the grid: 9 gives pins at x = 9 above
    // and below, and at y = 9 left and right.
    for (const double at : {9.0, 12.0, 15.0}) {
        shapes.append(GlyphPolyline{.vertices = {{at, 2.5}, {at, 6}}, .role = GlyphRole::line});
        shapes.append(GlyphPolyline{.vertices = {{at, 18}, {at, 21.5}}, .role = GlyphRole::line});
        shapes.append(GlyphPolyline{.vertices = {{2.5, at}, {6, at}}, .role = GlyphRole::line});
        shapes.append(GlyphPolyline{.vertices = {{18, at}, {21.5, at}}, .role = GlyphRole::line});
    }
    static const Glyph glyph(shapes);
    return glyph;
}

const Glyph &info()
{
    // The dot ends at y = 8.7 and the stem begins at 11, which keeps the two apart.
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9.5},
        GlyphPolyline{.vertices = {{12, 11}, {12, 17}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 7.5, .radius = 1.2, .fill = true},
    });
    return glyph;
}

const Glyph &codeBrackets()
{
    // The brackets mirror each other about x = 12, and the slash passes through the centre (12,
    // 12).
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{8, 6.5}, {2.5, 12, 0.8}, {8, 17.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{16, 6.5}, {21.5, 12, 0.8}, {16, 17.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13.5, 4.5}, {10.5, 19.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &paperPlane()
{
    // The fold runs from just inside the nose to (11, 13), the inner vertex of the outline; move
    // both together.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{21.5, 2.5, 0.8}, {14.5, 21, 0.8}, {11, 13, 0.5}, {2.5, 9.5, 0.8}},
                      .closed = true},
        GlyphPolyline{.vertices = {{21, 3}, {11, 13}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &openExternal()
{
    // The box is left as an open polyline from (11, 4) round to (20, 13), so its upper right stays
    // free for the arrow. Shaft and head share the tip (20.5, 3.5).
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{11, 4}, {4, 4, 2}, {4, 20, 2}, {20, 20, 2}, {20, 13}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{11, 13}, {20.5, 3.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14, 3.5}, {20.5, 3.5}, {20.5, 10}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &circularArrows()
{
    // Angles in radians, clockwise on screen from the right; each arrowhead
    // sits on the end of its arc.
    constexpr double pi = 3.14159265358979;
    // The first arc runs from -81 to 72 degrees and ends at about (14.5, 19.6), the middle vertex
    // of its arrowhead. The second arc and its arrowhead are the first pair turned by half a
    // circle, each point (x, y) becoming (24 - x, 24 - y). Gaps of 27 degrees remain between the
    // arcs.
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 12, .radius = 8, .startAngle = -0.45 * pi, .sweepAngle = 0.85 * pi,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18.1, 21.1}, {14.5, 19.6}, {16.6, 16.3}}, .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 12, .radius = 8, .startAngle = 0.55 * pi, .sweepAngle = 0.85 * pi,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{5.9, 2.9}, {9.5, 4.4}, {7.4, 7.7}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace toolsglyphs
