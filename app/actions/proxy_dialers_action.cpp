/*
 * Writes a proxy's dialer choice to the notifier of that profile's dialer map, under the proxy's
 * id.
 */
#include "app/actions/proxy_dialers_action.h"

#include "app/providers/proxy_dialers.h"

#include <optional>

const cells::Provider<std::shared_ptr<ProxyDialersAction>> proxyDialersActionProvider{
    "proxyDialersActionProvider",
    [](cells::Ref &ref) { return std::make_shared<ProxyDialersAction>(ref.container()); }, cells::Lifetime::keepAlive};

void ProxyDialersAction::setDialer(qint64 profileId, qint64 proxyId, const QString &target)
{
    // An empty target becomes nullopt, so the map is never handed an empty dialer name.
    const std::optional<QString> dialer = target.isEmpty() ? std::nullopt : std::optional<QString>(target);
    _container.notifier(proxyDialersProvider(profileId)).set(proxyId, dialer);
}
