#include "app/views/dashboard/dashboard_registry.h"

#include "app/l10n/l10n.h"
#include "app/models/record_kit/enum_table.h"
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

#include <QSet>

#include <map>

namespace dashboardregistry {

// A kind offered on another platform only: its frame and title, never shown
// here.
class PlainCard final : public DashboardCardScreen
{
public:
    PlainCard(const QString &title, int units, QWidget *parent)
        : DashboardCardScreen({title, pageglyphs::dashboard()}, units, parent)
    {
        frame()->setOnPressed([] {});
    }
};

} // namespace dashboardregistry

const QList<DashboardWidget> &allDashboardWidgets()
{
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
    default:
        break;
    }
    return 4;
}

QString dashboardKeyOf(DashboardWidget kind)
{
    return enumName(kind);
}

std::optional<DashboardWidget> dashboardWidgetOf(const GridItem &item)
{
    return enumFromName<DashboardWidget>(item.key);
}

QList<DashboardWidget> shownDashboardWidgets(const QList<DashboardWidget> &stored)
{
    QList<DashboardWidget> shown;
    for (DashboardWidget kind : stored) {
        if (isOfferedHere(kind) && !shown.contains(kind))
            shown.append(kind);
    }
    return shown;
}

QList<DashboardWidget> addableDashboardWidgets(const QList<DashboardWidget> &stored)
{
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
        if (const auto kind = dashboardWidgetOf(item); kind && !kinds.contains(*kind))
            kinds.append(*kind);
    }
    return kinds;
}

QWidget *dashboardWidgetCardOf(DashboardWidget kind, QWidget *parent)
{
    switch (kind) {
    case DashboardWidget::networkSpeed:
        return new NetworkSpeed(parent);
    case DashboardWidget::trafficUsage:
        return new TrafficUsage(parent);
    case DashboardWidget::tunButton:
        return new TUNButton(parent);
    case DashboardWidget::systemProxyButton:
        return new SystemProxyButton(parent);
    case DashboardWidget::intranetIp:
        return new IntranetIP(parent);
    case DashboardWidget::dnsQueries:
        return new DnsQueriesCard(parent);
    case DashboardWidget::requests:
        return new RequestsCard(parent);
    case DashboardWidget::connections:
        return new ConnectionsCard(parent);
    case DashboardWidget::runTime:
        return new RunTimeCard(parent);
    case DashboardWidget::outboundMode:
        return new OutboundMode(parent);
    case DashboardWidget::networkDetection:
        return new NetworkDetection(parent);
    case DashboardWidget::memoryInfo:
        return new MemoryInfo(parent);
    case DashboardWidget::serviceStatus:
        return new ServiceStatusCard(parent);
    case DashboardWidget::proxyGroups:
        return new ProxyGroupsCard(parent);
    case DashboardWidget::profiles:
        return new ProfilesCard(parent);
    case DashboardWidget::vpnButton:
        break;
    }
    // Offered on another platform only: a card with its title, never shown
    // here.
    return new dashboardregistry::PlainCard(QStringLiteral("VPN"), 1, parent);
}

GridItem dashboardGridItemOf(DashboardWidget kind, QWidget *parent)
{
    QWidget *card = dashboardWidgetCardOf(kind, parent);
    card->setObjectName(dashboardKeyOf(kind));
    return GridItem{card, dashboardKeyOf(kind), dashboardSpanOf(kind)};
}

std::vector<GridItem> dashboardGridItemsOf(const QList<DashboardWidget> &kinds, QWidget *parent)
{
    std::vector<GridItem> items;
    items.reserve(kinds.size());
    for (DashboardWidget kind : kinds)
        items.push_back(dashboardGridItemOf(kind, parent));
    return items;
}
