/*
 * Composes fixed icons from rings, dots and polylines, built on first use and shared by reference.
 * The functions are independent of each other. Glyphs that can stand in for one another keep
 * common coordinates, so a change to a shared part belongs in both.
 */
#include "app/icons/form_glyphs.h"

namespace formglyphs {

const Glyph &plusCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9},
        GlyphPolyline{.vertices = {{12, 7.5}, {12, 16.5}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{7.5, 12}, {16.5, 12}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// The ring and bar match plusCircle(), so the two glyphs differ by the upright stroke alone and
// line up when placed together.
const Glyph &minusCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9},
        GlyphPolyline{.vertices = {{7.5, 12}, {16.5, 12}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// The stroke ends at y 13 and the dot's top is at 15.1, which leaves a gap of 2.1 units between
// them.
const Glyph &error()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9},
        GlyphPolyline{.vertices = {{12, 7}, {12, 13}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 16.4, .radius = 1.3, .role = GlyphRole::detail, .fill = true},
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

// The detail line runs parallel to the pencil's blunt end and touches both long edges, marking off
// that end.
const Glyph &edit()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{15.6, 4.4, 1}, {19.6, 8.4, 1}, {9, 19, 1}, {4.4, 19.6, 1}, {5, 15, 1}},
                      .closed = true,
                      .role = GlyphRole::body},
        GlyphPolyline{.vertices = {{13.2, 6.8}, {17.2, 10.8}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// The second row repeats the first 9 units lower. Both text lines start at x 12, clear of the
// check marks, which end at 8.5.
const Glyph &selectAll()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 7}, {5, 9, 0.5}, {8.5, 5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 16}, {5, 18, 0.5}, {8.5, 14}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 7}, {21, 7}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{12, 16}, {21, 16}}, .role = GlyphRole::detail},
    });
    return glyph;
}

} // namespace formglyphs
