#pragma once

// Sizes of the app's own page furniture: the profile grid and the sidebar.
// The page frame's sizes are in platform/ui/look/ui_layout.h.

// The alpha of the sidebar's and header bar's background while window blur
// is on.
inline constexpr double kSidebarBlurOpacity = 0.0;

// Columns of the profile grid: the whole part of (width + spacing) /
// (itemWidth + spacing), from 1 to 3.
[[nodiscard]] int getProfilesColumns(double width, double itemWidth, double spacing);
