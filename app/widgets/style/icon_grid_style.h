#pragma once

// The metrics of the icon grid: its tiles, their icon square and label, and
// how far beyond the view it builds tiles ahead.

#include <chrono>

struct IconGridStyle
{
    // Tiles are as wide as the columns make them, never wider than this.
    double maxTileWidth = 0;
    double spacing = 0;
    // A row is as high as one line of the small body text plus this.
    double rowExtra = 0;
    double squareSide = 0;
    double squareRadius = 0;
    double iconSide = 0;
    double currentBorder = 0;
    // Between the square and the label.
    double labelGap = 0;
    // How far past the view tiles are built once the route has settled.
    double lookAhead = 0;
    // How long a press is held before it counts as a long press.
    std::chrono::milliseconds longPress{0};
};

inline constexpr IconGridStyle defaultIconGrid{
    .maxTileWidth = 88,
    .spacing = 8,
    .rowExtra = 62,
    .squareSide = 56,
    .squareRadius = 16,
    .iconSide = 40,
    .currentBorder = 2,
    .labelGap = 6,
    .lookAhead = 250,
    .longPress = std::chrono::milliseconds(500),
};
