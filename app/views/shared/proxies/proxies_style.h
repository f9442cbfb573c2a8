#pragma once

// The metrics and durations of the proxies screens: the proxy cards, the
// group headers and views, the grid, the tab pages, the group picker and the
// providers and settings sheets.

#include <chrono>

struct ProxyCardStyle
{
    // The delay part's focus ring stands this far out of its content.
    double ringOutX = 0;
    double ringOutY = 0;
    // The badge's distance from the top-right corner, and its padding.
    double badgeInset = 0;
    double badgePadding = 0;
    double padding = 0;
    double radius = 0;
};

inline constexpr ProxyCardStyle defaultProxyCard{
    .ringOutX = 3,
    .ringOutY = 2,
    .badgeInset = 8,
    .badgePadding = 4,
    .padding = 12,
    .radius = 12};

struct ProxyGroupHeaderStyle
{
    double sideInset = 0;
    double padding = 0;
    double actionGap = 0;
    double scrollIconSize = 0;
    double radius = 0;
};

inline constexpr ProxyGroupHeaderStyle defaultProxyGroupHeader{
    .sideInset = 16,
    .padding = 10,
    .actionGap = 6,
    .scrollIconSize = 19,
    .radius = 16};

struct ProxyGroupViewStyle
{
    double sidePadding = 0;
    double bottomPadding = 0;
};

inline constexpr ProxyGroupViewStyle defaultProxyGroupView{
    .sidePadding = 16,
    .bottomPadding = 16};

struct ProxiesSettingStyle
{
    int inset = 0;
    int bottom = 0;
};

inline constexpr ProxiesSettingStyle defaultProxiesSetting{
    .inset = 16,
    .bottom = 32};

struct ProxyGridFadeStyle
{
    // The cross-fade of the delay part.
    std::chrono::milliseconds fade{0};
};

inline constexpr ProxyGridFadeStyle defaultProxyGridFade{
    .fade = std::chrono::milliseconds(300)};

struct GroupPickerStyle
{
    double gap = 0;
    double padding = 0;
    int dialogWidth = 0;
};

inline constexpr GroupPickerStyle defaultGroupPicker{
    .gap = 8,
    .padding = 16,
    .dialogWidth = 360};

struct ProxyTabPagesStyle
{
    // A release faster than this (px/s) towards a page settles on it.
    double flingVelocity = 0;
    // A trackpad scroll without an end phase settles after this pause.
    std::chrono::milliseconds wheelSettle{0};
};

inline constexpr ProxyTabPagesStyle defaultProxyTabPages{
    .flingVelocity = 365,
    .wheelSettle = std::chrono::milliseconds(150)};

struct ProvidersViewStyle
{
    int sidePadding = 0;
    int bottomGap = 0;
};

inline constexpr ProvidersViewStyle defaultProvidersView{
    .sidePadding = 16,
    .bottomGap = 16};

struct ProxiesListStyle
{
    // How long a newly expanded group's cards play their entrance.
    std::chrono::milliseconds enterWindow{0};
};

inline constexpr ProxiesListStyle defaultProxiesList{
    .enterWindow = std::chrono::milliseconds(8 * 20 + 300)};
