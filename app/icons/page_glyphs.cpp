/*
 * Holds one drawing for each top-level page, composed of boxes, circles, ovals, links and
 * polylines. Each drawing is a local static: the first call of its function builds it, and later
 * calls return a reference to the same object. Code that knows only the page label goes through
 * of(), which forwards to the matching function. The drawings are const and independent, so the
 * functions can be called in any order.
 */
#include "app/icons/page_glyphs.h"

namespace pageglyphs {

// Four tiles in a two-by-two grid.
const Glyph &dashboard()
{
    // Each tile is 7 units wide with a gap of 3 between them, and the outer margin is equal on
    // both sides: 24 - 20.5 = 3.5.
    static const Glyph glyph({
        GlyphBox{.left = 3.5, .top = 3.5, .right = 10.5, .bottom = 10.5, .radius = 2},
        GlyphBox{.left = 13.5, .top = 3.5, .right = 20.5, .bottom = 10.5, .radius = 2},
        GlyphBox{.left = 3.5, .top = 13.5, .right = 10.5, .bottom = 20.5, .radius = 2},
        GlyphBox{.left = 13.5, .top = 13.5, .right = 20.5, .bottom = 20.5, .radius = 2},
    });
    return glyph;
}

// A globe: the outline, one meridian and the equator.
const Glyph &proxies()
{
    // Meridian and equator end on the outline, at 12 - 8.5 = 3.5 and 12 + 8.5 = 20.5, so a new
    // radius needs new ends for both.
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.5},
        GlyphOval{.left = 8, .top = 3.5, .right = 16, .bottom = 20.5, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{3.5, 12}, {20.5, 12}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// A sheet with a folded corner and two text lines.
const Glyph &profiles()
{
    // The fold's inner line shares (14, 3) and (18.5, 7.5) with the outline; move these points in
    // both or the corner comes apart.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{5.5, 3, 2}, {14, 3}, {18.5, 7.5}, {18.5, 21, 2}, {5.5, 21, 2}}, .closed = true},
        GlyphPolyline{.vertices = {{14, 3}, {14, 7.5, 1}, {18.5, 7.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{8.5, 12.5}, {15.5, 12.5}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{8.5, 16.5}, {13, 16.5}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// A clock with its two hands.
const Glyph &requests()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.5},
        GlyphPolyline{.vertices = {{12, 7.5}, {12, 12, 0.5}, {15, 14}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// Three nodes linked in a triangle.
const Glyph &connections()
{
    // The links run between the centres of the circles and carry the same radius of 2.6, so a node
    // has to be moved or resized in its circle and in both of its links.
    static const Glyph glyph({
        GlyphLink{.from = {12, 5.5}, .to = {5.5, 17.5}, .nodeRadius = 2.6},
        GlyphLink{.from = {12, 5.5}, .to = {18.5, 17.5}, .nodeRadius = 2.6},
        GlyphLink{.from = {5.5, 17.5}, .to = {18.5, 17.5}, .nodeRadius = 2.6},
        GlyphCircle{.cx = 12, .cy = 5.5, .radius = 2.6},
        GlyphCircle{.cx = 5.5, .cy = 17.5, .radius = 2.6},
        GlyphCircle{.cx = 18.5, .cy = 17.5, .radius = 2.6},
    });
    return glyph;
}

// Two stacked server boxes, each with a status dot.
const Glyph &dns()
{
    // The dots sit at mid-height of their boxes: (4 + 11) / 2 = 7.5 and (13 + 20) / 2 = 16.5.
    static const Glyph glyph({
        GlyphBox{.left = 3.5, .top = 4, .right = 20.5, .bottom = 11, .radius = 2},
        GlyphBox{.left = 3.5, .top = 13, .right = 20.5, .bottom = 20, .radius = 2},
        GlyphCircle{.cx = 7.5, .cy = 7.5, .radius = 1.2, .role = GlyphRole::detail, .fill = true},
        GlyphCircle{.cx = 7.5, .cy = 16.5, .radius = 1.2, .role = GlyphRole::detail, .fill = true},
    });
    return glyph;
}

// A box with its lid and a slot.
const Glyph &resources()
{
    // The body is open at the top and starts at y = 8.5, the lower edge of the lid, which
    // overhangs it by 1.5 on each side.
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 4, .right = 21, .bottom = 8.5, .radius = 1.5},
        GlyphPolyline{.vertices = {{4.5, 8.5}, {4.5, 20, 2}, {19.5, 20, 2}, {19.5, 8.5}}},
        GlyphPolyline{.vertices = {{10, 12.5}, {14, 12.5}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// A terminal window with a prompt and a cursor line.
const Glyph &logs()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 4, .right = 21, .bottom = 20, .radius = 2.5},
        GlyphPolyline{.vertices = {{7, 9}, {10, 12, 0.5}, {7, 15}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{12, 15}, {16.5, 15}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// A toolbox with its handle and latch.
const Glyph &tools()
{
    // The handle's feet end at y = 7.5, the top edge of the box.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{9, 7.5}, {9, 4.5, 1}, {15, 4.5, 1}, {15, 7.5}}, .role = GlyphRole::line},
        GlyphBox{.left = 3, .top = 7.5, .right = 21, .bottom = 20, .radius = 2},
        GlyphBox{.left = 10.5, .top = 11, .right = 13.5, .bottom = 14.5, .radius = 1, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &of(PageLabel label)
{
    // Without a default case, compilers can warn here when a label is added and not handled.
    switch (label) {
    case PageLabel::dashboard: return dashboard();
    case PageLabel::proxies: return proxies();
    case PageLabel::profiles: return profiles();
    case PageLabel::tools: return tools();
    case PageLabel::logs: return logs();
    case PageLabel::requests: return requests();
    case PageLabel::resources: return resources();
    case PageLabel::connections: return connections();
    case PageLabel::dns: return dns();
    }
    // An enum variable can hold a value that matches no case, and a reference must still be
    // returned.
    return dashboard();
}

} // namespace pageglyphs
