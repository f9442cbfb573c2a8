#pragma once

// The metrics and motion of the two-way segmented toggle.

#include <chrono>

struct SegmentedToggleStyle
{
    int height = 0;
    // Between the track's edge and the thumb.
    int padding = 0;
    // Around each label inside its half.
    int labelPadding = 0;
    std::chrono::milliseconds thumbDuration{0};
    std::chrono::milliseconds labelDuration{0};
    int selectedWeight = 0;
    int weight = 0;
};

inline constexpr SegmentedToggleStyle defaultSegmentedToggle{.height = 44,
                                                             .padding = 4,
                                                             .labelPadding = 8,
                                                             .thumbDuration = std::chrono::milliseconds(250),
                                                             .labelDuration = std::chrono::milliseconds(200),
                                                             .selectedWeight = 600,
                                                             .weight = 500};
