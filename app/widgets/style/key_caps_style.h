#pragma once

// The metrics of key caps: the large caps of the key recorder and the small
// caps of a hot-key row. Colours are roles read from the look at paint time.

struct KeyCapsStyle
{
    // The least width and the height of one cap.
    double size = 0;
    double gap = 0;
    double radius = 0;
    double horizontalPadding = 0;
    double border = 0;
    // The label's size in points, unscaled.
    double fontSize = 0;
};

inline constexpr KeyCapsStyle largeKeyCaps{
    .size = 44, .gap = 8, .radius = 10, .horizontalPadding = 12, .border = 1.5, .fontSize = 18};
inline constexpr KeyCapsStyle smallKeyCaps{
    .size = 26, .gap = 4, .radius = 6, .horizontalPadding = 7, .border = 1, .fontSize = 12};
