#pragma once

// The metrics of the theme page: the gaps of its list, the thumbnails of
// its choices and the font card.

#include <QMarginsF>
#include <QSizeF>

struct MiniThumbStyle
{
    // The miniature is laid out at this size...
    QSizeF layoutSize;
    // ...and its bottom band this high (where the bar is) is shown...
    double cutHeight = 0;
    // ...scaled to this height.
    double height = 0;
    double radius = 0;
    double outlineWidth = 0;
};

inline const MiniThumbStyle defaultMiniThumb{
    .layoutSize = QSizeF(96, 128), .cutHeight = 66, .height = 30, .radius = 8, .outlineWidth = 1};

struct ThemePageStyle
{
    // Before each item.
    int itemGap = 0;
    // After the last one.
    int endGap = 0;
    // The font card.
    int cardInset = 0;
    int cardTop = 0;
    double cardRadius = 0;
    QMarginsF cardPadding;
    int cardSpacing = 0;
    int chevronSize = 0;
};

inline const ThemePageStyle defaultThemePage{.itemGap = 16,
                                             .endGap = 32,
                                             .cardInset = 16,
                                             .cardTop = 8,
                                             .cardRadius = 20,
                                             .cardPadding = QMarginsF(16, 14, 12, 14),
                                             .cardSpacing = 12,
                                             .chevronSize = 20};
