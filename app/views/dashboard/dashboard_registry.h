#pragma once

// Which card is which: the span of every card kind on the grid, its key,
// the card built for it, and the rules that turn the stored card list into
// the grid's items, the addable cards and the list to store again. A kind
// this platform does not offer is never shown and never offered, so the
// first committed edit drops it from the stored list.
//
//   DashboardCardBinding binding = dashboardCardOf(kind, page, grid);
//   grid->setItems({GridItem{binding.card, dashboardKeyOf(kind), dashboardSpanOf(kind)}});
//   store(dashboardWidgetsOf(grid->items()));

#include "app/enum/settings_enums.h"
#include "app/widgets/grid/grid.h"

#include "platform/cells/ref.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Every kind, in declaration order.
[[nodiscard]] const QList<DashboardWidget> &allDashboardWidgets();
// 8 for the speed and service-status cards, 4 for the others.
[[nodiscard]] int dashboardSpanOf(DashboardWidget kind);
// The grid key of a kind: its name ("networkSpeed").
[[nodiscard]] QString dashboardKeyOf(DashboardWidget kind);
// The kind of a grid item; none for a key that names no kind.
[[nodiscard]] std::optional<DashboardWidget> dashboardWidgetOf(const GridItem &item);

// The stored kinds offered here, in stored order, without repeats.
[[nodiscard]] QList<DashboardWidget> shownDashboardWidgets(const QList<DashboardWidget> &stored);
// The offered kinds not shown, in declaration order.
[[nodiscard]] QList<DashboardWidget> addableDashboardWidgets(const QList<DashboardWidget> &stored);
// The kinds of the grid's items in display order: the list to store.
[[nodiscard]] QList<DashboardWidget> dashboardWidgetsOf(const std::vector<GridItem> &items);

class Screen;

// A card on the dashboard and how it stays current: the card is plain (its
// content in, its intents out, wired to the page's actions when it is made);
// `update` hands it the content its adapter reads, run by the page's keyed
// part of the card's kind.
struct DashboardCardBinding
{
    QWidget *card = nullptr;
    std::function<void(cells::Ref &ref)> update;
};
// The card of `kind` for `page` (its intents call the page's actions).
[[nodiscard]] DashboardCardBinding dashboardCardOf(DashboardWidget kind, Screen &page, QWidget *parent = nullptr);
