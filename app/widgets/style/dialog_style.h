#pragma once

// The metrics and durations of the alert dialog and its route. Colours are
// roles read from the look at paint time.

#include <QMargins>

#include <chrono>

struct DialogStyle
{
    // The title's and the body's side inset.
    int side = 0;
    int titleTop = 0;
    QMargins contentPadding;
    QMargins actionsPadding;
    int actionGap = 0;
    // Between the title and its trailing action.
    int titleActionGap = 0;
    double radius = 0;
    // The least room left between the dialog and the window's edges.
    int windowMargin = 0;
    int windowMarginVertical = 0;
    // Between the fields of an entry dialog.
    int fieldSpacing = 0;
    // The most a message's body is high before it scrolls.
    int messageMaxHeight = 0;
    std::chrono::milliseconds entrance{0};
    std::chrono::milliseconds exit{0};
};

inline constexpr DialogStyle defaultDialog{.side = 24,
                                           .titleTop = 24,
                                           .contentPadding = QMargins(24, 16, 24, 24),
                                           .actionsPadding = QMargins(12, 0, 12, 16),
                                           .actionGap = 8,
                                           .titleActionGap = 8,
                                           .radius = 28,
                                           .windowMargin = 8,
                                           .windowMarginVertical = 24,
                                           .fieldSpacing = 16,
                                           .messageMaxHeight = 200,
                                           .entrance = std::chrono::milliseconds(150),
                                           .exit = std::chrono::milliseconds(75)};
