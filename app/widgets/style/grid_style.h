#pragma once

// The metrics and durations of the grids: the dashboard editor's grid and its
// motion, its badges, and the motion grid.

#include <chrono>

struct SuperGridStyle
{
    // One full shake loop; cards bob a whole number of times in it.
    std::chrono::milliseconds shakePeriod{0};
    // How long the dragged card rests over another before it takes its place.
    std::chrono::milliseconds hoverDelay{0};
    // The edge auto-scroller's speed factor while a card is dragged.
    double autoScrollVelocity = 0;
    double bobAmplitude = 0;
    // How far a bounded card's far edge may move when it rocks.
    double rockReach = 0;
    double liftedRadius = 0;
    double liftedGrowth = 0;
    std::chrono::milliseconds revealDuration{0};
    int badgeSize = 0;
    int badgeOverhang = 0;
    double placeholderOpacity = 0;
    // Below the last row, so that a card bobbing down shows whole.
    int bobRoom = 0;
};

inline constexpr SuperGridStyle defaultSuperGrid{
    .shakePeriod = std::chrono::milliseconds(3600),
    .hoverDelay = std::chrono::milliseconds(120),
    .autoScrollVelocity = 40,
    .bobAmplitude = 1.25,
    .rockReach = 2.5,
    .liftedRadius = 16,
    .liftedGrowth = 0.03,
    .revealDuration = std::chrono::milliseconds(300),
    .badgeSize = 24,
    .badgeOverhang = 8,
    .placeholderOpacity = 0.4,
    .bobRoom = 2};

struct MotionGridStyle
{
    std::chrono::milliseconds duration{0};
    std::chrono::milliseconds exitDuration{0};
    double exitScale = 0;
};

inline constexpr MotionGridStyle defaultMotionGrid{
    .duration = std::chrono::milliseconds(420),
    .exitDuration = std::chrono::milliseconds(300),
    .exitScale = 0.4};
