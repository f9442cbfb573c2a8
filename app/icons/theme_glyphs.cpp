/*
 * Describes the drawings of the theme page as shape lists, most of them written out and one
 * computed in a loop. Each is built in a local static on the first call, and every later call
 * returns a reference to the same object. Arc angles are in radians, and y grows downward.
 */
#include "app/icons/theme_glyphs.h"

#include <QtMath>

#include <cmath>
#include <numbers>

namespace themeglyphs {

const Glyph &sun()
{
    // The rays are computed, so a lambda fills the list; as the initialiser of a static it runs
    // only once.
    static const Glyph glyph = [] {
        QList<GlyphShape> shapes{GlyphCircle{.cx = 12, .cy = 12, .radius = 4, .fill = true}};
        for (int i = 0; i < 8; ++i) {
            // Steps of 45 degrees give eight rays, from 6.5 to 9 units off the centre. For i = 0
            // the ray goes from (18.5, 12) to (21, 12), leaving 2.5 units free around the disc.
            const double angle = qDegreesToRadians(45.0 * i);
            const double dx = std::cos(angle);
            const double dy = std::sin(angle);
            shapes.append(GlyphPolyline{.vertices = {{12 + 6.5 * dx, 12 + 6.5 * dy}, {12 + 9 * dx, 12 + 9 * dy}},
                                        .role = GlyphRole::line});
        }
        return Glyph(std::move(shapes));
    }();
    return glyph;
}

const Glyph &monitor()
{
    static const Glyph glyph({
        GlyphBox{.left = 2.5, .top = 3.5, .right = 21.5, .bottom = 16.5, .radius = 2},
        GlyphPolyline{.vertices = {{12, 16.5}, {12, 20.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{8, 20.5}, {16, 20.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &layers()
{
    // The two lower lines repeat the slope of the diamond's lower edges, 5 down for 9 across, so
    // the layers look parallel.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 3, 1}, {21, 8, 1}, {12, 13, 1}, {3, 8, 1}}, .closed = true, .fill = true},
        GlyphPolyline{.vertices = {{3, 12.5}, {12, 17.5, 1}, {21, 12.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 16.5}, {12, 21.5, 1}, {21, 16.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &motion()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 15.5, .cy = 12, .radius = 5.5},
        GlyphPolyline{.vertices = {{2.5, 8}, {7.5, 8}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{1.5, 12}, {7, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{2.5, 16}, {7.5, 16}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &letterA()
{
    // The crossbar ends on the legs: at y = 13.5 the left leg is at 5 + 7 * 7 / 17, about 7.9, and
    // the right one mirrors it at 16.1.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{5, 20.5}, {12, 3.5, 0.8}, {19, 20.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.9, 13.5}, {16.1, 13.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &palette()
{
    constexpr double pi = std::numbers::pi;
    // The arc runs from 54 to 333 degrees and leaves the lower right open for the notch, whose
    // line begins close to the arc's start at about (17.3, 19.3).
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 12, .radius = 9, .startAngle = pi * 0.3, .sweepAngle = pi * 1.55,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{17.4, 19.2, 1}, {15, 16.5, 1}, {17, 14.5, 1}, {20.8, 13.6}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 7.5, .cy = 12, .radius = 1.4, .fill = true},
        GlyphCircle{.cx = 9.5, .cy = 7.5, .radius = 1.4, .fill = true},
        GlyphCircle{.cx = 14.5, .cy = 7.5, .radius = 1.4, .fill = true},
        GlyphCircle{.cx = 17, .cy = 11, .radius = 1.4, .fill = true},
    });
    return glyph;
}

const Glyph &reset()
{
    constexpr double pi = std::numbers::pi;
    // The negative sweep runs counter-clockwise, from 243 degrees at the upper left round the
    // bottom to -63 at the upper right. The arrowhead therefore stands by the start of the arc,
    // not its end.
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 12, .radius = 7.5, .startAngle = pi * 1.35, .sweepAngle = -pi * 1.7,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 3}, {5.5, 5}, {7.5, 9}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &textSize()
{
    // Both stems end at y = 20, so the letters share a baseline, and each stem hangs from the
    // middle of its bar: 17.75 lies halfway between 14.5 and 21.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 5}, {14, 5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{8.5, 5}, {8.5, 20}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14.5, 11}, {21, 11}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{17.75, 11}, {17.75, 20}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace themeglyphs
