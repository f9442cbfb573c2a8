/*
 * Passes the screens' requests on to two kinds of cell and keeps no state of its own: routes go to
 * the probe, a reputation retry to the address's cell.
 */
#include "app/actions/outbound_ip_action.h"

#include "app/providers/ip_quality_cells.h"
#include "app/providers/outbound_ip_cells.h"

#include "platform/cells/cells.h"

const cells::Provider<std::shared_ptr<OutboundIpAction>> outboundIpActionProvider{
    "outboundIpActionProvider", [](cells::Ref &ref) { return std::make_shared<OutboundIpAction>(ref.container()); },
    cells::Lifetime::keepAlive};

void OutboundIpAction::watchRoute(const QString &key)
{
    _container.notifier(outboundIpProbeProvider).watch(key);
}

void OutboundIpAction::unwatchRoute(const QString &key)
{
    _container.notifier(outboundIpProbeProvider).unwatch(key);
}

void OutboundIpAction::retryRoute(const QString &key)
{
    _container.notifier(outboundIpProbeProvider).retry(key);
}

void OutboundIpAction::retryIpQuality(const QString &address)
{
    // The cell is chosen by address, so the answers for other addresses stay as they are.
    _container.invalidate(ipQualityProvider(address));
}
