#pragma once

// The metrics of the custom-profile editor: its page, the overview's tiles
// and grid, and the More screen.

struct CustomOverviewStyle
{
    // Between the banner and the grid, between cells and between rows.
    int gap = 0;
    // Inside a tile, and between its circle and its texts.
    double tilePadding = 0;
    int tileGap = 0;
    // The circle's side and the glyph's size inside it.
    int circleSide = 0;
    double glyphSize = 0;
    // Between the title and the subtitle.
    int textGap = 0;
};

inline constexpr CustomOverviewStyle defaultCustomOverview{
    .gap = 8,
    .tilePadding = 12,
    .tileGap = 12,
    .circleSide = 40,
    .glyphSize = 20,
    .textGap = 2};

struct CustomProfilePageStyle
{
    // The page's side insets and the gap under its last section.
    int sideInset = 0;
    int bottomGap = 0;
};

inline constexpr CustomProfilePageStyle defaultCustomProfilePage{
    .sideInset = 16,
    .bottomGap = 16};

struct CustomProxyFormStyle
{
    // The sections' side insets, as every form of the sheet has them, and
    // the gap under the last one.
    int sideInset = 0;
    int bottomInset = 0;
};

inline constexpr CustomProxyFormStyle defaultCustomProxyForm{
    .sideInset = 16,
    .bottomInset = 24};

struct CustomProxyGroupsStyle
{
    // The height the empty state takes below the header.
    int emptyHeight = 0;
};

inline constexpr CustomProxyGroupsStyle defaultCustomProxyGroups{.emptyHeight = 280};
