/*
 * Receives the core's events and passes them on to the application's cells, actions and notices.
 * Logs, requests and DNS queries gather in one pending buffer that a timer empties; the other
 * events are acted on as they come. The mounted flag ties it together: setUp raises it before
 * registering, the event handlers return early without it, and dispose lowers it before taking the
 * listeners down. Work that waits on a timer or on the core's answer checks the flag again, or
 * holds only the actions it needs.
 */
#include "app/manager/core_container_state.h"

#include "app/foundation/text/message_lookup.h"
#include "app/common/tasks/timing.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/manager/core_manager_actions.h"
#include "app/models/core_results.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/route_tracker.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <chrono>
#include <utility>

namespace core_container_detail {

using namespace std::chrono_literals;

// Notices of one kind at most once in this period.
constexpr auto noticePeriod = 3s;
// Groups are read again this long after the last delay result or loaded
// provider.
constexpr auto groupsRefreshDelay = 5s;

// An error notice now, unless one of its kind was shown in the period.
void showThrottled(FunctionTag tag, const QString &text)
{
    auto show = cells::guarded(QStringLiteral("core notice"),
                               [text] { dialogs().showNotifier(text, MessageLevel::error); });
    // The tag separates the kinds: after a core error at 0 s, another at 2 s is not shown, while a
    // dialer-loop notice at 2 s still is.
    throttler().call(tag, std::move(show), noticePeriod, true);
}

} // namespace core_container_detail

using namespace core_container_detail;

// The constructor is private, so every state starts out owned by a shared pointer, which
// shared_from_this in setUp and the handlers relies on.
std::shared_ptr<CoreContainerState> CoreContainerState::create(cells::ProviderContainer &container,
                                                               std::shared_ptr<CoreManagerActions> actions,
                                                               Foreground foreground)
{
    return std::shared_ptr<CoreContainerState>(
        new CoreContainerState(container, std::move(actions), std::move(foreground)));
}

CoreContainerState::CoreContainerState(cells::ProviderContainer &container,
                                       std::shared_ptr<CoreManagerActions> actions, Foreground foreground)
    : _container(container)
    , _actions(std::move(actions))
    , _foreground(std::move(foreground))
{
}

CoreContainerState::~CoreContainerState()
{
    dispose();
}

void CoreContainerState::setUp(CoreEventManager &events)
{
    // dispose leaves the events pointer set, so a state that has been disposed cannot be set up
    // again.
    if (_mounted || _events)
        return;
    // Raised before the registration, since a handler drops its event while the flag is false.
    _mounted = true;
    _events = &events;
    events.addListener(shared_from_this());
    _actions->holdUpdatingAction();
    followSettings();
    _actions->startCoreSync();
}

void CoreContainerState::dispose()
{
    if (!_mounted)
        return;
    // Lowered first so that nothing new is buffered. The flush below is therefore wrapped in
    // guarded and not in whileMounted, which would now skip it.
    _mounted = false;
    // The events that came while mounted are kept, not lost with the tick.
    cells::guarded(QStringLiteral("core feeds"), [this] { flushFeeds(); })();
    // Dependants first: the settings sync, the cell listeners, then the
    // registration.
    _actions->stopCoreSync();
    _subscriptions.clear();
    if (_events) {
        // The manager holds a shared pointer; dropping it may destroy this.
        const auto keep = weak_from_this().lock();
        _events->removeListener(keep);
    }
}

std::function<void()> CoreContainerState::whileMounted(QString what, std::function<void()> fn)
{
    // Holds the state weakly, so waiting work does not prolong its life, and locks it for the
    // length of the call. That lock is what lets the callbacks passed in capture a plain this.
    return cells::guarded(std::move(what), [weak = weak_from_this(), fn = std::move(fn)] {
        const auto self = weak.lock();
        if (self && self->_mounted)
            fn();
    });
}

void CoreContainerState::awaitFeedTick()
{
    // A running timer is left alone and not restarted, so a steady stream cannot put the flush
    // off. Events at 0, 40 and 90 ms go out together at about 100 ms; one at 120 ms starts the
    // next tick.
    if (_feedTimer)
        return;
    _feedTimer = appTimerSource().start(feedTick, whileMounted(QStringLiteral("core feeds"), [this] { flushFeeds(); }));
}

void CoreContainerState::flushFeeds()
{
    // Cleared so that the next event can start a tick; awaitFeedTick does nothing while a timer is
    // set.
    _feedTimer.reset();
    // The buffer is emptied before any cell changes, so an event that arrives while watchers react
    // joins a new batch.
    PendingFeeds pending = std::exchange(_pending, {});
    // Sizes are taken now because the lists are moved away before the counts are updated.
    const auto requests = qint64(pending.requests.size());
    const auto queries = qint64(pending.queries.size());
    if (pending.logs.isEmpty() && requests == 0 && queries == 0)
        return;
    _container.batch([&] {
        if (!pending.logs.isEmpty())
            _container.notifier(logsProvider).addAll(std::move(pending.logs));
        if (requests > 0) {
            _container.notifier(requestsProvider).addRequests(std::move(pending.requests));
            // The count grows by the batch size, independently of how the list cell stores its
            // entries: 40 and a batch of 3 give 43.
            _container.notifier(requestCountProvider).update([requests](qint64 n) { return n + requests; });
        }
        if (queries > 0) {
            _container.notifier(dnsQueriesProvider).addQueries(std::move(pending.queries));
            _container.notifier(dnsQueryCountProvider).update([queries](qint64 n) { return n + queries; });
        }
    });
}

void CoreContainerState::followSettings()
{
    cells::ProviderContainer &c = _container;
    // Events buffered before a profile switch land before its setup empties
    // the feeds (after the next frame), as they would have unbuffered.
    _subscriptions.push_back(c.listen(currentProfileIdProvider, [this](const std::optional<qint64> &) {
        whileMounted(QStringLiteral("core feeds"), [this] { flushFeeds(); })();
    }));
    // The new value is ignored because syncLogStream reads the setting itself, together with the
    // core's status.
    _subscriptions.push_back(c.listen(appSettingProvider.select(&AppSettingProps::openLogs),
                                      [this](bool) { syncLogStream(); }));
    // The immediate call has no previous status, so a core that is already connected at set-up
    // gets its log stream too.
    _subscriptions.push_back(c.listen(
        coreStatusProvider,
        [this](const std::optional<CoreStatus> &previous, CoreStatus next) {
            if (next == CoreStatus::connected && previous != CoreStatus::connected)
                syncLogStream();
        },
        {.fireImmediately = true}));
}

void CoreContainerState::syncLogStream()
{
    // A setting changed while the core is not connected is not sent; the next change to connected
    // applies it.
    if (_container.read(coreStatusProvider) != CoreStatus::connected)
        return;
    CoreController *core = _container.read(coreHandlerProvider);
    if (_container.read(appSettingProvider.select(&AppSettingProps::openLogs)))
        core->startLog();
    else
        core->stopLog();
}

QCoro::Task<> CoreContainerState::onLog(const Log &log)
{
    if (!_mounted)
        co_return;
    // Each entry is a copy of its own, since the event's reference need not last until the tick.
    _pending.logs.append(std::make_shared<const Log>(log));
    awaitFeedTick();
    if (log.logLevel != LogLevel::error)
        co_return;
    // The core's own text, shown as plain text.
    showThrottled(FunctionTag::coreErrorNotifier, log.payload);
}

QCoro::Task<> CoreContainerState::onDelay(const Delay &delay)
{
    if (!_mounted)
        co_return;
    _actions->setDelay(delay);
    // The callback shares ownership of the actions and does not touch this object, so it needs no
    // mounted check.
    auto refresh = cells::guarded(QStringLiteral("delay refresh"),
                                  [actions = _actions] { actions->updateGroupsDebounce(); });
    // Each result restarts the wait: results at 0, 2 and 4 s lead to one refresh at about 9 s.
    debouncer().call(FunctionTag::updateDelay, std::move(refresh), groupsRefreshDelay);
}

QCoro::Task<> CoreContainerState::onRequest(const TrackerInfo &connection)
{
    if (!_mounted)
        co_return;
    _pending.requests.append(std::make_shared<const TrackerInfo>(connection));
    awaitFeedTick();
}

QCoro::Task<> CoreContainerState::onDns(const DnsQuery &query)
{
    if (!_mounted)
        co_return;
    _pending.queries.append(std::make_shared<const DnsQuery>(query));
    awaitFeedTick();
}

QCoro::Task<> CoreContainerState::onLoaded(const QString &providerName)
{
    if (!_mounted)
        co_return;
    // The answer may come after the manager has gone.
    const auto self = shared_from_this();
    CoreController *core = _container.read(coreHandlerProvider);
    // Copied before the wait, because the caller's string may be gone when the core answers.
    const QString name = providerName;
    const std::optional<ExternalProvider> provider = co_await core->getExternalProvider(name);
    // Checked again, as dispose may have run during the wait; the answer is then dropped.
    if (!_mounted)
        co_return;
    _container.notifier(providersProvider).setProvider(provider);
    auto refresh = whileMounted(QStringLiteral("loaded provider refresh"), [actions = _actions] {
        actions->updateGroupsDebounce();
    });
    debouncer().call(FunctionTag::loadedProvider, std::move(refresh), groupsRefreshDelay);
}

QCoro::Task<> CoreContainerState::onCrash(const QString &message)
{
    // The status becomes disconnected below, so a second crash event for the same connection stops
    // here and shows no second notice.
    if (!_mounted || _container.read(coreStatusProvider) != CoreStatus::connected)
        co_return;
    _container.notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
    // In the background, or without a foreground function, only the status changes.
    if (_foreground && _foreground())
        dialogs().showNotifier(message, MessageLevel::error);
}

QCoro::Task<> CoreContainerState::onGeoUpdate(const QString &type, bool updating, bool skipped,
                                              const std::optional<QString> &error)
{
    if (!_mounted)
        co_return;
    // Keeps this object alive until the action has finished.
    const auto self = shared_from_this();
    co_await _actions->handleCoreUpdate(type, updating, skipped, error);
}

QCoro::Task<> CoreContainerState::onRouteChanged(const RouteSnapshot &snapshot)
{
    if (!_mounted)
        co_return;
    _container.notifier(routeTrackerProvider).applySnapshot(snapshot);
}

QCoro::Task<> CoreContainerState::onDialerLoop(const QString &proxyName)
{
    if (!_mounted)
        co_return;
    showThrottled(FunctionTag::dialerLoopNotifier,
                  lookupMessage(QStringLiteral("dialerProxyLoopStopped"), {proxyName}));
}
