#pragma once

// Where a page's frame sits and what that makes of it, as plain values: the
// frame reads the sheet, the dock and its route on every scope change and
// asks these functions which leading button, floating button and insets it
// shows.

#include "platform/ui/scope/scopes.h"

#include <optional>

// How the frame's page sits in its navigator and sheet.
struct FramePlacement
{
    // None without a sheet provider.
    std::optional<ui::SheetType> sheet;
    // The sheet has its own page navigator and handed the page a pop handler.
    bool sheetPops = false;
    bool hasRoute = false;
    // The route has an active route below it.
    bool routeHasPrevious = false;
    // Local back steps on the route that ask for a back button.
    bool routeAsksBack = false;
    bool docked = false;
    // The route is opaque, not the first of its navigator, on the root navigator.
    bool fillsWindow = false;
};

// What the frame was given.
struct FrameInputs
{
    bool hasActions = false;
    bool hasSearch = false;
    bool hasFloatingButton = false;
    bool hasPrimary = false;
};

struct SheetPop
{
    // The first page of its sheet: close rather than back.
    bool isRoot = false;
    // The close button ends the actions row instead of leading the bar.
    bool trailing = false;
    friend bool operator==(const SheetPop &, const SheetPop &) = default;
};

struct SheetForm
{
    bool inSheet = false;
    bool isBottomSheet = false;
    // The page's search sits as a docked bar at the bottom of the sheet.
    bool dockedSearch = false;
    std::optional<SheetPop> pop;
    friend bool operator==(const SheetForm &, const SheetForm &) = default;
};

[[nodiscard]] SheetForm sheetFormOf(const FramePlacement &placement, const FrameInputs &inputs);

enum class FrameLeading {
    none,
    // Back arrow leaving search mode.
    searchBack,
    // The route's own back button.
    routeBack,
    // The sheet's close or back button.
    sheetPop,
};

enum class FrameFloatingButton { none, given, primary };

struct FrameShape
{
    SheetForm form;
    FrameLeading leading = FrameLeading::none;
    // The leading is hidden and inert while sorting.
    bool leadingHidden = false;
    FrameFloatingButton floatingButton = FrameFloatingButton::none;
    // The primary action sits in the actions row.
    bool primaryInBar = false;
    // The bar is compact: mobile view or any sheet.
    bool compact = false;
    double barSlotHeight = 64;
    // The bottom inset the content reads.
    double bottomInset = 0;
    friend bool operator==(const FrameShape &, const FrameShape &) = default;
};

struct FrameModes
{
    bool searching = false;
    bool sorting = false;
    bool mobileView = false;
    // The enclosing bottom inset.
    double bottomInset = 0;
};

[[nodiscard]] FrameShape frameShapeOf(const FramePlacement &placement, const FrameInputs &inputs,
                                      const FrameModes &modes);

// The window's traffic-light controls the bar keeps clear of.
inline constexpr double windowControlsWidth = 78;
inline constexpr double windowControlsHeight = 32;

// The bar's left window padding: at least the controls' width on a page
// filling the window, outside mobile view, from OS major version 11.
[[nodiscard]] double windowControlsPadding(double current, bool fillsWindow, bool mobileView, int osMajorVersion);
