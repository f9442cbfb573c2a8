/*
 * Registers a factory for each of four dashboard kinds. Each call of a factory builds a new card
 * under the parent it is given, so Qt's parent ownership applies, and the lambdas capture nothing
 * that could go stale.
 */
#include "app/views/dashboard/setup/setup_cards.h"

#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/setup/memory_info.h"
#include "app/views/dashboard/setup/outbound_mode.h"
#include "app/views/dashboard/setup/profiles_card.h"
#include "app/views/dashboard/setup/proxy_groups_card.h"

void installSetupCards()
{
    setDashboardCardFactory(DashboardWidget::outboundMode, [](QWidget *parent) { return new OutboundMode(parent); });
    setDashboardCardFactory(DashboardWidget::proxyGroups, [](QWidget *parent) { return new ProxyGroupsCard(parent); });
    setDashboardCardFactory(DashboardWidget::profiles, [](QWidget *parent) { return new ProfilesCard(parent); });
    setDashboardCardFactory(DashboardWidget::memoryInfo, [](QWidget *parent) { return new MemoryInfo(parent); });
}
