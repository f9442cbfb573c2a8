#pragma once

// The metrics of the kit's cards and the setting card built on them. Colours
// are roles read from the look at paint time.

struct CardStyle
{
    // Used where the card's options give no radius.
    double radius = 0;
    double iconSize = 0;
    // The setting card's padding and the gap after its glyph.
    double settingPadding = 0;
    int settingGlyphGap = 0;
};

inline constexpr CardStyle defaultCard{.radius = 16, .iconSize = 20, .settingPadding = 12, .settingGlyphGap = 8};
