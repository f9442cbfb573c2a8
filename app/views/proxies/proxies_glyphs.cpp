/*
 * Builds each glyph of the page from lines and circles on first use and returns a reference to a
 * function-local static, so the reference stays valid for the rest of the program and the shapes
 * are made once.
 */
#include "app/views/proxies/proxies_glyphs.h"

namespace proxiesglyphs {

const Glyph &crosshair()
{
    // The ring reaches from 5 to 19 on both axes and each tick is 4 long, so a tick from 2 to 6
    // crosses the ring by 1.
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 7, .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 2, .fill = true},
        GlyphPolyline{.vertices = {{12, 2}, {12, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 18}, {12, 22}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{2, 12}, {6, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 12}, {22, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &sliders()
{
    // Each knob's cy equals the y of its rail; move both together.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 12}, {20, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 18}, {20, 18}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 15, .cy = 6, .radius = 2.2, .fill = true},
        GlyphCircle{.cx = 8, .cy = 12, .radius = 2.2, .fill = true},
        GlyphCircle{.cx = 13, .cy = 18, .radius = 2.2, .fill = true},
    });
    return glyph;
}

const Glyph &layers()
{
    // One closed diamond on top, then two open chevrons, the second 4 units below the first.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 3, 1}, {21, 8, 1}, {12, 13, 1}, {3, 8, 1}},
                      .closed = true,
                      .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 12.5}, {12, 17.5, 1}, {21, 12.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 16.5}, {12, 21.5, 1}, {21, 16.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace proxiesglyphs
