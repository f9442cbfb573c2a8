#pragma once

// The metrics and durations of the navigation: the floating bar and its dock,
// and the desktop sidebar. Colours are roles read from the look at paint
// time.

#include <chrono>

struct DockStyle
{
    // The bar's padding around its item area, on every side.
    double barPadding = 0;
    // What a lifted lens grows by in width and height.
    double lensLiftGrowth = 0;
    // Lens speed, in slots per second, at which it is stretched the most.
    double lensFullStretchSpeed = 0;
    // A press becomes a slide once it has moved this far.
    double slideThreshold = 0;
    // Past the ends: the lens's limit in slots, the bar's as a part of its
    // shortest side.
    double lensRubberBand = 0;
    double stretchRubberBand = 0;
    // A release carries the lens as far as its speed covers in this time.
    double flingSeconds = 0;
    double labelSize = 0;
    double minLabelScale = 0;
    // The width a label may take less than its slot.
    double labelSlotPadding = 0;
    double glyphSize = 0;
    double maxMagnification = 0;
    double dockSideMargin = 0;
    double dockTopMargin = 0;
    double minBottomMargin = 0;
    double slotWidthCap = 0;
    double trailingGap = 0;
    double hitSlop = 0;
    std::chrono::milliseconds slotSwitchForward{0};
    std::chrono::milliseconds slotSwitchReverse{0};
    std::chrono::milliseconds slotResize{0};
    // The bar's widget is larger than the pill by this on every side, room
    // for the lens, the swell and the shadows.
    int overhang = 0;
    // Room above the dock's top margin where the lifted lens and the swell
    // paint; the dock's widget is this much taller than its layout.
    int paintRoom = 0;
    // Room around the trailing action's picture for its shadows.
    int pictureMargin = 0;
    // How far outside an item the lens tint still reaches.
    double tintInsideReach = 0;
    // The selected item's fill.
    std::chrono::milliseconds fillDuration{0};
};

inline constexpr DockStyle defaultDock{.barPadding = 4,
                                       .lensLiftGrowth = 28,
                                       .lensFullStretchSpeed = 8,
                                       .slideThreshold = 18,
                                       .lensRubberBand = 0.35,
                                       .stretchRubberBand = 0.21875,
                                       .flingSeconds = 0.1,
                                       .labelSize = 10,
                                       .minLabelScale = 0.9,
                                       .labelSlotPadding = 4,
                                       .glyphSize = 24,
                                       .maxMagnification = 0.12,
                                       .dockSideMargin = 21,
                                       .dockTopMargin = 8,
                                       .minBottomMargin = 21,
                                       .slotWidthCap = 72,
                                       .trailingGap = 8,
                                       .hitSlop = 8,
                                       .slotSwitchForward = std::chrono::milliseconds(500),
                                       .slotSwitchReverse = std::chrono::milliseconds(220),
                                       .slotResize = std::chrono::milliseconds(500),
                                       .overhang = 24,
                                       .paintRoom = 16,
                                       .pictureMargin = 24,
                                       .tintInsideReach = 16,
                                       .fillDuration = std::chrono::milliseconds(200)};

struct SidebarStyle
{
    double expandedWidth = 0;
    double minCollapsedWidth = 0;
    double glyphSize = 0;
    // Between the glyph and the label, and after the label.
    double labelGap = 0;
    double pillWidth = 0;
    double pillHeight = 0;
    std::chrono::milliseconds expandDuration{0};
    std::chrono::milliseconds pillDuration{0};
};

inline constexpr SidebarStyle defaultSidebar{.expandedWidth = 220,
                                             .minCollapsedWidth = 48,
                                             .glyphSize = 24,
                                             .labelGap = 12,
                                             .pillWidth = 3,
                                             .pillHeight = 16,
                                             .expandDuration = std::chrono::milliseconds(250),
                                             .pillDuration = std::chrono::milliseconds(320)};
