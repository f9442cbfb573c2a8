/*
 * Holds the common glyphs of the widgets as function-local statics, built on first use and
 * returned by reference, so repeated calls share one object. The optional second argument of true
 * marks a glyph that flips in right-to-left layouts; it is given where left and right carry
 * meaning. Other glyph sets may hand these out as well, as the hot keys do with close().
 */
#include "app/icons/kit_glyphs.h"

namespace kitglyphs {

// The shaft starts at (5, 12), the very vertex of the head, so moving the tip means changing both
// lines. The radius 0.4 softens the tip: its curve runs from about (5.28, 11.72) to (5.28, 12.28).
const Glyph &backArrow()
{
    static const Glyph glyph(
        {
            GlyphPolyline{.vertices = {{5, 12}, {19, 12}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{11.5, 5.5}, {5, 12, 0.4}, {11.5, 18.5}}, .role = GlyphRole::line},
        },
        true);
    return glyph;
}

// The x values 8.75 and 15.25 lie evenly about 12, so the glyph stays centred when it is mirrored.
const Glyph &backChevron()
{
    static const Glyph glyph(
        {GlyphPolyline{.vertices = {{15.25, 5.5}, {8.75, 12, 0.4}, {15.25, 18.5}}, .role = GlyphRole::line}}, true);
    return glyph;
}

const Glyph &close()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{6, 6}, {18, 18}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 6}, {6, 18}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The handle begins on the lens's rim: 10.3 + 6.9 * 0.7071 is about 15.18 on both axes. A new
// centre or radius needs a new start point.
const Glyph &search()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 10.3, .cy = 10.3, .radius = 6.9, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15.18, 15.18}, {20.6, 20.6}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &more()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 5.5, .radius = 1.4, .fill = true},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 1.4, .fill = true},
        GlyphCircle{.cx = 12, .cy = 18.5, .radius = 1.4, .fill = true},
    });
    return glyph;
}

// The mirror image of backChevron() about x = 12; keep the two in step.
const Glyph &chevronForward()
{
    static const Glyph glyph(
        {GlyphPolyline{.vertices = {{8.75, 5.5}, {15.25, 12, 0.4}, {8.75, 18.5}}, .role = GlyphRole::line}}, true);
    return glyph;
}

// Symmetric about x = 12, so it needs no mirroring.
const Glyph &chevronDown()
{
    static const Glyph glyph(
        {GlyphPolyline{.vertices = {{5.5, 8.75}, {12, 15.25, 0.4}, {18.5, 8.75}}, .role = GlyphRole::line}});
    return glyph;
}

const Glyph &check()
{
    static const Glyph glyph(
        {GlyphPolyline{.vertices = {{4.8, 12.5}, {9.6, 17.3}, {19.4, 6.7}}, .role = GlyphRole::line}});
    return glyph;
}

const Glyph &plus()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 5}, {12, 19}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{5, 12}, {19, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &removeCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.8, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.8, 12}, {16.2, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The dot ends at y = 9.1 and the stem's round cap begins at 10.1, or 9.9 at full emphasis, which
// keeps them apart.
const Glyph &info()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9},
        GlyphCircle{.cx = 12, .cy = 7.8, .radius = 1.3, .role = GlyphRole::detail, .fill = true},
        GlyphPolyline{.vertices = {{12, 11}, {12, 17}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The handle and the bin's sides all end at y = 6, on the lid's line, so they move together with
// it. The handle's uprights are 2.5 long and half of that is 1.25, so the radius of 1 applies in
// full; a handle lower than 2 would flatten its corners.
const Glyph &trash()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9, 6}, {9, 3.5, 1}, {15, 3.5, 1}, {15, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 6}, {7, 21, 1.5}, {17, 21, 1.5}, {18, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{10, 10}, {10, 17}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{14, 10}, {14, 17}}, .role = GlyphRole::detail},
    });
    return glyph;
}

} // namespace kitglyphs
