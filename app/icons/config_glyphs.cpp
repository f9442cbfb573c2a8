#include "app/icons/config_glyphs.h"

namespace configglyphs {

const Glyph &unfoldMore()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{7.5, 9}, {12, 4.5, 0.4}, {16.5, 9}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.5, 15}, {12, 19.5, 0.4}, {16.5, 15}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &unfoldLess()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{7.5, 4.5}, {12, 9, 0.4}, {16.5, 4.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.5, 19.5}, {12, 15, 0.4}, {16.5, 19.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace configglyphs
