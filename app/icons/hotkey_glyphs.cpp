/*
 * Supplies the glyph for each hot key action: some are drawn here, others are borrowed from the
 * other glyph sets, so a change there shows here too. Each glyph drawn here is a function-local
 * static, built on first call and then handed out by reference for the rest of the run. The third
 * number of a vertex is its joint radius, which glyph::corner() limits to half of each side.
 */
#include "app/icons/hotkey_glyphs.h"

#include "app/icons/app_glyphs.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/tools_glyphs.h"

namespace hotkeyglyphs {

// The triangle and both bars span y 5 to 19, which keeps them level; a change of height has to be
// made in all three shapes.
const Glyph &playPause()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{3, 5, 1}, {12, 12, 1}, {3, 19, 1}}, .closed = true, .fill = true},
        GlyphBox{.left = 14.5, .top = 5, .right = 17, .bottom = 19, .radius = 1, .fill = true},
        GlyphBox{.left = 19, .top = 5, .right = 21.5, .bottom = 19, .radius = 1, .fill = true},
    });
    return glyph;
}

// The radius 9 exceeds half of each side, about 6.1, so each lid becomes one curve between the
// midpoints of its sides. The upper one runs from (7, 8.5) to (17, 8.5) and peaks at y = 6.75, not
// at the vertex's 5, which still clears the pupil's top at 9.
const Glyph &eye()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{2, 12}, {12, 5, 9}, {22, 12}, {12, 19, 9}}, .closed = true},
        GlyphCircle{.cx = 12, .cy = 12, .radius = 3, .fill = true},
    });
    return glyph;
}

const Glyph &fork()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 21}, {12, 13}, {6, 5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 13}, {18, 5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{5, 9.5}, {5, 4}, {10.5, 4}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13.5, 4}, {19, 4}, {19, 9.5}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &shieldKeyhole()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 2.5}, {20, 5.5, 1}, {20, 11, 1}, {12, 21.5, 8}, {4, 11, 8}, {4, 5.5, 1}},
                      .closed = true},
        GlyphCircle{.cx = 12, .cy = 10, .radius = 2.2, .fill = true},
        GlyphPolyline{.vertices = {{11, 11}, {13, 11}, {13.6, 15.5}, {10.4, 15.5}}, .closed = true, .fill = true},
    });
    return glyph;
}

// Dots end at x = 6.6. The round cap carries a line from 9.5 back to 8.6, or 8.4 at full emphasis,
// so a gap remains. Dot and line of a row share their y.
const Glyph &bulletedList()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 5, .cy = 6, .radius = 1.6, .fill = true},
        GlyphCircle{.cx = 5, .cy = 12, .radius = 1.6, .fill = true},
        GlyphCircle{.cx = 5, .cy = 18, .radius = 1.6, .fill = true},
        GlyphPolyline{.vertices = {{9.5, 6}, {21, 6}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 12}, {21, 12}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 18}, {21, 18}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &dotBetweenArcs()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 2.5, .fill = true},
        GlyphArc{.cx = 12, .cy = 12, .radius = 8, .startAngle = 135, .sweepAngle = 90, .role = GlyphRole::line},
        GlyphArc{.cx = 12, .cy = 12, .radius = 8, .startAngle = -45, .sweepAngle = 90, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &of(HotAction action)
{
    // There is no default case, so compilers that check enum switches can report an action added
    // without a glyph. A value outside the enum falls through to playPause().
    switch (action) {
    case HotAction::start:
        return playPause();
    case HotAction::view:
        return eye();
    case HotAction::mode:
        return fork();
    case HotAction::proxy:
        return dashboardglyphs::crossingArrows();
    case HotAction::tun:
        return shieldKeyhole();
    case HotAction::ruleMode:
        return bulletedList();
    case HotAction::globalMode:
        return toolsglyphs::language();
    case HotAction::directMode:
        return dotBetweenArcs();
    case HotAction::delayTest:
        return AppGlyphs::lightning();
    case HotAction::updateProfiles:
        return toolsglyphs::circularArrows();
    case HotAction::copyEnv:
        return toolsglyphs::codeBrackets();
    case HotAction::exit:
        return kitglyphs::close();
    }
    return playPause();
}

} // namespace hotkeyglyphs
