/*
 * Pure arithmetic for the sidebar, with no widget state. Expansion progress moves just the pane
 * width and the label opacity; the row lengths ignore it, so rows need no new layout while the
 * pane opens. The pill's two edges are eased separately, which makes it stretch during a run.
 */
#include "app/widgets/navigation/sidebar_metrics.h"

#include <algorithm>

namespace sidebar {

PaneMetrics paneMetrics(double progress, QSizeF clearance, double bodyMediumSize, double textScale,
                        const SidebarStyle &st)
{
    // An empty or invalid clearance (QSizeF() is −1 × −1) is none.
    clearance = QSizeF(std::max(clearance.width(), 0.0), std::max(clearance.height(), 0.0));
    PaneMetrics m;
    m.collapsedWidth = std::max(clearance.width(), st.minCollapsedWidth);
    m.inset = std::min((m.collapsedWidth - 40) / 2, 12.0);
    // Only the text's growth is added to the 40 px base: size 14 at scale 1.5 gives 21 + 40 - 14 =
    // 47.
    m.rowHeight = bodyMediumSize * textScale + 40 - bodyMediumSize;
    m.rowPitch = m.rowHeight + 4;
    m.leading = (m.collapsedWidth - 2 * m.inset - st.glyphSize) / 2;
    m.labelBudget = st.expandedWidth - 2 * m.inset - m.leading - st.glyphSize
        - 2 * st.labelGap;
    m.contentWidth = st.expandedWidth - 2 * m.inset;
    m.width = m.collapsedWidth + (st.expandedWidth - m.collapsedWidth) * progress;
    m.labelOpacity = labelOpacity(progress);
    m.topStrip = clearance.height() + 4;
    return m;
}

double labelOpacity(double progress)
{
    return std::clamp((progress - 0.4) / 0.6, 0.0, 1.0);
}

const ui::Curve &standardCurve()
{
    static const ui::Curve curve = ui::curves::cubic(0.2, 0, 0, 1);
    return curve;
}

double pillTopAtRest(int index, double pitch, const SidebarStyle &st)
{
    return index * pitch + (pitch - st.pillHeight) / 2;
}

PillGeometry pillGeometry(int from, int to, double t, double pitch, const SidebarStyle &st)
{
    static const ui::Curve easeOutCubic = ui::curves::cubic(0.215, 0.61, 0.355, 1);
    const double start = pillTopAtRest(from, pitch, st);
    const double end = pillTopAtRest(to, pitch, st);
    t = std::clamp(t, 0.0, 1.0);
    const double fast = easeOutCubic(std::min(t / 0.6, 1.0));
    // Stays 0 until t = 0.35, while the leading edge already arrives at t = 0.6.
    const double slow = ui::curves::easeInOutCubic()(std::max((t - 0.35) / 0.65, 0.0));
    // Going down, the lower edge leads; going up, the top does, so the height never drops below
    // the pill's own.
    const bool down = start <= end;
    const double top = start + (end - start) * (down ? slow : fast);
    const double lower = start + (end - start) * (down ? fast : slow);
    return {top, lower - top + st.pillHeight};
}

} // namespace sidebar
