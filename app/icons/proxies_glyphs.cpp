/*
 * Holds the drawings for the proxies page and its options. Each is a local static built on the
 * first call of its function, which the language guarantees to happen once even with several
 * threads, and is then returned by reference. Drawings that stand for steps of one setting share a
 * frame or a centre line, so that only the meaningful part differs; change such a set together.
 */
#include "app/icons/proxies_glyphs.h"

#include <numbers>

namespace proxiesglyphs {

// The ring meets the axes at 5 and 19, inside the spans of the ticks (2 to 6 and 18 to 22), so
// each tick crosses it.
const Glyph &crosshair()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 7, .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 2, .fill = true},
        GlyphPolyline{.vertices = {{12, 2}, {12, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 18}, {12, 22}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{2, 12}, {6, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{18, 12}, {22, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

// Each knob takes its cy from the y of its rail; move the two together.
const Glyph &settingsSliders()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 12}, {20, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 18}, {20, 18}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 15, .cy = 6, .radius = 2.2, .fill = true},
        GlyphCircle{.cx = 8, .cy = 12, .radius = 2.2, .fill = true},
        GlyphCircle{.cx = 13, .cy = 18, .radius = 2.2, .fill = true},
    });
    return glyph;
}

// Only the top layer is a closed diamond. The lower two are open and show just the front edges,
// with the same slope of 5 down over 9 across, so they look partly covered.
const Glyph &layers()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 3, 1}, {21, 8, 1}, {12, 13, 1}, {3, 8, 1}},
                      .closed = true,
                      .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 12.5}, {12, 17.5, 1}, {21, 12.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3, 16.5}, {12, 21.5, 1}, {21, 16.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The line runs at y = 6, the middle of the bar from 4 to 8.
const Glyph &tabLayout()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 4, .right = 10, .bottom = 8, .radius = 1.5, .fill = true},
        GlyphPolyline{.vertices = {{12, 6}, {21, 6}}, .role = GlyphRole::line},
        GlyphBox{.left = 3, .top = 10, .right = 21, .bottom = 20, .radius = 2.5, .role = GlyphRole::line},
    });
    return glyph;
}

// Bars of 4 units with gaps of 2.5: 7.5 to 10 and 14 to 16.5.
const Glyph &listLayout()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3.5, .right = 21, .bottom = 7.5, .radius = 1.5, .fill = true},
        GlyphBox{.left = 3, .top = 10, .right = 21, .bottom = 14, .radius = 1.5, .fill = true},
        GlyphBox{.left = 3, .top = 16.5, .right = 21, .bottom = 20.5, .radius = 1.5, .fill = true},
    });
    return glyph;
}

// The same three bars as in profileglyphs::sort(), without its arrow.
const Glyph &sortDefault()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6}, {20, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 12}, {15, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 18}, {10, 18}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The crossbar of the A ends on its legs: at y = 7.6 the left leg is at 3.5 + 3 * 2.9 / 8, about
// 4.6, and the right one mirrors it at 8.4. Changing the height of the bar changes both ends.
const Glyph &sortName()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3.5, 10.5}, {6.5, 2.5}, {9.5, 10.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4.6, 7.6}, {8.4, 7.6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{3.5, 13.5}, {9.5, 13.5}, {3.5, 21.5}, {9.5, 21.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{17, 3}, {17, 21}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13, 17}, {17, 21}, {21, 17}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The three densities use this same frame, 18 units wide, and differ only in their dividers.
const Glyph &layoutLoose()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 4, .right = 21, .bottom = 20, .radius = 2.5, .role = GlyphRole::line},
    });
    return glyph;
}

// The divider at x = 12 halves the frame from 3 to 21.
const Glyph &layoutStandard()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 4, .right = 21, .bottom = 20, .radius = 2.5, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 4}, {12, 20}}, .role = GlyphRole::line},
    });
    return glyph;
}

// Dividers at 9 and 15 cut the 18 units into three columns of 6.
const Glyph &layoutTight()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 4, .right = 21, .bottom = 20, .radius = 2.5, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9, 4}, {9, 20}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15, 4}, {15, 20}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The three card sizes are all 16 wide and centred on y = 12; their heights fall from 18 to 12 to
// 6.
const Glyph &cardExpand()
{
    static const Glyph glyph({
        GlyphBox{.left = 4, .top = 3, .right = 20, .bottom = 21, .radius = 2.5, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.5, 9}, {16.5, 9}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.5, 14}, {13.5, 14}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &cardShrink()
{
    static const Glyph glyph({
        GlyphBox{.left = 4, .top = 6, .right = 20, .bottom = 18, .radius = 2.5, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.5, 12}, {16.5, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &cardMin()
{
    static const Glyph glyph({
        GlyphBox{.left = 4, .top = 9, .right = 20, .bottom = 15, .radius = 2.5, .role = GlyphRole::line},
    });
    return glyph;
}

// The dot and the ridge line stay within the frame, the ridge running from x = 6 to 18.
const Glyph &iconFilled()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 3, .right = 21, .bottom = 21, .radius = 5, .role = GlyphRole::line},
        GlyphCircle{.cx = 9, .cy = 9, .radius = 1.8, .fill = true},
        GlyphPolyline{.vertices = {{6, 17}, {10.5, 12.5, 1}, {13, 15, 1}, {15, 13, 1}, {18, 16}},
                      .role = GlyphRole::line},
    });
    return glyph;
}

// With no frame around it, the picture is drawn larger: the ridge spans 18 units instead of 12.
const Glyph &iconPlain()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 8, .cy = 7.5, .radius = 2.2, .fill = true},
        GlyphPolyline{.vertices = {{3, 19}, {9.5, 12.5, 1}, {13, 16, 1}, {16, 13, 1}, {21, 18}},
                      .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &iconHidden()
{
    constexpr double kPi = std::numbers::pi;
    // Each lid's centre is 9 across and 8 up or down from the corners, so the radius is sqrt(81 +
    // 64), about 12.04. The angle to a corner is atan(8 / 9), about 0.231 pi, which leaves a sweep
    // of 1 - 2 * 0.231 = 0.538 pi. Moving a corner or a centre means working out all three again.
    static const Glyph glyph({
        // The lids: arcs through both corners of the eye, (3, 12) and (21, 12).
        GlyphArc{.cx = 12, .cy = 20, .radius = 12.04, .startAngle = -kPi * 0.769, .sweepAngle = kPi * 0.538,
                 .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 4, .radius = 12.04, .startAngle = kPi * 0.231, .sweepAngle = kPi * 0.538,
                 .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 2.6, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 4}, {20, 20}}, .role = GlyphRole::line},
    });
    return glyph;
}

} // namespace proxiesglyphs
