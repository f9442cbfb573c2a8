/*
 * Pins the sidebar's geometry as pure numbers, without building a widget: the pane's sizes for a
 * given progress, window clearance and text size, the fading of the labels, and the pill that
 * marks the selected row on its way between rows. The expected values are written out or rebuilt
 * from the curves, so a changed constant in the metrics shows up here.
 */
#include "app/widgets/navigation/sidebar_metrics.h"

#include <gtest/gtest.h>

namespace sidebarmetricstest {

struct PaneCase
{
    const char *name;
    double progress;
    QSizeF clearance;
    double fontSize;
    double textScale;
    // Filled by position in the tables, so a field added to or moved within PaneMetrics shifts the
    // numbers of each case.
    sidebar::PaneMetrics expected;
};

// The width runs linearly from the collapsed width to 220: half way (48 + 220) / 2 = 134, or (78 +
// 220) / 2 = 149 with window controls. The row height grows by the body size times the extra
// scale: 40 + 14 * 0.3 = 44.2, and 40 + 16 * 0.25 = 44. A default QSizeF is -1 by -1 and has to
// count as zero, or the top strip would come out as 3, not 4.
TEST(SidebarMetrics, PaneAtProgressClearanceAndTextScale)
{
    // collapsedWidth, inset, rowHeight, rowPitch, leading, labelBudget, contentWidth, width, labelOpacity, topStrip
    const PaneCase cases[] = {
        {"no clearance, collapsed", 0, {0, 0}, 14, 1, {48, 4, 40, 44, 8, 156, 212, 48, 0, 4}},
        {"no clearance, half way", 0.5, {0, 0}, 14, 1, {48, 4, 40, 44, 8, 156, 212, 134, 1.0 / 6, 4}},
        {"no clearance, expanded", 1, {0, 0}, 14, 1, {48, 4, 40, 44, 8, 156, 212, 220, 1, 4}},
        {"window controls, collapsed", 0, {78, 32}, 14, 1, {78, 12, 40, 44, 15, 133, 196, 78, 0, 36}},
        {"window controls, half way", 0.5, {78, 32}, 14, 1, {78, 12, 40, 44, 15, 133, 196, 149, 1.0 / 6, 36}},
        {"window controls, expanded", 1, {78, 32}, 14, 1, {78, 12, 40, 44, 15, 133, 196, 220, 1, 36}},
        {"text scale 1.3", 1, {0, 0}, 14, 1.3, {48, 4, 44.2, 48.2, 8, 156, 212, 220, 1, 4}},
        {"a narrow clearance keeps 48", 0, {30, 10}, 14, 1, {48, 4, 40, 44, 8, 156, 212, 48, 0, 14}},
        {"an invalid clearance is none", 0, QSizeF(), 14, 1, {48, 4, 40, 44, 8, 156, 212, 48, 0, 4}},
        {"a larger body size", 0, {0, 0}, 16, 1.25, {48, 4, 44, 48, 8, 156, 212, 48, 0, 4}},
    };
    for (const PaneCase &c : cases) {
        SCOPED_TRACE(c.name);
        const sidebar::PaneMetrics m = sidebar::paneMetrics(c.progress, c.clearance, c.fontSize, c.textScale);
        EXPECT_DOUBLE_EQ(m.collapsedWidth, c.expected.collapsedWidth);
        EXPECT_DOUBLE_EQ(m.inset, c.expected.inset);
        EXPECT_NEAR(m.rowHeight, c.expected.rowHeight, 1e-9);
        EXPECT_NEAR(m.rowPitch, c.expected.rowPitch, 1e-9);
        EXPECT_DOUBLE_EQ(m.leading, c.expected.leading);
        EXPECT_DOUBLE_EQ(m.labelBudget, c.expected.labelBudget);
        EXPECT_DOUBLE_EQ(m.contentWidth, c.expected.contentWidth);
        EXPECT_DOUBLE_EQ(m.width, c.expected.width);
        EXPECT_NEAR(m.labelOpacity, c.expected.labelOpacity, 1e-12);
        EXPECT_DOUBLE_EQ(m.topStrip, c.expected.topStrip);
    }
}

TEST(SidebarMetrics, LabelsStayInvisibleForTheFirstFortyPercent)
{
    // Past 0.4 the opacity is (progress - 0.4) / 0.6, so 0.55 gives 0.15 / 0.6 = 0.25.
    const std::pair<double, double> cases[] = {{0, 0}, {0.2, 0}, {0.4, 0}, {0.55, 0.25}, {0.7, 0.5}, {1, 1}};
    for (const auto &[progress, opacity] : cases)
        EXPECT_NEAR(sidebar::labelOpacity(progress), opacity, 1e-12) << progress;
}

TEST(SidebarMetrics, StandardCurveIsTheDecelerateCubic)
{
    const ui::Curve &curve = sidebar::standardCurve();
    EXPECT_DOUBLE_EQ(curve(0), 0);
    EXPECT_DOUBLE_EQ(curve(1), 1);
    // (0.2, 0) (0, 1) is far ahead of linear half way and eases in at the end.
    EXPECT_GT(curve(0.5), 0.85);
    EXPECT_LT(curve(0.1), curve(0.2));
}

TEST(SidebarMetrics, PillStretchesTowardsTheNewRowAndShrinksBack)
{
    constexpr double pitch = 44;
    // Row 0 rests at 14, row 2 at 102.
    EXPECT_DOUBLE_EQ(sidebar::pillTopAtRest(0, pitch), 14);
    // A pill 16 high is centred in its row: (44 - 16) / 2 = 14, and row 2 adds 2 * 44 = 88.
    EXPECT_DOUBLE_EQ(sidebar::pillTopAtRest(2, pitch), 102);

    const ui::Curve fast = ui::curves::cubic(0.215, 0.61, 0.355, 1);
    const ui::Curve &slow = ui::curves::easeInOutCubic();
    struct Case
    {
        double t;
        double fastEdge;
        double slowEdge;
    };
    // The fast edge is done at 0.6, so 0.3 is half its run. The slow edge waits until 0.35 and
    // takes the remaining 0.65, so at 0.6 it is at 0.25 / 0.65.
    const Case cases[] = {
        {0, 0, 0},
        {0.3, fast(0.5), 0},
        {0.6, 1, slow(0.25 / 0.65)},
        {1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        // Downwards the bottom edge leads and the top follows, so the top is placed by the slow
        // edge.
        const sidebar::PillGeometry down = sidebar::pillGeometry(0, 2, c.t, pitch);
        EXPECT_NEAR(down.top, 14 + 88 * c.slowEdge, 1e-9);
        EXPECT_NEAR(down.height, 88 * (c.fastEdge - c.slowEdge) + 16, 1e-9);
        // Upwards the top leads: at 0.6 it already rests at 102 - 88 = 14 while the bottom is
        // still on its way.
        const sidebar::PillGeometry up = sidebar::pillGeometry(2, 0, c.t, pitch);
        EXPECT_NEAR(up.top, 102 - 88 * c.fastEdge, 1e-9);
        EXPECT_NEAR(up.height, 88 * (c.fastEdge - c.slowEdge) + 16, 1e-9);
    }
    // With no distance to cover, the pill keeps its 16 px and stays at 14 + 44 = 58 in mid-run.
    EXPECT_EQ(sidebar::pillGeometry(1, 1, 0.3, pitch), (sidebar::PillGeometry{58, 16}));
}

} // namespace sidebarmetricstest
