#pragma once

// The metrics of the profile widgets: the subscription information view.

struct SubscriptionInfoStyle
{
    double gap = 0;
    double barGap = 0;
    double barHeight = 0;
    int sectionGap = 0;
};

inline constexpr SubscriptionInfoStyle defaultSubscriptionInfo{
    .gap = 12,
    .barGap = 4,
    .barHeight = 4,
    .sectionGap = 12};
