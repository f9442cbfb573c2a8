/*
 * Composes fixed icons from dots, rings, boxes and polylines, built on first use and returned by
 * reference to a shared static. The functions are independent of each other, even where two of
 * them draw the same boxes. A vertex with a third number has its corner rounded by that radius,
 * while an open polyline leaves its first and last points unjoined, which some outlines use to
 * make room for another shape.
 */
#include "app/icons/custom_profile_glyphs.h"

namespace customprofileglyphs {

// Each dot shares its y with the line beside it, in rows 6 units apart.
const Glyph &rules()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 5, .cy = 6, .radius = 1.6, .fill = true},
        GlyphCircle{.cx = 5, .cy = 12, .radius = 1.6, .fill = true},
        GlyphCircle{.cx = 5, .cy = 18, .radius = 1.6, .fill = true},
        GlyphPolyline{.vertices = {{9.5, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 12}, {20, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 18}, {20, 18}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &providers()
{
    static const Glyph glyph({
        GlyphBox{.left = 4, .top = 3.5, .right = 20, .bottom = 10.5, .radius = 2},
        GlyphBox{.left = 4, .top = 13.5, .right = 20, .bottom = 20.5, .radius = 2},
    });
    return glyph;
}

// Repeats the boxes of providers() and adds a dot at the middle height of each. A change to the
// boxes in one has to be made in the other to keep them matching.
const Glyph &dns()
{
    static const Glyph glyph({
        GlyphBox{.left = 4, .top = 3.5, .right = 20, .bottom = 10.5, .radius = 2},
        GlyphBox{.left = 4, .top = 13.5, .right = 20, .bottom = 20.5, .radius = 2},
        GlyphCircle{.cx = 8, .cy = 7, .radius = 1.2, .fill = true},
        GlyphCircle{.cx = 8, .cy = 17, .radius = 1.2, .fill = true},
    });
    return glyph;
}

// Each knob lies on its own line, and the differing x values, 15, 8 and 17, make the lines read as
// sliders.
const Glyph &more()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 6}, {21, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 12}, {21, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 18}, {21, 18}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 15, .cy = 6, .radius = 2.2, .fill = true},
        GlyphCircle{.cx = 8, .cy = 12, .radius = 2.2, .fill = true},
        GlyphCircle{.cx = 17, .cy = 18, .radius = 2.2, .fill = true},
    });
    return glyph;
}

// The outline is left open from x 8 to 16 at its base, so the arrow can come down through the gap
// to y 21, 1.5 units below the cloud.
const Glyph &cloudDownload()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{8, 19.5}, {2.5, 19.5, 3.5}, {2.5, 12.5, 3}, {7, 10.5, 2}, {11.5, 4.5, 5},
                                   {18, 8.5, 3}, {21.5, 14, 3.5}, {21.5, 19.5, 3}, {16, 19.5}}},
        GlyphPolyline{.vertices = {{12, 11}, {12, 21}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9, 18}, {12, 21, 0.5}, {15, 18}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The edge from (18.5, 7.5) to (14, 3) cuts the page's upper right corner at 45°.
const Glyph &fileUpload()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{14, 3}, {5.5, 3, 2}, {5.5, 21, 2}, {18.5, 21, 2}, {18.5, 7.5}, {14, 3}},
                      .closed = true},
        GlyphPolyline{.vertices = {{12, 18}, {12, 10}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9, 13}, {12, 10, 0.5}, {15, 13}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The line stops about 3.1 units from both centres, just outside the rings' radius of 2.8, so it
// does not run into them.
const Glyph &dialer()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 6, .cy = 18, .radius = 2.8},
        GlyphCircle{.cx = 18, .cy = 6, .radius = 2.8},
        GlyphPolyline{.vertices = {{8.2, 15.8}, {15.8, 8.2}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &ntp()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.5},
        GlyphPolyline{.vertices = {{12, 7}, {12, 12, 0.5}, {15.5, 14}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The handle starts about 6.4 units from the lens's centre, just outside its radius of 6.
const Glyph &sniffer()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 10.5, .cy = 10.5, .radius = 6},
        GlyphPolyline{.vertices = {{15, 15}, {20.5, 20.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The large radius of 9 at the peak turns two slanted lines into an arch. The lower dash is
// longer, 3 units against 2, which suggests a road coming nearer.
const Glyph &tun()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 20}, {3, 11}, {12, 4, 9}, {21, 11}, {21, 20}}},
        GlyphPolyline{.vertices = {{12, 12}, {12, 14}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{12, 17}, {12, 20}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// Both pages measure 11 by 13, the back one shifted by 5 left and 5 up. Its outline is open and
// stops short of the front page, so the covered part is not drawn.
const Glyph &copy()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{9, 8, 1.5}, {20, 8, 1.5}, {20, 21, 1.5}, {9, 21, 1.5}}, .closed = true,
                      .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15, 4.5, 0}, {15, 3, 1.5}, {4, 3, 1.5}, {4, 16, 1.5}, {5.5, 16, 0}},
                      .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace customprofileglyphs
