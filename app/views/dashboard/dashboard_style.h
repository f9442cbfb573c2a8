#pragma once

// The metrics and durations of the dashboard: its page, the core status
// button, the row cards, the service pages, the memory and traffic
// cards, the outbound mode and the profile detail sheet.

#include <chrono>

struct CoreStatusButtonStyle
{
    double height = 0;
    double iconGap = 0;
    double horizontalPadding = 0;
    std::chrono::milliseconds enterDuration{0};
};

inline constexpr CoreStatusButtonStyle defaultCoreStatusButton{
    .height = 40,
    .iconGap = 8,
    .horizontalPadding = 16,
    .enterDuration = std::chrono::milliseconds(200)};

struct RowCardStyle
{
    double maxIllustration = 0;
    double minIllustration = 0;
};

inline constexpr RowCardStyle defaultRowCard{
    .maxIllustration = 72,
    .minIllustration = 32};

struct ServicePageStyle
{
    // Clear at both ends of the pager: the page keeps its text off the
    // last 12 pixels.
    double endFade = 0;
    // The list's side padding.
    int sideInset = 0;
    double autoScrollFactor = 0;
    std::chrono::milliseconds pagerDuration{0};
    // A drag faster than this moves to the next page whatever its length.
    double flingVelocity = 0;
};

inline constexpr ServicePageStyle defaultServicePage{
    .endFade = 12,
    .sideInset = 16,
    .autoScrollFactor = 50,
    .pagerDuration = std::chrono::milliseconds(220),
    .flingVelocity = 400};

struct DashboardPageStyle
{
    double pagePadding = 0;
    double badgeOutside = 0;
    int sheetColumns = 0;
    double sheetSpacing = 0;
};

inline constexpr DashboardPageStyle defaultDashboardPage{
    .pagePadding = 16,
    .badgeOutside = 8,
    .sheetColumns = 8,
    .sheetSpacing = 16};

struct MemoryInfoStyle
{
    std::chrono::milliseconds barDuration{0};
    double barHeight = 0;
    double barGap = 0;
};

inline constexpr MemoryInfoStyle defaultMemoryInfo{
    .barDuration = std::chrono::milliseconds(300),
    .barHeight = 8,
    .barGap = 2};

struct ProfileDetailStyle
{
    double gap = 0;
    double radius = 0;
};

inline constexpr ProfileDetailStyle defaultProfileDetail{
    .gap = 8,
    .radius = 20};

struct OutboundModeStyle
{
    std::chrono::milliseconds slide{0};
};

inline constexpr OutboundModeStyle defaultOutboundMode{
    .slide = std::chrono::milliseconds(320)};

struct TrafficCardStyle
{
    double chartPadding = 0;
    double itemGap = 0;
    double legendGap = 0;
    double arrowSize = 0;
    // Between a figure and its unit.
    double unitGap = 0;
};

inline constexpr TrafficCardStyle defaultTrafficCard{
    .chartPadding = 12,
    .itemGap = 8,
    .legendGap = 8,
    .arrowSize = 14,
    .unitGap = 4};
