/*
 * Pins down the sizes the dashboard derives from its width and the text scale. Progress runs from
 * 0 at a width of 600 to 1 at 1120 and is held at both ends; unit height, insets, radius and card
 * text scale are blended along it. A separate step function turns a width into a grid band with
 * its column count. The last test follows the values through the widget tree, where a metrics box
 * hands its unit height and a rescaled look to the card below it.
 */
#include "app/views/dashboard/dashboard_metrics.h"

#include "tests/support/screen_scene.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dashboardmetricstest {

TEST(DashboardMetrics, WorkedWidthsAtTextScaleOne)
{
    struct Case
    {
        double width;
        double unit, inset, verticalInset, radius, textScale, oneUnit, twoUnits;
    };
    // Width 860 is half way from 600 to 1120: the unit is 80 + 0.5 x 40 = 100, the inset 16 + 0.5
    // x 6 = 19 and the text scale 1 + 0.5 x 0.15 = 1.075. Two units include the spacing between
    // them, 2 x 100 + 12 = 212.
    const Case cases[] = {
        {320, 80, 16, 14, 20, 1.0, 80, 172},
        {600, 80, 16, 14, 20, 1.0, 80, 172},
        {860, 100, 19, 18, 25, 1.075, 100, 212},
        {1120, 120, 22, 22, 30, 1.15, 120, 252},
        {1600, 120, 22, 22, 30, 1.15, 120, 252},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const DashboardMetrics m = DashboardMetrics::forWidth(c.width, 1);
        EXPECT_DOUBLE_EQ(m.unitHeight, c.unit);
        EXPECT_DOUBLE_EQ(m.inset(), c.inset);
        EXPECT_DOUBLE_EQ(m.verticalInset(), c.verticalInset);
        EXPECT_DOUBLE_EQ(m.padding().left(), c.inset);
        EXPECT_DOUBLE_EQ(m.padding().bottom(), c.verticalInset);
        EXPECT_DOUBLE_EQ(m.radius(), c.radius);
        EXPECT_DOUBLE_EQ(m.cardTextScale(), c.textScale);
        EXPECT_DOUBLE_EQ(m.heightOf(1), c.oneUnit);
        EXPECT_DOUBLE_EQ(m.heightOf(2), c.twoUnits);
        // Spans below one give 0, where units plus the spacing between them would come to -12 for
        // a span of 0.
        EXPECT_DOUBLE_EQ(m.heightOf(0), 0);
        EXPECT_DOUBLE_EQ(m.heightOf(-1), 0);
    }
}

TEST(DashboardMetrics, TextScaleGrowsTheUnitAndShrinksOnlyTheInsets)
{
    // At 1.4 the unit grows by ap (x1.2) while the insets and spacing, by
    // mAp, stay; at 0.8 everything shrinks by 0.9. Progress follows the
    // width alone.
    const DashboardMetrics large = DashboardMetrics::forWidth(860, 1.4);
    EXPECT_DOUBLE_EQ(large.unitHeight, 120);
    EXPECT_DOUBLE_EQ(large.progress(), 0.5);
    EXPECT_DOUBLE_EQ(large.inset(), 19);
    EXPECT_DOUBLE_EQ(large.spacing(), 12);
    // The radius follows progress and not the scaled unit: a quarter of 120 would be 30.
    EXPECT_DOUBLE_EQ(large.radius(), 25);
    const DashboardMetrics small = DashboardMetrics::forWidth(600, 0.8);
    EXPECT_DOUBLE_EQ(small.unitHeight, 72);
    EXPECT_DOUBLE_EQ(small.inset(), 16 * 0.9);
    EXPECT_DOUBLE_EQ(small.spacing(), 12 * 0.9);
    EXPECT_DOUBLE_EQ(small.heightOf(2), 2 * 72 + 12 * 0.9);
}

TEST(DashboardMetrics, InnerRadiusIsCappedAtAThirdAndNeverNegative)
{
    const DashboardMetrics m = DashboardMetrics::forWidth(600, 1);
    // The inner radius is the outer 20 less the distance, at most a third of the size: 20 - 8 = 12
    // is below 60 / 3, a size of 15 caps it at 5, and 20 - 24 is raised to 0.
    EXPECT_DOUBLE_EQ(m.innerRadiusOf(60, 8), 12);
    EXPECT_DOUBLE_EQ(m.innerRadiusOf(15, 8), 5);
    EXPECT_DOUBLE_EQ(m.innerRadiusOf(60, 24), 0);
}

TEST(DashboardMetrics, BandsOnBothSidesOfEachBoundary)
{
    // Both bounds, 480 and 840, belong to the medium band. NaN compares false with either bound
    // and has to land in the wide band.
    const std::pair<double, DashboardGridBand> cases[] = {
        {0, DashboardGridBand::compact},
        {479.9, DashboardGridBand::compact},
        {480, DashboardGridBand::medium},
        {840, DashboardGridBand::medium},
        {840.5, DashboardGridBand::wide},
        {std::numeric_limits<double>::quiet_NaN(), DashboardGridBand::wide},
    };
    for (const auto &[width, band] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(dashboardGridBandOf(width), band);
    }
    EXPECT_EQ(columnsOf(DashboardGridBand::compact), 8);
    EXPECT_EQ(columnsOf(DashboardGridBand::medium), 12);
    EXPECT_EQ(columnsOf(DashboardGridBand::wide), 16);
}

TEST(DashboardMetrics, CardsReadTheBoxAboveThemOrTheSmallestUnit)
{
    ScreenScene scene("dashboard", {.textScale = 1.2});
    auto *page = scene.mount(new QWidget(&scene.window()), QSize(400, 300));
    auto *loose = new QWidget(page);
    // Without metrics above: ap(80) at the look's scale, no extra text scale.
    const DashboardMetrics none = DashboardMetrics::of(loose);
    EXPECT_DOUBLE_EQ(none.unitHeight, 88);
    EXPECT_DOUBLE_EQ(none.progress(), 0);
    EXPECT_DOUBLE_EQ(none.cardTextScale(), 1);

    // Width 1120 gives 120, which the text scale of 1.2 raises by 1.1 to 132. Reading it back has
    // to take that factor out again, or the card text scale would not be 1.15.
    auto *box = new DashboardMetricsBox(dashboardUnitHeight(1120, 1.2), page);
    auto *card = new QWidget;
    box->setChild(card);
    EXPECT_DOUBLE_EQ(DashboardMetrics::of(card).unitHeight, 132);
    EXPECT_DOUBLE_EQ(DashboardMetrics::of(card).cardTextScale(), 1.15);
    // The text theme below the box is scaled by the card text scale; the
    // application's text scale is handed on as it is.
    const ui::LookPtr inner = ui::LookScope::of(card);
    EXPECT_DOUBLE_EQ(*inner->textTheme().bodyMedium.fontSize, *scene.look().textTheme().bodyMedium.fontSize * 1.15);
    EXPECT_DOUBLE_EQ(inner->textScale(), 1.2);
    // At the smallest unit the outer look itself is handed down.
    box->setUnitHeight(88);
    // Compares addresses, not values: at a card text scale of 1 no second look is made.
    EXPECT_EQ(ui::LookScope::of(card).get(), &scene.look());
}

} // namespace dashboardmetricstest
