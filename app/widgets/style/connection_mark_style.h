#pragma once

// The metrics of the connection mark: its side and the loader's inset.

struct ConnectionMarkStyle
{
    int side = 0;
    // The loader is drawn a little smaller than the dots.
    int loaderInset = 0;
};

inline constexpr ConnectionMarkStyle defaultConnectionMark{.side = 12, .loaderInset = 0};
