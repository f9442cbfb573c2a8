/*
 * Builds four fixed glyphs from polylines, each on its function's first call, and hands out
 * references to the shared objects.
 */
#include "app/icons/extend_glyphs.h"

namespace extendglyphs {

// The corners alternate between points and notches, starting at the top, and pair up about x = 12:
// 14.6 with 9.4, 20.6 with 3.4.
const Glyph &star()
{
    static const Glyph glyph({GlyphPolyline{.vertices = {{12, 3, 1}, {14.6, 8.6, 1}, {20.6, 9.2, 1}, {16.1, 13.3, 1},
                                                         {17.4, 19.3, 1}, {12, 16.2, 1}, {6.6, 19.3, 1}, {7.9, 13.3, 1},
                                                         {3.4, 9.2, 1}, {9.4, 8.6, 1}},
                                            .closed = true}});
    return glyph;
}

const Glyph &code()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{8.5, 7, 0}, {3.5, 12, 1}, {8.5, 17, 0}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15.5, 7, 0}, {20.5, 12, 1}, {15.5, 17, 0}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13.5, 5, 0}, {10.5, 19, 0}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The lid at y 6.5 is where the handle and the bin both begin and end. The bin narrows from 12
// units at the lid to 10 at the base.
const Glyph &remove()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6.5}, {20, 6.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 6.5, 0}, {9.5, 4, 1}, {14.5, 4, 1}, {14.5, 6.5, 0}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 6.5, 0}, {7, 20, 1.5}, {17, 20, 1.5}, {18, 6.5, 0}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The two inner corners have radius 0 and stay sharp, while the four outer ones are rounded. The
// outline maps onto itself under a half turn about (12, 12).
const Glyph &bolt()
{
    static const Glyph glyph({GlyphPolyline{
        .vertices = {{13.5, 2.5, 0.8}, {5, 13.5, 0.8}, {11.5, 13.5, 0}, {10.5, 21.5, 0.8}, {19, 10.5, 0.8}, {12.5, 10.5, 0}},
        .closed = true}});
    return glyph;
}

} // namespace extendglyphs
