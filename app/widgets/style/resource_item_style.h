#pragma once

// The metrics of a row of the resources page.

struct ResourceItemStyle
{
    // The loader's square at the end of an updating row.
    int loaderSide = 0;
};

inline constexpr ResourceItemStyle defaultResourceItem{.loaderSide = 24};
