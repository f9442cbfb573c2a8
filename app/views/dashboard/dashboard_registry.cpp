/*
 * Turns the stored list of card kinds into what the dashboard shows, and turns the grid back into
 * a list to store. Stored kinds are filtered into the shown list, and the addable list is worked
 * out from that same result. For each kind the page and the add sheet take a card, a key and a
 * span, and build a grid item from them. After an edit, the items' keys are read back into kinds.
 * No state is kept here apart from one constant list of kinds.
 */
#include "app/views/dashboard/dashboard_registry.h"

#include "app/l10n/l10n.h"
#include "app/foundation/records/enum_table.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/views/dashboard/network_detection.h"
#include "app/icons/page_glyphs.h"
#include "app/views/dashboard/quick_switches.h"
#include "app/views/dashboard/service_status_card.h"
#include "app/views/dashboard/setup/memory_info.h"
#include "app/views/dashboard/setup/outbound_mode.h"
#include "app/views/dashboard/setup/profiles_card.h"
#include "app/views/dashboard/setup/proxy_groups_card.h"
#include "app/views/dashboard/traffic_cards.h"

#include "app/shell/screen.h"

#include <QPointer>
#include <QSet>

#include <map>

namespace dashboardregistry {

// A kind offered on another platform only: its frame and title, never shown
// here.
class PlainCard final : public DashboardCard
{
public:
    // The title is captured by value because the base class gets a function, which may run after
    // the constructor's argument is gone.
    PlainCard(const QString &title, int units, QWidget *parent)
        : DashboardCard([title] { return title; }, pageglyphs::dashboard(), units, parent)
    {
        frame()->setOnPressed([] {});
    }
};

} // namespace dashboardregistry

const QList<DashboardWidget> &allDashboardWidgets()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers.
    static const QList<DashboardWidget> all = [] {
        QList<DashboardWidget> kinds;
        for (DashboardWidget kind : enumValues<DashboardWidget>())
            kinds.append(kind);
        return kinds;
    }();
    return all;
}

int dashboardSpanOf(DashboardWidget kind)
{
    switch (kind) {
    case DashboardWidget::networkSpeed:
    case DashboardWidget::serviceStatus:
        return 8;
    // A kind without a case of its own silently gets the narrow span. On the add sheet's 8
    // columns, two such cards fill a row.
    default:
        break;
    }
    return 4;
}

QString dashboardKeyOf(DashboardWidget kind)
{
    // The name doubles as the grid key and is parsed back by dashboardWidgetOf, so both must use
    // the same enum table.
    return enumName(kind);
}

std::optional<DashboardWidget> dashboardWidgetOf(const GridItem &item)
{
    return enumFromName<DashboardWidget>(item.key);
}

QList<DashboardWidget> shownDashboardWidgets(const QList<DashboardWidget> &stored)
{
    QList<DashboardWidget> shown;
    // The first occurrence fixes the position: with both kinds offered, runTime, networkSpeed,
    // runTime gives runTime, networkSpeed.
    for (DashboardWidget kind : stored) {
        if (isOfferedHere(kind) && !shown.contains(kind))
            shown.append(kind);
    }
    return shown;
}

QList<DashboardWidget> addableDashboardWidgets(const QList<DashboardWidget> &stored)
{
    // Starting from the filtered list keeps the two results disjoint; an empty stored list makes
    // every offered kind addable.
    const QList<DashboardWidget> shown = shownDashboardWidgets(stored);
    const QSet<DashboardWidget> onGrid(shown.begin(), shown.end());
    QList<DashboardWidget> addable;
    for (DashboardWidget kind : allDashboardWidgets()) {
        if (isOfferedHere(kind) && !onGrid.contains(kind))
            addable.append(kind);
    }
    return addable;
}

QList<DashboardWidget> dashboardWidgetsOf(const std::vector<GridItem> &items)
{
    QList<DashboardWidget> kinds;
    for (const GridItem &item : items) {
        // Unknown keys are skipped and a repeated kind keeps its first place, so the result holds
        // each kind at most once.
        if (const auto kind = dashboardWidgetOf(item); kind && !kinds.contains(*kind))
            kinds.append(*kind);
    }
    return kinds;
}

// Each call builds a new card, which is why DashboardView::apply reuses the binding of a card
// already on the grid.
DashboardCardBinding dashboardCardOf(DashboardWidget kind, Screen &page, QWidget *parent)
{
    DashboardCardBinding binding;
    // There is no default, so a new kind needs a case here: the card pointer starts null and is
    // dereferenced right after the switch.
    switch (kind) {
    case DashboardWidget::networkSpeed:
        binding = networkSpeedCard(page, parent);
        break;
    case DashboardWidget::trafficUsage:
        binding = trafficUsageCard(page, parent);
        break;
    case DashboardWidget::tunButton:
        binding = tunButtonCard(page, parent);
        break;
    case DashboardWidget::systemProxyButton:
        binding = systemProxyButtonCard(page, parent);
        break;
    case DashboardWidget::intranetIp:
        binding = intranetIpCard(page, parent);
        break;
    case DashboardWidget::dnsQueries:
        binding = dnsQueriesCard(page, parent);
        break;
    case DashboardWidget::requests:
        binding = requestsCard(page, parent);
        break;
    case DashboardWidget::connections:
        binding = connectionsCard(page, parent);
        break;
    case DashboardWidget::runTime:
        binding = runTimeCard(page, parent);
        break;
    case DashboardWidget::networkDetection:
        binding = networkDetectionCard(page, parent);
        break;
    case DashboardWidget::outboundMode:
        binding = outboundModeCard(page, parent);
        break;
    case DashboardWidget::memoryInfo:
        binding = memoryInfoCard(page, parent);
        break;
    case DashboardWidget::serviceStatus:
        binding = serviceStatusCard(page, parent);
        break;
    case DashboardWidget::proxyGroups:
        binding = proxyGroupsCard(page, parent);
        break;
    case DashboardWidget::profiles:
        binding = profilesCard(page, parent);
        break;
    case DashboardWidget::vpnButton:
        // Offered on another platform only: a card with its title, never
        // shown here.
        binding = {new dashboardregistry::PlainCard(QStringLiteral("VPN"), 1, parent), [](cells::Ref &) {}};
        break;
    }
    binding.card->setObjectName(dashboardKeyOf(kind));
    // A card the grid removed is not handed content again.
    binding.update = [card = QPointer<QWidget>(binding.card), update = std::move(binding.update)](cells::Ref &ref) {
        // The guarded pointer turns null when the widget is destroyed, so a binding that outlives
        // its card does nothing when run.
        if (card)
            update(ref);
    };
    return binding;
}
