#include "app/manager/proxy_manager.h"

#include "app/foundation/text/common_print.h"
#include "app/manager/manager_layer.h"
#include "app/actions/system_proxy_switch.h"
#include "app/providers/state/run_state.h"
#include "packages/proxy/proxy.h"

#include "platform/cells/cells.h"


std::shared_ptr<ProxyManagerState> ProxyManagerState::create(cells::ProviderContainer &container, SystemProxy *setter,
                                                             std::shared_ptr<SystemProxyMarker> marker)
{
    return std::shared_ptr<ProxyManagerState>(new ProxyManagerState(container, setter, std::move(marker)));
}

ProxyManagerState::ProxyManagerState(cells::ProviderContainer &container, SystemProxy *setter,
                                     std::shared_ptr<SystemProxyMarker> marker)
    : _container(container)
    , _setter(setter)
    , _marker(std::move(marker))
{
}

ProxyManagerState::~ProxyManagerState()
{
    dispose();
}

void ProxyManagerState::setUp()
{
    if (_subscription)
        return;
    _subscription = std::make_unique<cells::Subscription>(_container.listen(
        proxyStateProvider,
        [this](const std::optional<ProxyState> &previous, const ProxyState &next) {
            if (!previous || !(*previous == next))
                _scheduleUpdateProxy(next);
        },
        {.fireImmediately = true}));
}

void ProxyManagerState::dispose()
{
    _subscription.reset();
}

void ProxyManagerState::_scheduleUpdateProxy(ProxyState state)
{
    cells::spawn(_runInTurn(shared_from_this(), std::move(state), _chain.take()), QStringLiteral("system proxy"));
}

QCoro::Task<> ProxyManagerState::_runInTurn(std::shared_ptr<ProxyManagerState> self, ProxyState state,
                                            std::unique_ptr<SerialQueue::Turn> turn)
{
    co_await turn->ready();
    try {
        co_await self->_updateProxy(std::move(state));
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("update system proxy failed: ") + compactError(e), LogLevel::warning);
    }
}

QCoro::Task<> ProxyManagerState::_updateProxy(ProxyState state)
{
    if (!_setter || !_marker)
        co_return;
    bool ok = false;
    if (state.isStart && state.systemProxy)
        ok = co_await startOwnedSystemProxy(*_setter, *_marker, int(state.port), state.bassDomain);
    else
        ok = co_await stopOwnedSystemProxy(*_setter, *_marker);
    if (!ok)
        commonPrint().log(QStringLiteral("update system proxy failed"), LogLevel::warning);
}

ProxyManager::ProxyManager(cells::ProviderContainer &container, SystemProxy *setter,
                           std::shared_ptr<SystemProxyMarker> marker, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _state(ProxyManagerState::create(container, setter, std::move(marker)))
{
    showChildOnly(this, child);
    _state->setUp();
}

ProxyManager::~ProxyManager()
{
    _state->dispose();
}
