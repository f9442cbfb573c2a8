#pragma once

// The metrics of the proxy widgets: the column geometry of the proxy cards
// and the provider rows.

struct ProxyGridStyle
{
    // The margin the tab view and the list view take from their width before
    // counting columns.
    double tabMargin = 0;
    double listMargin = 0;
    // The gap between cards, across and below.
    double gap = 0;
    // The width one column asks for.
    double columnWidth = 0;
};

inline constexpr ProxyGridStyle defaultProxyGrid{
    .tabMargin = 32,
    .listMargin = 36,
    .gap = 8,
    .columnWidth = 250};

struct ProviderRowStyle
{
    int indicatorSide = 0;
    int panelHorizontal = 0;
    int panelVertical = 0;
    double panelRadius = 0;
};

inline constexpr ProviderRowStyle defaultProviderRow{
    .indicatorSide = 24,
    .panelHorizontal = 16,
    .panelVertical = 12,
    .panelRadius = 16};
