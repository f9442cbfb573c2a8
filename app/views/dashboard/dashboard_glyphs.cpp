/*
 * Builds each glyph once, on the first call, and returns a reference that stays valid for the rest
 * of the program.
 */
#include "app/views/dashboard/dashboard_glyphs.h"

#include <numbers>

namespace dashboardglyphs {

// Arc angles are fractions of pi in radians.
constexpr double kPi = std::numbers::pi;

const Glyph &signalOff()
{
    // Each arc runs from -140.4 to -39.6 degrees, evenly about -90, which is straight up because y
    // grows downwards.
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

const Glyph &restart()
{
    // The sweep of 306 degrees leaves a gap of 54 at the top.
    static const Glyph glyph({
        GlyphArc{.cx = 12, .cy = 12, .radius = 7.5, .startAngle = -kPi * 0.35, .sweepAngle = kPi * 1.7,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14.5, 3}, {18.5, 5}, {16.5, 9}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace dashboardglyphs
