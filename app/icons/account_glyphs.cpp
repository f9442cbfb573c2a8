/*
 * Builds line icons from circles, boxes, arcs, polylines and SVG path strings. Each function keeps
 * its glyph in a local static, so the first call builds it and later calls return a reference to
 * the same object. The functions share no state and can be called in any order. The y axis grows
 * downwards, so a larger y is lower on screen.
 */
#include "app/icons/account_glyphs.h"

#include <numbers>

namespace accountglyphs {

// The shoulder arc ends at (6.8, 17) and (17.2, 17) and peaks at y 14, which leaves 1.3 units
// below the head's lowest point at 12.7.
const Glyph &accountCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9.5},
        GlyphCircle{.cx = 12, .cy = 9.5, .radius = 3.2},
        // The shoulders: the top third of a circle under the head, inside the
        // ring (angles in radians, from 210° over the top to 330°).
        GlyphArc{.cx = 12, .cy = 20, .radius = 6, .startAngle = 7 * std::numbers::pi / 6,
                 .sweepAngle = 2 * std::numbers::pi / 3},
    });
    return glyph;
}

const Glyph &envelope()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 5.5, .right = 21, .bottom = 18.5, .radius = 2.5},
        GlyphPolyline{.vertices = {{3.8, 7.2}, {12, 13, 1.2}, {20.2, 7.2}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The shackle starts and ends on the body's top edge at y 10.5; moving the box means moving both
// ends of the path too.
const Glyph &padlock()
{
    static const Glyph glyph({
        GlyphBox{.left = 5, .top = 10.5, .right = 19, .bottom = 20.5, .radius = 2.5},
        GlyphPath(QStringLiteral("M8 10.5V7.5a4 4 0 0 1 8 0v3"), GlyphRole::line),
        GlyphCircle{.cx = 12, .cy = 15.5, .radius = 1.2, .role = GlyphRole::detail, .fill = true},
    });
    return glyph;
}

// The path's second curve has no letter of its own: the numbers after the first six repeat the
// relative "c", from the tip at (12, 20.9) back up to (5, 11).
const Glyph &shieldCheck()
{
    static const Glyph glyph({
        GlyphPath(QStringLiteral("M12 3l7 2.8v5.2c0 4.4-2.9 8.2-7 9.9-4.1-1.7-7-5.5-7-9.9V5.8z")),
        GlyphPolyline{.vertices = {{8.8, 12.1}, {11.1, 14.4, 0.6}, {15.4, 9.9}}, .role = GlyphRole::detail},
    });
    return glyph;
}

// The band ends at y 14, one unit below the tops of the ear cups, so the two overlap and no gap
// shows. The microphone arm leaves the right cup's bottom edge at y 18.5.
const Glyph &headset()
{
    static const Glyph glyph({
        GlyphPath(QStringLiteral("M4.5 14v-2.5a7.5 7.5 0 0 1 15 0V14"), GlyphRole::line),
        GlyphBox{.left = 3.5, .top = 13, .right = 7.5, .bottom = 18.5, .radius = 1.5},
        GlyphBox{.left = 16.5, .top = 13, .right = 20.5, .bottom = 18.5, .radius = 1.5},
        GlyphPath(QStringLiteral("M19 18.5c0 1.6-1.6 2.5-4 2.5h-2"), GlyphRole::line),
    });
    return glyph;
}

const Glyph &person()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 8, .radius = 3.8},
        GlyphPath(QStringLiteral("M4.5 20.5a7.5 7.5 0 0 1 15 0"), GlyphRole::line),
    });
    return glyph;
}

const Glyph &exclamationCircle()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 9.5},
        GlyphPolyline{.vertices = {{12, 7.3}, {12, 12.8}}, .role = GlyphRole::detail},
        GlyphCircle{.cx = 12, .cy = 16.4, .radius = 1, .role = GlyphRole::detail, .fill = true},
    });
    return glyph;
}

} // namespace accountglyphs
