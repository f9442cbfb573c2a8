/*
 * Holds two drawings for routing, a fan of signal arcs and a set of sliders, each built on the
 * first call and shared by reference.
 */
#include "app/icons/route_glyphs.h"

#include <numbers>

namespace routeglyphs {

constexpr double kPi = std::numbers::pi;

// The arcs share the dot's centre, with radii 4.5 apart. Each start is -0.5 pi minus half the
// sweep, which keeps the fan upright; the outer arc is narrower so that its ends stay near x = 3
// and x = 21.
const Glyph &wifi()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 18.5, .radius = 1.6, .fill = true},
        GlyphArc{.cx = 12, .cy = 18.5, .radius = 5, .startAngle = -kPi * 0.75, .sweepAngle = kPi * 0.5,
                 .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 18.5, .radius = 9.5, .startAngle = -kPi * 0.75, .sweepAngle = kPi * 0.5,
                 .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 18.5, .radius = 14, .startAngle = -kPi * 0.72, .sweepAngle = kPi * 0.44,
                 .role = GlyphRole::line},
    });
    return glyph;
}

// Unlike in proxiesglyphs::settingsSliders(), the knobs carry the detail role.
const Glyph &serviceSliders()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 12}, {20, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 18}, {20, 18}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 9, .cy = 6, .radius = 2.2, .role = GlyphRole::detail, .fill = true},
        GlyphCircle{.cx = 15, .cy = 12, .radius = 2.2, .role = GlyphRole::detail, .fill = true},
        GlyphCircle{.cx = 7, .cy = 18, .radius = 2.2, .role = GlyphRole::detail, .fill = true},
    });
    return glyph;
}

} // namespace routeglyphs
