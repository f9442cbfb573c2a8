#pragma once

// The metrics of the pictures: source icons and target icons.

#include <chrono>

struct SourceIconStyle
{
    int side = 0;
    double radius = 0;
    std::chrono::milliseconds usageDuration{0};
};

inline constexpr SourceIconStyle defaultSourceIcon{
    .side = 40,
    .radius = 12,
    .usageDuration = std::chrono::milliseconds(300)};

struct TargetIconStyle
{
    int defaultSide = 0;
};

inline constexpr TargetIconStyle defaultTargetIcon{
    .defaultSide = 24};

// The application's icon on its tile (the about page's hero).
struct AppIconTileStyle
{
    double side = 0;
    double radius = 0;
    // Between the tile's edge and the icon.
    double padding = 0;
};

inline constexpr AppIconTileStyle defaultAppIconTile{
    .side = 96,
    .radius = 28,
    .padding = 10};

// A glyph on a small rounded tile, leading a link row.
struct LinkBadgeStyle
{
    double side = 0;
    double radius = 0;
    double glyphSize = 0;
};

inline constexpr LinkBadgeStyle defaultLinkBadge{
    .side = 40,
    .radius = 12,
    .glyphSize = 20};
