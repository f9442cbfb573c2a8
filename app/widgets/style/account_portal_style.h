#pragma once

// The metrics of the account portal's own look: the card and field radii,
// the pressed scales and their motion, and the card's soft shadow. Colours
// are the portal's palette functions, read from the look at paint time.

#include <QColor>

#include <chrono>

struct LmStyle
{
    double cardRadius = 0;
    double controlRadius = 0;
    // A pressed card or button, and a pressed small control.
    double pressedScale = 1;
    double pressedScaleSmall = 1;
    std::chrono::milliseconds pressDuration{0};
    // The card's shadow, in the light theme only.
    double shadowAlpha = 0;
    double shadowOffsetY = 0;
    double shadowBlur = 0;
};

inline constexpr LmStyle defaultLmStyle{.cardRadius = 20,
                                        .controlRadius = 14,
                                        .pressedScale = 0.97,
                                        .pressedScaleSmall = 0.95,
                                        .pressDuration = std::chrono::milliseconds(120),
                                        .shadowAlpha = 0.05,
                                        .shadowOffsetY = 8,
                                        .shadowBlur = 18};
