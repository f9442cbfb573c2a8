#pragma once

// Where the parts of the miniature screen lie: every length is a multiple
// of the unit u = W / 20, so the same drawing serves the 168 px phone of the
// live preview and the 96 px thumbnails.
//
//   const MiniGeometry g = MiniGeometry::of(168, 317, true, true);
//   painter.fillPath(ui::superellipsePath(g.bar, ui::BorderRadius{1000, 1000, 1000, 1000}), bar);

#include <QRectF>

#include <optional>

struct MiniGeometry
{
    double u = 0;
    double margin = 0;
    double fabSize = 0;
    double barHeight = 0;
    // The band at the bottom the pages leave free: the docked bar's height,
    // 0 under a floating bar (the pages run beneath it).
    double pageBottom = 0;
    QRectF bar;
    QRectF fab;

    // `fab`: whether the action button shows (it shortens a floating bar).
    [[nodiscard]] static MiniGeometry of(double width, double height, bool floating, bool fab);

    friend bool operator==(const MiniGeometry &, const MiniGeometry &) = default;
};

// The corner radius of a block `height` high: height / 3 snapped down to
// 28, 24, 20, 16, 8 or 4; square below 4.
[[nodiscard]] double miniBlockRadius(double height);

// The page whose action button shows: the page being left until the change
// is past halfway, then the new one.
[[nodiscard]] int miniDominantPage(int page, std::optional<int> previousPage, double progress);
