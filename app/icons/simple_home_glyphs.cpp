/*
 * Describes the five drawings of the simple home, each built once in a local static on its first
 * call and then shared by reference.
 */
#include "app/icons/simple_home_glyphs.h"

#include <numbers>

namespace simplehomeglyphs {

const Glyph &power()
{
    constexpr double pi = std::numbers::pi;
    // The sweep of 300 degrees leaves a gap of 60, centred on the top, and the bar comes down
    // through it.
    static const Glyph glyph({
        // From 60° right of the top, round the bottom, to 60° left of it.
        GlyphArc{.cx = 12, .cy = 13, .radius = 8, .startAngle = -pi / 3, .sweepAngle = 5 * pi / 3,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 3}, {12, 12}}, .role = GlyphRole::line},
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

const Glyph &book()
{
    // The spine joins the two points where the pages meet, (12, 6.5) and (12, 19.5), so it has to
    // follow changes to the path.
    static const Glyph glyph({
        GlyphPath(QStringLiteral("M12 6.5C10 5 7 4.5 3.5 5v13c3.5-.5 6.5 0 8.5 1.5 2-1.5 5-2 8.5-1.5V5C17 4.5 14 5 12 6.5z")),
        GlyphPolyline{.vertices = {{12, 6.5}, {12, 19.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &checkCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9.5},
        GlyphPolyline{.vertices = {{7.8, 12.3}, {10.6, 15, 0.6}, {16.2, 9.2}}, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &emptyCircle()
{
    // The radius equals that of the ring in checkCircle, so swapping the two does not change the
    // size.
    static const Glyph glyph({GlyphCircle{.cx = 12, .cy = 12, .radius = 9.5}});
    return glyph;
}

} // namespace simplehomeglyphs
