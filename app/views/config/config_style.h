#pragma once

// The metrics of the core option screens.

struct OnDemandPageStyle
{
    // The empty state of the list: its illustration and text, centred.
    int emptyHeight = 0;
};

inline constexpr OnDemandPageStyle defaultOnDemandPage{.emptyHeight = 320};
