/*
 * Checks the dashboard's registry functions on plain values, with null widgets in the grid items:
 * the full list fixes order, spans and keys, and a stored list is split into what is shown and
 * what can still be added.
 */
#include "app/views/dashboard/dashboard_registry.h"

#include <gtest/gtest.h>

namespace dashboardregistrytest {

using W = DashboardWidget;

TEST(DashboardRegistry, SixteenKindsInOrderWithTheirSpansAndKeys)
{
    const QList<W> &all = allDashboardWidgets();
    ASSERT_EQ(all.size(), 16);
    EXPECT_EQ(all.first(), W::networkSpeed);
    EXPECT_EQ(all.at(5), W::vpnButton);
    EXPECT_EQ(all.last(), W::profiles);
    for (W kind : all) {
        SCOPED_TRACE(dashboardKeyOf(kind).toStdString());
        const bool wide = kind == W::networkSpeed || kind == W::serviceStatus;
        EXPECT_EQ(dashboardSpanOf(kind), wide ? 8 : 4);
        // The span passed here is 4 even for the two kinds that span 8, so the kind has to come
        // from the key alone.
        EXPECT_EQ(dashboardWidgetOf(GridItem{nullptr, dashboardKeyOf(kind), 4}), kind);
        EXPECT_EQ(isOfferedHere(kind), kind != W::vpnButton);
    }
    EXPECT_EQ(dashboardKeyOf(W::tunButton), "tunButton");
    EXPECT_EQ(dashboardWidgetOf(GridItem{nullptr, "nothing", 4}), std::nullopt);
}

TEST(DashboardRegistry, AKindNotOfferedHereIsNeitherShownNorOfferedAndLeavesOnTheNextSave)
{
    const QList<W> stored{W::vpnButton, W::networkSpeed, W::tunButton, W::networkSpeed};
    EXPECT_EQ(shownDashboardWidgets(stored), (QList<W>{W::networkSpeed, W::tunButton}));
    const QList<W> addable = addableDashboardWidgets(stored);
    EXPECT_FALSE(addable.contains(W::vpnButton));
    // Of the 16 kinds, vpnButton is not offered and two are already shown: 16 - 1 - 2 = 13. The
    // repeated networkSpeed counts once.
    EXPECT_EQ(addable.size(), 13);
    EXPECT_EQ(addable.first(), W::outboundMode);
    // What is saved is what the grid holds.
    std::vector<GridItem> items;
    for (W kind : shownDashboardWidgets(stored))
        items.push_back(GridItem{nullptr, dashboardKeyOf(kind), dashboardSpanOf(kind)});
    EXPECT_EQ(dashboardWidgetsOf(items), (QList<W>{W::networkSpeed, W::tunButton}));
}

TEST(DashboardRegistry, EveryOfferedKindShownLeavesNothingToAdd)
{
    QList<W> stored;
    // Prepending stores the kinds in reverse and includes vpnButton, hence 15 shown out of 16
    // stored.
    for (W kind : allDashboardWidgets())
        stored.prepend(kind);
    EXPECT_TRUE(addableDashboardWidgets(stored).isEmpty());
    EXPECT_EQ(shownDashboardWidgets(stored).size(), 15);
    EXPECT_EQ(addableDashboardWidgets({}).size(), 15);
}

} // namespace dashboardregistrytest
