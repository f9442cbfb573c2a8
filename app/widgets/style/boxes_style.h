#pragma once

// The durations and metrics of the boxes: the fade box, the press effect and
// animated visibility.

#include <chrono>

struct FadeBoxStyle
{
    std::chrono::milliseconds switchDuration{0};
    std::chrono::milliseconds enterDuration{0};
};

inline constexpr FadeBoxStyle defaultFadeBox{
    .switchDuration = std::chrono::milliseconds(300),
    .enterDuration = std::chrono::milliseconds(300)};

struct EffectStyle
{
    double pressedScale = 0;
    std::chrono::milliseconds scaleDuration{0};
    std::chrono::milliseconds longPressDelay{0};
    // A press that moves further than this is no long press.
    double slop = 0;
};

inline constexpr EffectStyle defaultEffect{
    .pressedScale = 0.95,
    .scaleDuration = std::chrono::milliseconds(200),
    .longPressDelay = std::chrono::milliseconds(500),
    .slop = 18};

struct AnimatedVisibilityStyle
{
    std::chrono::milliseconds duration{0};
};

inline constexpr AnimatedVisibilityStyle defaultAnimatedVisibility{
    .duration = std::chrono::milliseconds(300)};
