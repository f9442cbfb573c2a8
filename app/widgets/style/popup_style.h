#pragma once

// The metrics and durations of the popups: the menu card, the popup route,
// tooltips, the caret popup, popup placement and the context-menu region.
// Colours are roles read from the look at paint time.

#include <chrono>

struct PopupMenuStyle
{
    // Between the card's edge and its rows.
    double padding = 0;
    // The block between a sub-menu's header row and its items.
    double divider = 0;
    double radius = 0;
    double rowRadius = 0;
    double glyph = 0;
    // The check mark and the sub-menu chevron.
    double mark = 0;
    std::chrono::milliseconds open{0};
    std::chrono::milliseconds close{0};
};

inline constexpr PopupMenuStyle defaultPopupMenu{
    .padding = 8, .divider = 17, .radius = 24, .rowRadius = 16, .glyph = 20, .mark = 16,
    .open = std::chrono::milliseconds(480), .close = std::chrono::milliseconds(400)};

struct PopupRouteStyle
{
    std::chrono::milliseconds open{0};
    std::chrono::milliseconds close{0};
};

inline constexpr PopupRouteStyle defaultPopupRoute{.open = std::chrono::milliseconds(750),
                                                   .close = std::chrono::milliseconds(400)};

struct PopupPlacementStyle
{
    // Kept clear inside the view's insets.
    double clearance = 0;
    // Between the popup and the anchor or the rectangle it avoids.
    double gap = 0;
};

inline constexpr PopupPlacementStyle defaultPopupPlacement{.clearance = 16, .gap = 8};

struct TooltipStyle
{
    std::chrono::milliseconds hoverDelay{0};
    std::chrono::milliseconds longPress{0};
    // How long a tooltip opened by touch stays after the finger lifts.
    std::chrono::milliseconds touchShow{0};
    // Between the widget and the tooltip.
    int gap = 0;
    // Kept from the window's edges.
    int margin = 0;
    double maxWidth = 0;
    double paddingX = 0;
    double paddingY = 0;
    double minHeight = 0;
    double radius = 0;
};

inline constexpr TooltipStyle defaultTooltip{.hoverDelay = std::chrono::milliseconds(500),
                                             .longPress = std::chrono::milliseconds(500),
                                             .touchShow = std::chrono::milliseconds(1500),
                                             .gap = 6,
                                             .margin = 8,
                                             .maxWidth = 320,
                                             .paddingX = 8,
                                             .paddingY = 4,
                                             .minHeight = 24,
                                             .radius = 8};

struct CaretPopupStyle
{
    double maxWidth = 0;
    double maxHeight = 0;
    // Between the caret line and the popup.
    double gap = 0;
    // Kept clear of the area's insets.
    double margin = 0;
};

inline constexpr CaretPopupStyle defaultCaretPopup{.maxWidth = 400, .maxHeight = 400, .gap = 4, .margin = 8};

struct ContextMenuStyle
{
    std::chrono::milliseconds longPress{0};
    // How far a touch may move before it stops being a long press.
    double slop = 0;
};

inline constexpr ContextMenuStyle defaultContextMenu{.longPress = std::chrono::milliseconds(500), .slop = 10};
