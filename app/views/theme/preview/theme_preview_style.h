#pragma once

// The metrics and timings of the theme page's live preview.

#include <chrono>

struct LivePreviewStyle
{
    // Left and right of the panel.
    int inset = 0;
    // Above and below the phone inside the panel.
    int padding = 0;
    double panelRadius = 0;
    double phoneWidth = 0;
    // Height over width.
    double phoneAspect = 0;
    double phoneRadius = 0;
    double outlineWidth = 0;
    std::chrono::milliseconds blend{0};
    std::chrono::milliseconds barFade{0};
    std::chrono::milliseconds fade{0};
    std::chrono::milliseconds slide{0};
};

inline constexpr LivePreviewStyle defaultLivePreview{.inset = 16,
                                                     .padding = 24,
                                                     .panelRadius = 28,
                                                     .phoneWidth = 168,
                                                     .phoneAspect = 17.0 / 9.0,
                                                     .phoneRadius = 28,
                                                     .outlineWidth = 1,
                                                     .blend = std::chrono::milliseconds(300),
                                                     .barFade = std::chrono::milliseconds(300),
                                                     .fade = std::chrono::milliseconds(220),
                                                     .slide = std::chrono::milliseconds(300)};
