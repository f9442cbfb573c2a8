/*
 * Describes two drawings for the connection pages, each built on its first call and shared by
 * reference afterwards.
 */
#include "app/icons/tracker_glyphs.h"

namespace trackerglyphs {

const Glyph &noEntry()
{
    // The diagonal's ends lie about 8.49 from the centre, practically on the ring.
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.5},
        GlyphPolyline{.vertices = {{6, 6}, {18, 18}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &clearAll()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 7}, {16, 7}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 12}, {18, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{8, 17}, {20, 17}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace trackerglyphs
