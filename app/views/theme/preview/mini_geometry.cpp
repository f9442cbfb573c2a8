/*
 * Computes the miniature's layout and the small choices that go with it purely from the arguments,
 * so painting and tap placement agree as long as they pass the same values.
 */
#include "app/views/theme/preview/mini_geometry.h"

MiniGeometry MiniGeometry::of(double width, double height, bool floating, bool fab)
{
    MiniGeometry g;
    g.u = width / 20;
    g.margin = 1.5 * g.u;
    g.fabSize = 3.2 * g.u;
    if (floating) {
        g.barHeight = 3.2 * g.u;
        g.pageBottom = 0;
        // For a width of 200, u is 10 and the margin 15: the bar ends at 185, or with the button
        // at 185 - 38 = 147, which is 6 short of the button's left edge at 153.
        const double right = width - g.margin - (fab ? g.fabSize + 0.6 * g.u : 0);
        const double bottom = height - g.margin;
        g.bar = QRectF(QPointF(g.margin, bottom - g.barHeight), QPointF(right, bottom));
        g.fab = QRectF(width - g.margin - g.fabSize, height - g.margin - g.fabSize, g.fabSize, g.fabSize);
    } else {
        g.barHeight = 3.6 * g.u;
        g.pageBottom = g.barHeight;
        g.bar = QRectF(0, height - g.barHeight, width, g.barHeight);
        const double fabWidth = 1.6 * g.fabSize;
        g.fab = QRectF(width - g.margin - fabWidth, g.bar.top() - g.margin - g.fabSize, fabWidth, g.fabSize);
    }
    return g;
}

double miniBlockRadius(double height)
{
    const double r = height / 3;
    // The steps descend, so the first that fits is the largest: a height of 50 gives 16.7 and
    // snaps to 16.
    for (const double step : {28.0, 24.0, 20.0, 16.0, 8.0, 4.0})
        if (r >= step)
            return step;
    return 0;
}

int miniDominantPage(int page, std::optional<int> previousPage, double progress)
{
    return previousPage && progress <= 0.5 ? *previousPage : page;
}
