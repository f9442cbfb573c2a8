#pragma once

// The metrics and durations of the scaffold: its frame parts, the search
// field, the keyword chips and the corner ribbon. Colours are roles read from
// the look at paint time.

#include <QColor>

#include <chrono>

struct ScaffoldStyle
{
    int loadingLineHeight = 0;
    double scrimExtension = 0;
    int chipPadding = 0;
    int bottomSheetChipTop = 0;
    int bottomSheetBar = 0;
    int fabMargin = 0;
    int dockedSearchPadding = 0;
    std::chrono::milliseconds sortFade{0};
    std::chrono::milliseconds fabLoading{0};
    std::chrono::milliseconds fillChange{0};
};

inline constexpr ScaffoldStyle defaultScaffold{
    .loadingLineHeight = 4,
    .scrimExtension = 16,
    .chipPadding = 16,
    .bottomSheetChipTop = 68,
    .bottomSheetBar = 68,
    .fabMargin = 16,
    .dockedSearchPadding = 16,
    .sortFade = std::chrono::milliseconds(200),
    .fabLoading = std::chrono::milliseconds(400),
    .fillChange = std::chrono::milliseconds(200)};

struct SearchFieldStyle
{
    int height = 0;
    double glyphSize = 0;
};

inline constexpr SearchFieldStyle defaultSearchField{
    .height = 48,
    .glyphSize = 20};

struct KeywordChipsStyle
{
    int gap = 0;
};

inline constexpr KeywordChipsStyle defaultKeywordChips{
    .gap = 8};

struct CornerRibbonStyle
{
    // The ribbon's fill, ARGB.
    QRgb color = 0;
    double fontSize = 0;
    double bandHeight = 0;
    // The band's outer edge crosses each window edge this far from the corner
    // unless the message needs more room.
    double edgeOffset = 0;
    double textPadding = 0;
};

inline constexpr CornerRibbonStyle defaultCornerRibbon{
    .color = 0xA0B71C1C,
    .fontSize = 10.2,
    .bandHeight = 12,
    .edgeOffset = 40,
    .textPadding = 4};
