#pragma once

// The durations of the charts.

#include <chrono>

struct ChartStyle
{
    std::chrono::milliseconds duration{0};
    // Half a degree of the ring: smaller changes jump.
    double minAnimatedChange = 0;
};

inline constexpr ChartStyle defaultChart{
    .duration = std::chrono::milliseconds(300),
    .minAnimatedChange = 1.0 / 720};
