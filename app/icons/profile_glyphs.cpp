/*
 * Holds the drawings for profile actions, each built from a few boxes, circles or polylines on the
 * first call of its function and returned by reference from then on. The functions do not depend
 * on each other, and the objects they return are const and shared by their callers.
 */
#include "app/icons/profile_glyphs.h"

namespace profileglyphs {

// The two short strokes lie at mid-height of the I-beam and stop 4 units short of its stem on
// either side, at x = 8 and x = 16.
const Glyph &rename()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{9, 4}, {15, 4}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 4}, {12, 20}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9, 20}, {15, 20}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 12}, {8, 12}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{16, 12}, {21, 12}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// Two angle marks, pointing left and right and mirrored about x = 12, stand inside a tall frame.
const Glyph &finalConfig()
{
    static const Glyph glyph({
        GlyphBox{.left = 4, .top = 3, .right = 20, .bottom = 21, .radius = 2.5},
        GlyphPolyline{.vertices = {{10, 8}, {7.5, 12, 0.5}, {10, 16}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14, 8}, {16.5, 12, 0.5}, {14, 16}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The plus is centred on (19, 6). Its lower arm passes 2 units right of the box and its left arm 1
// unit above it, so the shapes stay apart.
const Glyph &extend()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 7, .right = 17, .bottom = 21, .radius = 2.5},
        GlyphPolyline{.vertices = {{19, 2}, {19, 10}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15, 6}, {23, 6}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &more()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 5, .cy = 12, .radius = 1.8, .fill = true},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 1.8, .fill = true},
        GlyphCircle{.cx = 19, .cy = 12, .radius = 1.8, .fill = true},
    });
    return glyph;
}

// The boxes overlap by 2 units, from x = 11 to 13. The radius of 4 is half their height, which
// makes the ends round.
const Glyph &link()
{
    static const Glyph glyph({
        GlyphBox{.left = 2.5, .top = 8, .right = 13, .bottom = 16, .radius = 4},
        GlyphBox{.left = 11, .top = 8, .right = 21.5, .bottom = 16, .radius = 4},
    });
    return glyph;
}

// Shaft and head meet at (12, 15), level with the upper ends of the tray's sides.
const Glyph &exportFile()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 3}, {12, 15}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7, 10}, {12, 15, 0.5}, {17, 10}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 15}, {4, 20, 1.5}, {20, 20, 1.5}, {20, 15}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The bars shrink from 16 to 11 to 6 units, leaving room at the right for the arrow at x = 18.
const Glyph &sort()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 12}, {15, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 18}, {10, 18}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 11}, {18, 20}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{15.5, 17.5}, {18, 20, 0.5}, {20.5, 17.5}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// The fourth quadrant holds two filled squares of 3 units, set diagonally, in place of a fourth
// finder.
const Glyph &qrcode()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3, .right = 10, .bottom = 10, .radius = 1.5},
        GlyphBox{.left = 14, .top = 3, .right = 21, .bottom = 10, .radius = 1.5},
        GlyphBox{.left = 3, .top = 14, .right = 10, .bottom = 21, .radius = 1.5},
        GlyphBox{.left = 14, .top = 14, .right = 17, .bottom = 17, .radius = 0.5, .fill = true},
        GlyphBox{.left = 18, .top = 18, .right = 21, .bottom = 21, .radius = 0.5, .fill = true},
    });
    return glyph;
}

// The fold line ends on the outline's points (14, 3) and (19, 8), so change them together.
const Glyph &file()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{14, 3}, {6, 3, 2}, {5, 21, 2}, {19, 21, 2}, {19, 8}, {14, 3}}, .closed = true},
        GlyphPolyline{.vertices = {{14, 3}, {14, 8, 1}, {19, 8}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The plus is centred on (17.5, 17.5), the middle of the quadrant from 14 to 21 that the three
// blocks leave free.
const Glyph &custom()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3, .right = 10, .bottom = 10, .radius = 2},
        GlyphBox{.left = 14, .top = 3, .right = 21, .bottom = 10, .radius = 2},
        GlyphBox{.left = 3, .top = 14, .right = 10, .bottom = 21, .radius = 2},
        GlyphPolyline{.vertices = {{17.5, 14}, {17.5, 21}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{14, 17.5}, {21, 17.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace profileglyphs
