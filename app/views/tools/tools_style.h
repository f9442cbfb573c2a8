#pragma once

// The metrics of the tools screens: the tools page and the statement of terms.

struct DisclaimerStyle
{
    int termSpacing = 0;
    int bottomPadding = 0;
    int regularTopPadding = 0;
    int introVertical = 0;
    int badgeSize = 0;
    // The centred column of the body is at most this wide.
    int maxContentWidth = 0;
    // At most this much may be left below the viewport for the end to count as
    // reached.
    double reachedEndSlack = 0;
};

struct ToolsPageStyle
{
    // Below the last section, above the bottom inset.
    double bottomGap = 0;
};

inline constexpr ToolsPageStyle defaultToolsPage{.bottomGap = 20};

inline constexpr DisclaimerStyle defaultDisclaimer{
    .termSpacing = 24,
    .bottomPadding = 24,
    .regularTopPadding = 24,
    .introVertical = 12,
    .badgeSize = 28,
    .maxContentWidth = 720,
    .reachedEndSlack = 1};
