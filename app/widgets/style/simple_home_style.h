#pragma once

// The simple home's measures: the frame, the connect panel, the line card
// and sheet, the plan and links cards.

#include <chrono>

struct SimpleHomeStyle
{
    // The frame.
    double sideMargin = 20;
    double bottomGap = 24;
    double columnMaxWidth = 460;
    double lineCardGap = 16;
    double cardGap = 12;
    // The connect panel.
    double chipDot = 8;
    double chipSide = 12;
    double chipEnd = 6;
    double buttonGap = 24;
    double buttonSize = 184;
    double buttonStartAlpha = 0.88;
    double glowAlpha = 0.32;
    double glowBlur = 40;
    double glowOffsetY = 14;
    std::chrono::milliseconds colourDuration{280};
    double powerGlyph = 58;
    double labelGap = 8;
    double pressedScale = 0.95;
    double underButtonGap = 22;
    double speedGap = 6;
    // The line card.
    double lineIcon = 36;
    double lineInside = 16;
    double lineIconGap = 12;
    double chevron = 18;
    // The sheets.
    double sheetRadius = 24;
    double sheetMargin = 10;
    double sheetMaxWidth = 640;
    double sheetHeightFraction = 0.74;
    double sheetHeaderSide = 20;
    double sheetHeaderTop = 18;
    double sheetHeaderBottom = 8;
    // A line row.
    double rowHeight = 52;
    double rowSide = 18;
    double rowSpinner = 14;
    double rowMarkGap = 12;
    double rowMark = 19;
    double dividerWidth = 0.7;
    double emptyMarkAlpha = 0.35;
    // The plan card.
    double planInside = 18;
    double planHeaderGlyph = 15;
    double planSpinner = 15;
    double planRefreshGlyph = 18;
    double planGap = 14;
    double barGap = 10;
    double barHeight = 6;
    double barRadius = 4;
    double usedGap = 8;
    double expiryGap = 4;
    double buttonsGap = 16;
    double buttonHeight = 44;
    double buttonSpacing = 10;
    // The links card.
    double linksEnd = 4;
    double linkIcon = 32;
    double linkIconGap = 10;
    double linkSide = 14;
    double linkEnd = 12;
    double linkDividerStart = 54;
    // A plan picker row.
    double pickerRowSide = 20;
    double pickerRowEnd = 12;
};

inline constexpr SimpleHomeStyle defaultSimpleHome{};
