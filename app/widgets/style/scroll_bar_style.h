#pragma once

// The metrics and durations of the scroll bars: the kit's bar over a scroll
// area, the floating hint pill beside it, and the wheel step. Colours are
// roles read from the look at paint time.

#include <chrono>

struct ScrollBarStyle
{
    double thickness = 0;
    double emphasisedThickness = 0;
    double crossAxisMargin = 0;
    double minLength = 0;
    // Each step of this many px sideways halves the scrub rate on touch.
    double scrubStep = 0;
    std::chrono::milliseconds timeToFade{0};
    std::chrono::milliseconds fadeDuration{0};
    std::chrono::milliseconds emphasisDuration{0};
    // Pixels a wheel notch or an arrow key scrolls.
    int wheelLine = 0;
    // The hint pill.
    double hintRadius = 0;
    double hintPaddingX = 0;
    double hintPaddingY = 0;
    // Between the label and the "×1/N" rate.
    double hintRateGap = 0;
    std::chrono::milliseconds hintFade{0};
    std::chrono::milliseconds hintHold{0};
    // The pill's bottom edge stays this far above the bottom inset.
    double hintBottomGap = 0;

    // The strip the bar takes over the viewport's edge: the thickest thumb
    // and its margins, so emphasis never changes the geometry.
    [[nodiscard]] constexpr int stripWidth() const { return int(emphasisedThickness + 2 * crossAxisMargin); }
};

inline constexpr ScrollBarStyle defaultScrollBar{.thickness = 6,
                                                 .emphasisedThickness = 10,
                                                 .crossAxisMargin = 2,
                                                 .minLength = 48,
                                                 .scrubStep = 48,
                                                 .timeToFade = std::chrono::milliseconds(1200),
                                                 .fadeDuration = std::chrono::milliseconds(250),
                                                 .emphasisDuration = std::chrono::milliseconds(120),
                                                 .wheelLine = 20,
                                                 .hintRadius = 8,
                                                 .hintPaddingX = 8,
                                                 .hintPaddingY = 4,
                                                 .hintRateGap = 6,
                                                 .hintFade = std::chrono::milliseconds(150),
                                                 .hintHold = std::chrono::milliseconds(500),
                                                 .hintBottomGap = 8};
