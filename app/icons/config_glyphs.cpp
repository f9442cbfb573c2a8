/*
 * Composes fixed icons from rings, boxes and short polylines, each built on its function's first
 * call and shared by reference afterwards. No function depends on another. Several glyphs repeat
 * coordinates on purpose of alignment, such as a dot at the middle of its box, so shapes that
 * touch or line up have to be moved together.
 */
#include "app/icons/config_glyphs.h"

namespace configglyphs {

// The shaft starts at (10.7, 10.7), about 4.5 units from the ring's centre and so on its edge.
// Both teeth start on the shaft and leave it at a right angle.
const Glyph &key()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 7.5, .cy = 7.5, .radius = 4.5},
        GlyphCircle{.cx = 7.5, .cy = 7.5, .radius = 1.3, .fill = true},
        GlyphPolyline{.vertices = {{10.7, 10.7}, {20.5, 20.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15.5, 15.5}, {13.5, 17.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18.5, 18.5}, {16.5, 20.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The dots' y values, 7 and 17, are the middles of the two boxes.
const Glyph &serverStack()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3.5, .right = 21, .bottom = 10.5, .radius = 2},
        GlyphBox{.left = 3, .top = 13.5, .right = 21, .bottom = 20.5, .radius = 2},
        GlyphCircle{.cx = 7, .cy = 7, .radius = 1.2, .fill = true},
        GlyphCircle{.cx = 7, .cy = 17, .radius = 1.2, .fill = true},
    });
    return glyph;
}

const Glyph &dottedList()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3, .right = 21, .bottom = 21, .radius = 3},
        GlyphCircle{.cx = 7.5, .cy = 8, .radius = 1, .fill = true},
        GlyphCircle{.cx = 7.5, .cy = 12, .radius = 1, .fill = true},
        GlyphCircle{.cx = 7.5, .cy = 16, .radius = 1, .fill = true},
        GlyphPolyline{.vertices = {{10.5, 8}, {17, 8}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{10.5, 12}, {17, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{10.5, 16}, {17, 16}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The brackets mirror each other about x = 12, and the slash passes through the grid's centre.
const Glyph &codeBrackets()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{7.5, 6.5}, {2.5, 12}, {7.5, 17.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{16.5, 6.5}, {21.5, 12}, {16.5, 17.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13.5, 5}, {10.5, 19}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The upper chevron points up and the lower one down, mirrored about y = 12.
const Glyph &unfoldMore()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{7.5, 9}, {12, 4.5, 0.4}, {16.5, 9}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.5, 15}, {12, 19.5, 0.4}, {16.5, 15}}, .role = GlyphRole::line},
    });
    return glyph;
}

// Takes up the same area as unfoldMore() with each chevron flipped in place, so swapping the two
// glyphs does not shift the icon.
const Glyph &unfoldLess()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{7.5, 4.5}, {12, 9, 0.4}, {16.5, 4.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.5, 19.5}, {12, 15, 0.4}, {16.5, 19.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace configglyphs
