#pragma once

// The metrics and durations of the tab bar and its controller. Colours are
// roles read from the look at paint time.

#include <chrono>

struct TabsStyle
{
    double height = 0;
    double startPadding = 0;
    double endPadding = 0;
    // Kept free for the More button while the tabs overflow.
    double moreRoom = 0;
    // The fade before the More button.
    double fade = 0;
    double labelPadding = 0;
    double indicatorHeight = 0;
    double moreIconSize = 0;
    // The indicator's and the pages' move to another tab.
    std::chrono::milliseconds move{0};
};

inline constexpr TabsStyle defaultTabs{.height = 48,
                                       .startPadding = 16,
                                       .endPadding = 16,
                                       .moreRoom = 48,
                                       .fade = 16,
                                       .labelPadding = 16,
                                       .indicatorHeight = 3,
                                       .moreIconSize = 20,
                                       .move = std::chrono::milliseconds(300)};
