#include "app/views/dashboard/dashboard_registry.h"

#include "app/l10n/l10n.h"
#include "app/models/record_kit/enum_table.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/views/dashboard/network_detection.h"
#include "app/pages/navigation/page_glyphs.h"
#include "app/views/dashboard/quick_switches.h"
#include "app/views/dashboard/service_status_card.h"
#include "app/views/dashboard/traffic_cards.h"

#include <QSet>

#include <map>

namespace dashboardregistry {

// A card whose screen belongs to a later piece: its frame and title, so
// that an edit never drops it from the stored list.
class PlainCard final : public DashboardCardScreen
{
public:
    PlainCard(const QString &title, int units, QWidget *parent)
        : DashboardCardScreen({title, pageglyphs::dashboard()}, units, parent)
    {
        frame()->setOnPressed([] {});
    }
};

[[nodiscard]] std::map<DashboardWidget, DashboardCardFactory> &factories()
{
    static std::map<DashboardWidget, DashboardCardFactory> table;
    return table;
}

} // namespace dashboardregistry

void setDashboardCardFactory(DashboardWidget kind, DashboardCardFactory factory)
{
    if (factory)
        dashboardregistry::factories()[kind] = std::move(factory);
    else
        dashboardregistry::factories().erase(kind);
}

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
    using dashboardregistry::PlainCard;
    if (const auto it = dashboardregistry::factories().find(kind); it != dashboardregistry::factories().end())
        return it->second(parent);
    const AppLocalizations &texts = currentAppLocalizations();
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
        return new PlainCard(texts.outboundMode(), 2, parent);
    case DashboardWidget::networkDetection:
        return new NetworkDetection(parent);
    case DashboardWidget::memoryInfo:
        return new PlainCard(texts.memoryInfo(), 1, parent);
    case DashboardWidget::serviceStatus:
        return new ServiceStatusCard(parent);
    case DashboardWidget::proxyGroups:
        return new PlainCard(texts.proxyGroup(), 2, parent);
    case DashboardWidget::profiles:
        return new PlainCard(texts.profiles(), 2, parent);
    case DashboardWidget::vpnButton:
        break;
    }
    // Offered on another platform only: a card with its title, never shown
    // here.
    return new PlainCard(QStringLiteral("VPN"), 1, parent);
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
