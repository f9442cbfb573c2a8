/*
 * Builds two fixed glyphs, each on its first call, and returns the same object by reference from
 * then on.
 */
#include "app/icons/backup_glyphs.h"

namespace backupglyphs {

// The shoulders are an open line whose two upper corners are rounded by 4, so they read as a curve
// with no base line.
const Glyph &account()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 8, .radius = 4},
        GlyphPolyline{.vertices = {{4.5, 20.5}, {4.5, 14.5, 4}, {19.5, 14.5, 4}, {19.5, 20.5}},
                      .role = GlyphRole::line},
    });
    return glyph;
}

// The dots sit 4.5 units apart, with the middle one at the box's centre.
const Glyph &password()
{
    static const Glyph glyph({
        GlyphBox{.left = 2.5, .top = 6.5, .right = 21.5, .bottom = 17.5, .radius = 4},
        GlyphCircle{.cx = 7.5, .cy = 12, .radius = 1.5, .role = GlyphRole::detail, .fill = true},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 1.5, .role = GlyphRole::detail, .fill = true},
        GlyphCircle{.cx = 16.5, .cy = 12, .radius = 1.5, .role = GlyphRole::detail, .fill = true},
    });
    return glyph;
}

} // namespace backupglyphs
