/*
 * Composes the dashboard's icons from arcs, circles, boxes and polylines, each held in a local
 * static that is built on the first call. The returned references point to those shared objects,
 * and the functions do not call one another. Arc angles are multiples of π measured from the
 * right; since y grows downwards, negative angles lie above the centre and positive sweeps run
 * clockwise.
 */
#include "app/icons/dashboard_glyphs.h"

#include <numbers>

namespace dashboardglyphs {

constexpr double kPi = std::numbers::pi;

// Both arcs run from -0.78π to -0.22π, which centres them on straight up (-0.5π). When changing
// the sweep, change the start by half as much the other way to keep them upright.
const Glyph &signalOff()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 18, .radius = 1.6, .fill = true},
        GlyphArc{.cx = 12, .cy = 18, .radius = 6, .startAngle = -kPi * 0.78, .sweepAngle = kPi * 0.56,
                 .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 18, .radius = 11, .startAngle = -kPi * 0.78, .sweepAngle = kPi * 0.56,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 4}, {20, 20}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &check()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{5, 12.5}, {9.5, 17, 1}, {19, 7.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The sweep of 1.7π leaves a gap of 54°, from 1.35π to 1.65π, centred on the top.
const Glyph &restart()
{
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 12, .radius = 7.5, .startAngle = -kPi * 0.35, .sweepAngle = kPi * 1.7,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14.5, 3}, {18.5, 5}, {16.5, 9}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The scale runs from 0.8π to 2.2π and leaves 108° open, centred on the bottom. The needle is
// about 6 units long and stops short of the scale's radius of 8.5.
const Glyph &speedometer()
{
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 14, .radius = 8.5, .startAngle = kPi * 0.8, .sweepAngle = kPi * 1.4},
        GlyphPolyline{.vertices = {{12, 14}, {16, 9.5}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 14, .radius = 1.6, .role = GlyphRole::detail, .fill = true},
    });
    return glyph;
}

// The arc ends at (11, 5), where the polyline picks up and goes through the centre to the arc's
// start at (19, 13). The slice is two straight edges without an outer arc, its corner shifted by 3
// right and 3 up.
const Glyph &trafficPie()
{
    static const Glyph glyph({
        GlyphArc{.cx = 11, .cy = 13, .radius = 8, .startAngle = 0, .sweepAngle = kPi * 1.5},
        GlyphPolyline{.vertices = {{11, 5}, {11, 13}, {19, 13}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14, 3}, {14, 10}, {21, 10}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The head's tip coincides with the shaft's end; arrowDown() is the same drawing mirrored about y
// = 12.
const Glyph &arrowUp()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 20}, {12, 4}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 10}, {12, 4, 0.5}, {18, 10}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &arrowDown()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 4}, {12, 20}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 14}, {12, 20, 0.5}, {18, 14}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The ring leaves a gap of 45°, from 1.35π to 1.6π, and the arrowhead sits beside the arc's start.
// The hands are one polyline bent at the centre.
const Glyph &runTime()
{
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 12, .radius = 8.5, .startAngle = -kPi * 0.4, .sweepAngle = kPi * 1.75,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15.5, 2.5}, {15.8, 4.6}, {13.8, 5.6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 7.5}, {12, 12, 0.5}, {15, 14}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The stand joins the screen's bottom edge to the foot at x 9.5, the middle of the screen. The
// foot and the small device share the base line y 19.5.
const Glyph &monitor()
{
    static const Glyph glyph({
        GlyphBox{.left = 2.5, .top = 4, .right = 16.5, .bottom = 15, .radius = 2},
        GlyphPolyline{.vertices = {{6.5, 19.5}, {12.5, 19.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 15}, {9.5, 19.5}}, .role = GlyphRole::line},
        GlyphBox{.left = 18.5, .top = 9, .right = 22, .bottom = 19.5, .radius = 1},
    });
    return glyph;
}

// The outline mirrors about x = 12. Its radii grow towards the bottom, from 1.5 at the shoulders
// to 4 at the tip, which softens straight edges into a shield.
const Glyph &shield()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 2.5}, {19.5, 5.5, 1.5}, {19.5, 11, 3}, {12, 21.5, 4}, {4.5, 11, 3},
                                   {4.5, 5.5, 1.5}},
                      .closed = true},
        GlyphPolyline{.vertices = {{8.5, 12}, {11, 14.5, 0.5}, {15.5, 9.5}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// The two paths mirror each other about y = 12 and cross at the grid's centre. Each head has its
// tip on the right end of a path, so the ends and tips move together.
const Glyph &crossingArrows()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 7}, {8, 7, 2}, {16, 17, 2}, {21, 17}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 17}, {8, 17, 2}, {16, 7, 2}, {21, 7}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 4}, {21, 7, 0.5}, {18, 10}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 14}, {21, 17, 0.5}, {18, 20}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The detail line ends on both long edges of the body, where x + y is 20.6 and 27.4; moving it
// along the shaft must keep those sums.
const Glyph &pencil()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 20}, {4.8, 15.8, 0.5}, {15.5, 5.1, 1}, {18.9, 8.5, 1}, {8.2, 19.2, 0.5}},
                      .closed = true},
        GlyphPolyline{.vertices = {{13, 7.6}, {16.4, 11}}, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &plusCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9},
        GlyphPolyline{.vertices = {{12, 7.5}, {12, 16.5}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{7.5, 12}, {16.5, 12}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// The upper box starts on the body's top edge and ends at x 15, before the corner cut begins at
// 16.5.
const Glyph &floppy()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 4, 2}, {16.5, 4, 0.5}, {20, 7.5, 0.5}, {20, 20, 2}, {4, 20, 2}},
                      .closed = true},
        GlyphBox{.left = 8, .top = 4, .right = 15, .bottom = 8.5, .radius = 0.5, .role = GlyphRole::detail},
        GlyphCircle{.cx = 12, .cy = 14.5, .radius = 2.5, .role = GlyphRole::detail},
    });
    return glyph;
}

} // namespace dashboardglyphs
