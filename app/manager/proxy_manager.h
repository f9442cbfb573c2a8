#pragma once

// The manager layer that sets or clears the system proxy whenever the proxy
// state changes (the first state at once): while the core runs, is not
// suspended and the system-proxy setting is on, the system's proxies point
// at the mixed port with the bypass list; otherwise they are cleared, but
// only while this app owns them (the marker of system_proxy_switch.h), so a
// proxy the user set up without this app stays. Changes are applied one
// after another, in order; a failing one is logged and the next still runs.
// It shows its one child unchanged.

#include "app/models/proxies_view_state.h"

#include "app/common/tasks/serial_queue.h"

#include <QFuture>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class SystemProxy;
class SystemProxyMarker;

class ProxyManagerState final : public std::enable_shared_from_this<ProxyManagerState>
{
public:
    // `container` and `setter` must outlive the state; without a setter
    // nothing is called.
    [[nodiscard]] static std::shared_ptr<ProxyManagerState> create(cells::ProviderContainer &container,
                                                                   SystemProxy *setter,
                                                                   std::shared_ptr<SystemProxyMarker> marker);
    ~ProxyManagerState();
    ProxyManagerState(const ProxyManagerState &) = delete;
    ProxyManagerState &operator=(const ProxyManagerState &) = delete;

    // Follows `proxyStateProvider`; once.
    void setUp();
    // Ends the listener; the queued changes still run.
    void dispose();

    // Finishes when every change queued so far has been applied.
    [[nodiscard]] QFuture<void> idle() const { return _chain.tail(); }

private:
    ProxyManagerState(cells::ProviderContainer &container, SystemProxy *setter,
                      std::shared_ptr<SystemProxyMarker> marker);

    void _scheduleUpdateProxy(ProxyState state);
    [[nodiscard]] static QCoro::Task<> _runInTurn(std::shared_ptr<ProxyManagerState> self, ProxyState state,
                                                  std::unique_ptr<SerialQueue::Turn> turn);
    [[nodiscard]] QCoro::Task<> _updateProxy(ProxyState state);

    cells::ProviderContainer &_container;
    SystemProxy *_setter;
    std::shared_ptr<SystemProxyMarker> _marker;
    SerialQueue _chain;
    std::unique_ptr<cells::Subscription> _subscription;
};

class ProxyManager : public QWidget
{
public:
    ProxyManager(cells::ProviderContainer &container, SystemProxy *setter, std::shared_ptr<SystemProxyMarker> marker,
                 QWidget *child, QWidget *parent = nullptr);
    ~ProxyManager() override;

    [[nodiscard]] const std::shared_ptr<ProxyManagerState> &state() const { return _state; }

private:
    std::shared_ptr<ProxyManagerState> _state;
};
