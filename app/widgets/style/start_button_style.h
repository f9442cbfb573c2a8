/*
 * Constants fixed at compile time. Every field starts at zero and defaultStartButton sets them by
 * name, so a field left out there stays zero.
 */
#pragma once

// The start button's metrics and durations: the home page and the dashboard
// both place it.

#include <chrono>

struct StartButtonStyle
{
    std::chrono::milliseconds expandDuration{0};
    std::chrono::milliseconds labelWidthDuration{0};
    std::chrono::milliseconds morphDuration{0};
    std::chrono::milliseconds iconSwitchDuration{0};
    double height = 0;
    double minWidth = 0;
    double maxWidth = 0;
    double iconPadding = 0;
    double iconSize = 0;
    double radius = 0;
};

// The sizes fit together: an icon of 24 with 16 on both sides takes 56, which is both minWidth and
// height.
inline constexpr StartButtonStyle defaultStartButton{
    .expandDuration = std::chrono::milliseconds(200),
    .labelWidthDuration = std::chrono::milliseconds(200),
    .morphDuration = std::chrono::milliseconds(450),
    .iconSwitchDuration = std::chrono::milliseconds(300),
    .height = 56,
    .minWidth = 56,
    .maxWidth = 220,
    .iconPadding = 16,
    .iconSize = 24,
    .radius = 16};
