#include "app/icons/tools_glyphs.h"

namespace toolsglyphs {

const Glyph &gavel()
{
    // The head is a 10 x 5 bar turned by 45 degrees around (9.5, 8.5);
    // the handle leaves the middle of its lower side.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{14.8, 6.7, 1}, {11.3, 3.2, 1}, {4.2, 10.3, 1}, {7.7, 13.8, 1}},
                      .closed = true,
                      .fill = true},
        GlyphPolyline{.vertices = {{11.3, 10.3}, {20, 19}}, .role = GlyphRole::line},
        GlyphBox{.left = 2, .top = 19.5, .right = 13, .bottom = 22, .radius = 1.2, .fill = true},
    });
    return glyph;
}

} // namespace toolsglyphs
