#pragma once

// The geometry of the navigation sidebar as plain numbers: the pane at an
// expansion progress (0 collapsed, 1 expanded) for a window clearance (the
// window controls' corner a hidden title bar leaves), the body-medium size
// and the text scale; and the selection pill at a point of its run.
//
//   const sidebar::PaneMetrics m = sidebar::paneMetrics(0.5, {78, 32}, 14, 1);
//   // m.collapsedWidth 78, m.inset 12, m.width 149, m.labelOpacity 1/6

#include "app/widgets/style/navigation_style.h"
#include "platform/ui/motion/curves.h"

#include <QSizeF>

#include <chrono>

namespace sidebar {

struct PaneMetrics
{
    double collapsedWidth = 0;
    // On the start and end side of every button.
    double inset = 0;
    double rowHeight = 0;
    // A button with its 2 px above and below.
    double rowPitch = 0;
    // Before a destination's glyph: centres it in the collapsed rail.
    double leading = 0;
    // The width a label may take.
    double labelBudget = 0;
    // The width a destination row lays its content out at, at any progress.
    double contentWidth = 0;
    // The pane's width at the progress.
    double width = 0;
    double labelOpacity = 0;
    // The empty strip above the toggle.
    double topStrip = 0;

    friend bool operator==(const PaneMetrics &, const PaneMetrics &) = default;
};

[[nodiscard]] PaneMetrics paneMetrics(double progress, QSizeF clearance, double bodyMediumSize, double textScale,
                                      const SidebarStyle &st = defaultSidebar);
// Invisible for the first 40 % of the expansion, then fading in.
[[nodiscard]] double labelOpacity(double progress);
// The standard easing curve, cubic (0.2, 0) (0, 1): the rail and the overlay.
[[nodiscard]] const ui::Curve &standardCurve();

struct PillGeometry
{
    double top = 0;
    double height = defaultSidebar.pillHeight;

    friend bool operator==(const PillGeometry &, const PillGeometry &) = default;
};

// The pill centred on row `index` at rest.
[[nodiscard]] double pillTopAtRest(int index, double pitch, const SidebarStyle &st = defaultSidebar);
// The pill at `t` (0..1) of a run from row `from` to row `to`: the edge that
// leads runs ahead on ease-out-cubic over the first 60 %, the trailing edge
// follows on ease-in-out-cubic from 35 %.
[[nodiscard]] PillGeometry pillGeometry(int from, int to, double t, double pitch,
                                        const SidebarStyle &st = defaultSidebar);

} // namespace sidebar
