#include "app/manager/tray_manager_state.h"

#include "app/foundation/text/common_print.h"
#include "app/core/tray/app_tray.h"
#include "app/actions/live_cells.h"
#include "app/actions/system_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/state/run_state.h"

#include "platform/cells/cells.h"

#include <exception>
#include <variant>

namespace tray_manager_detail {

QCoro::Task<> logTrayFailure(QCoro::Task<> operation)
{
    try {
        co_await operation;
    } catch (...) {
        commonPrint().log(QStringLiteral("Tray operation failed: ") + compactError(std::current_exception()),
                          LogLevel::error);
    }
}

} // namespace tray_manager_detail

std::shared_ptr<TrayManagerState> TrayManagerState::create(cells::ProviderContainer &container, Tray &tray)
{
    return std::shared_ptr<TrayManagerState>(new TrayManagerState(container, tray));
}

TrayManagerState::TrayManagerState(cells::ProviderContainer &container, Tray &tray)
    : _container(container)
    , _tray(tray)
{
}

TrayManagerState::~TrayManagerState()
{
    dispose();
}

void TrayManagerState::setUp()
{
    if (_mounted || _events)
        return;
    _mounted = true;
    _events = std::make_unique<QObject>();
    QObject::connect(&_tray.events(), &TrayEvents::published, _events.get(), [this](const TrayEvent &event) {
        cells::guarded(QStringLiteral("tray event"), [this, &event] { _handleTrayEvent(event); })();
    });

    cells::ProviderContainer &c = _container;
    _subscriptions.push_back(
        c.listen(trayStateProvider, [this](const std::optional<TrayState> &previous, const TrayState &next) {
            if (!previous || !(*previous == next))
                _requestUpdate();
        }));
    _subscriptions.push_back(c.listen(
        loadedLocaleProvider,
        [this](const std::optional<std::optional<QLocale>> &previous, const std::optional<QLocale> &next) {
            // The first locale arrives during start-up, which builds the tray
            // once anyway.
            if (previous && previous->has_value() && *previous != next)
                _requestUpdate();
        }));
    _subscriptions.push_back(
        c.listen(trayDelaysProvider, [this](const std::optional<TrayDelays> &previous, const TrayDelays &next) {
            // Map equality ignores the order and compares the nested maps
            // entry by entry, so fresh results that leave every shown delay
            // as it was rebuild nothing.
            if (!previous || !(*previous == next))
                _requestUpdate();
        }));
    // The title's speed comes from the live traffic, watched in the
    // background while the title shows it.
    _subscriptions.push_back(c.effect(
        [](cells::Ref &ref) {
            if (ref.watch(trayShowsSpeedProvider))
                keepPolling(ref, trafficPollProvider, PollWatch::inBackground);
        },
        QStringLiteral("tray speed")));
    _subscriptions.push_back(c.listen(
        trayTitleStateProvider, [this](const std::optional<TrayTitleState> &previous, const TrayTitleState &next) {
            if (!previous || !(*previous == next))
                _updateTitle(next.showTrayTitle, next.traffic);
        }));
}

void TrayManagerState::dispose()
{
    if (!_mounted)
        return;
    _mounted = false;
    _subscriptions.clear();
    _events.reset();
}

void TrayManagerState::_requestUpdate()
{
    if (_running) {
        _pending = true;
        return;
    }
    _running = true;
    _reportFailure(_drainUpdates());
}

QCoro::Task<> TrayManagerState::_drainUpdates()
{
    // The state may go while a rebuild is awaited; then nothing of it is
    // touched any more.
    const std::weak_ptr<TrayManagerState> weak = weak_from_this();
    std::exception_ptr failure;
    try {
        do {
            _pending = false;
            const std::shared_ptr<SystemAction> action = _container.read(systemActionProvider);
            co_await action->updateTray();
            if (weak.expired())
                co_return;
        } while (_pending && _mounted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!weak.expired()) {
        // Never left running: a failed rebuild frees the loop as well, and a
        // change that came in meanwhile still gets its rebuild.
        _running = false;
        if (_pending && _mounted)
            _requestUpdate();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TrayManagerState::_reportFailure(QCoro::Task<> operation)
{
    [[maybe_unused]] auto watcher = tray_manager_detail::logTrayFailure(std::move(operation));
}

void TrayManagerState::_handleTrayEvent(const TrayEvent &event)
{
    // A chosen menu entry has run its own command inside the tray already.
    if (std::holds_alternative<TrayMenuRequested>(event))
        _reportFailure(_tray.openMenu());
}

void TrayManagerState::_updateTitle(bool showTrayTitle, const Traffic &traffic)
{
    const std::shared_ptr<const SystemObjects> objects = _container.read(systemObjectsProvider);
    if (objects && objects->tray)
        _reportFailure(objects->tray->updateTitle(showTrayTitle, traffic));
}
