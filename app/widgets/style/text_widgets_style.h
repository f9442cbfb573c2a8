#pragma once

// The metrics and durations of the text widgets: the loupe over a text
// selection and the tick of relative times.

#include <chrono>

struct TextLoupeStyle
{
    double lensWidth = 0;
    double lensHeight = 0;
    // Between the lens's bottom edge and the caret line.
    double lift = 0;
    double screenMargin = 0;
    double magnification = 0;
    std::chrono::milliseconds inOut{0};
    std::chrono::milliseconds ease{0};
    // Room around the lens for its shadow.
    int room = 0;
};

inline constexpr TextLoupeStyle defaultTextLoupe{
    .lensWidth = 80,
    .lensHeight = 47.5,
    .lift = 26,
    .screenMargin = 10,
    .magnification = 1.25,
    .inOut = std::chrono::milliseconds(150),
    .ease = std::chrono::milliseconds(45),
    .room = 24};

struct LastUpdateTimeStyle
{
    std::chrono::milliseconds tick{0};
};

inline constexpr LastUpdateTimeStyle defaultLastUpdateTime{
    .tick = std::chrono::milliseconds(60000)};
