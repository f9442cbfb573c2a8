#include "app/icons/account_glyphs.h"

namespace accountglyphs {

const Glyph &accountCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9.5},
        GlyphCircle{.cx = 12, .cy = 9.5, .radius = 3.2},
        // The shoulders: an arc under the head, inside the ring.
        GlyphArc{.cx = 12, .cy = 20, .radius = 6, .startAngle = 30, .sweepAngle = 120},
    });
    return glyph;
}

} // namespace accountglyphs
