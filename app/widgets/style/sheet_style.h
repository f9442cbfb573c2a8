#pragma once

// The metrics and durations of the sheets: the snap sheet and its drag handle
// and tool bar, and the side sheet. Colours are roles read from the look at
// paint time.

#include <chrono>

struct SheetStyle
{
    // The drag handle's strip.
    int handleHeight = 0;
    // Below the tool bar's title bar.
    int toolBarGap = 0;
    // How much smaller a sheet gets while another snap sheet covers it, and
    // how far it is lifted.
    double coverShrink = 0;
    double coverLift = 0;
    // Wheel steps closer together than this are one gesture.
    std::chrono::milliseconds wheelGap{0};
    // A fling that points down this fast closes a sheet pulled below its
    // lowest stop.
    double dismissVelocity = 0;
    // The drag resistance above the top stop: chunks of at most
    // `frictionChunk` px, none left `frictionReach` px above the stop.
    double frictionChunk = 0;
    double frictionReach = 0;
    std::chrono::milliseconds snapEntrance{0};
    std::chrono::milliseconds snapExit{0};
    std::chrono::milliseconds sideEntrance{0};
    std::chrono::milliseconds sideExit{0};
};

inline constexpr SheetStyle defaultSheet{.handleHeight = 16,
                                         .toolBarGap = 10,
                                         .coverShrink = 0.0835,
                                         .coverLift = 14,
                                         .wheelGap = std::chrono::milliseconds(500),
                                         .dismissVelocity = -700,
                                         .frictionChunk = 18,
                                         .frictionReach = 120,
                                         .snapEntrance = std::chrono::milliseconds(400),
                                         .snapExit = std::chrono::milliseconds(250),
                                         .sideEntrance = std::chrono::milliseconds(300),
                                         .sideExit = std::chrono::milliseconds(200)};
