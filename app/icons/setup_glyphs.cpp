/*
 * Describes nine small drawings as lists of circles, arcs, ovals, boxes and polylines on a grid
 * whose y axis grows downward. Each function keeps its drawing in a local static, so the shapes
 * are put together on the first call and later calls hand out a reference to that same object.
 * Callers may keep the reference while the program runs. The functions share no state apart from
 * the constant for pi, and they can be called in any order.
 */
#include "app/icons/setup_glyphs.h"

#include <numbers>

namespace setupglyphs {

// The arcs here take their angles in radians, so they are written as fractions of this constant.
constexpr double kPi = std::numbers::pi;

const Glyph &branches()
{
    // A polyline cannot fork, so the first one carries the stem through the fork at (12, 12) to
    // the left tip and the second starts again from the fork. The two arrowheads mirror each other
    // about x = 12: 3.5 pairs with 20.5, and 7.5 with 16.5.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 21}, {12, 12, 3}, {6, 4}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 12}, {18, 4}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3.5, 5}, {6, 3.5}, {7.5, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{16.5, 6}, {18, 3.5}, {20.5, 5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &ruleList()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 5, .cy = 6, .radius = 1.5, .fill = true},
        GlyphCircle{.cx = 5, .cy = 12, .radius = 1.5, .fill = true},
        GlyphCircle{.cx = 5, .cy = 18, .radius = 1.5, .fill = true},
        GlyphPolyline{.vertices = {{9.5, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 12}, {20, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 18}, {20, 18}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &globalBubble()
{
    // The tail is part of the closed outline, between (11, 17) and (6, 17), so no edge separates
    // it from the bubble. The crossbar ends on the legs of the A: at y = 11.3 the left leg is at
    // 8.5 + 3.5 * 2.7 / 7.5, about 9.8.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 4, 3}, {21, 4, 3}, {21, 17, 3}, {11, 17, 1}, {6, 21, 0}, {6, 17, 1}, {3, 17, 3}},
                      .closed = true},
        GlyphPolyline{.vertices = {{8.5, 14}, {12, 6.5, 0.5}, {15.5, 14}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{9.8, 11.3}, {14.2, 11.3}}, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &directArcs()
{
    // Both radii have an arc on each side. A start of -45 degrees with a sweep of 90 covers the
    // right, and a start of 135 covers the left, which leaves the top and bottom open.
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 2.2, .fill = true},
        GlyphArc{.cx = 12, .cy = 12, .radius = 6, .startAngle = -kPi * 0.25, .sweepAngle = kPi * 0.5,
                 .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 12, .radius = 6, .startAngle = kPi * 0.75, .sweepAngle = kPi * 0.5,
                 .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 12, .radius = 10, .startAngle = -kPi * 0.25, .sweepAngle = kPi * 0.5,
                 .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 12, .radius = 10, .startAngle = kPi * 0.75, .sweepAngle = kPi * 0.5,
                 .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &globe()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9},
        GlyphOval{.left = 8, .top = 3, .right = 16, .bottom = 21, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 12}, {21, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &memoryChip()
{
    // The pins start on the body's edges at 6 and 18 and line up with the sides of the inner
    // square at 9.5 and 14.5, so resizing either box means moving the pins too.
    static const Glyph glyph({
        GlyphBox{.left = 6, .top = 6, .right = 18, .bottom = 18, .radius = 2.5},
        GlyphBox{.left = 9.5, .top = 9.5, .right = 14.5, .bottom = 14.5, .radius = 1, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{9.5, 2.5}, {9.5, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14.5, 2.5}, {14.5, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 18}, {9.5, 21.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14.5, 18}, {14.5, 21.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{2.5, 9.5}, {6, 9.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{2.5, 14.5}, {6, 14.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 9.5}, {21.5, 9.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 14.5}, {21.5, 14.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &broom()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{20, 3}, {13, 10}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 9, 1}, {15, 14.5, 1}, {12, 21, 1}, {3, 12, 1}}, .closed = true},
        GlyphPolyline{.vertices = {{7.5, 17}, {10, 14.5}}, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &document()
{
    // The fold line starts and ends where the outline cuts the corner, at (14, 3) and (19, 8); the
    // three points have to move together.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{6, 3, 2}, {14, 3, 0}, {19, 8, 0}, {19, 21, 2}, {6, 21, 2}}, .closed = true},
        GlyphPolyline{.vertices = {{14, 3}, {14, 8, 0}, {19, 8}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9, 13}, {16, 13}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{9, 17}, {16, 17}}, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &upDown()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{7, 9.5}, {12, 4.5, 1}, {17, 9.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7, 14.5}, {12, 19.5, 1}, {17, 14.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace setupglyphs
