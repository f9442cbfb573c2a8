/*
 * Tracks which routes the core currently uses, so that a stamp taken earlier can be tested with
 * `isFresh`. Watchers, visibility, initialization and the core's status decide when to subscribe;
 * `subscribeOnce` awaits a snapshot and `applySnapshot` puts it in the state. Each subscribe,
 * unsubscribe or lost connection advances `_generation`, so an answer that arrives after a newer
 * event is dropped. Failed attempts are repeated with growing delays.
 */
#include "app/providers/route_tracker.h"

#include "app/foundation/text/common_print.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/state/run_state.h"

#include "platform/cells/microtask.h"

#include <algorithm>
#include <array>
#include <chrono>

REC_INSTANTIATE(RouteStamp);
REC_INSTANTIATE(RouteState);

namespace route_tracker_detail {

using namespace std::chrono_literals;

constexpr std::array<std::chrono::milliseconds, 5> retryDelays{1s, 2s, 5s, 10s, 30s};

void logFailure(const QString &what, const std::exception_ptr &error)
{
    commonPrint().log(what + compactError(error), coreFailureLogLevel(error));
}

QCoro::Task<> releaseWatch(CoreController *core)
{
    try {
        co_await core->watchRoute(false);
    } catch (...) {
        logFailure(QStringLiteral("watchRoute release failed: "), std::current_exception());
    }
}

} // namespace route_tracker_detail

using namespace route_tracker_detail;

// Without chains, any change of `picksVersion` makes the stamp stale. With chains, each entry from
// the last down to index 1 must still pick the entry before it: for ["n1", "auto", "main"], picks
// of main to "auto" and auto to "n2" fail at index 1. An entry with no known pick does not count
// against the stamp.
bool RouteState::isFresh(const RouteStamp &stamp) const
{
    if (!synced || stamp.coreEpoch != coreEpoch || stamp.hostEpoch != hostEpoch || stamp.proxied != proxied)
        return false;
    if (stamp.chains.isEmpty())
        return stamp.picksVersion == picksVersion;
    for (qsizetype i = stamp.chains.size() - 1; i >= 1; --i) {
        const QString *pick = picks.find(stamp.chains.at(i));
        if (pick && *pick != stamp.chains.at(i - 1))
            return false;
    }
    return true;
}

RouteState RouteTracker::build(cells::Ref &ref)
{
    _alive = ref.context();
    ref.onDispose([this] { cancelRetry(); });
    ref.listen(isStartProvider, [this](bool) { scheduleSyncProxied(); });
    ref.listen(suspendProvider, [this](bool) { scheduleSyncProxied(); });
    ref.listen(initProvider, [this](bool) { subscribe(); });
    // With no watchers, hiding has nothing to release, since the last `detach` already
    // unsubscribed.
    ref.listen(appVisibleProvider, [this](bool visible) {
        if (visible)
            subscribe();
        else if (_watchers > 0)
            unsubscribe();
    });
    ref.listen(coreStatusProvider, [this](CoreStatus status) {
        if (status == CoreStatus::connected)
            subscribe();
        else
            dropSync();
    });
    return RouteState{.proxied = ref.read(isStartProvider) && !ref.read(suspendProvider)};
}

void RouteTracker::attach()
{
    if (++_watchers == 1)
        subscribe();
}

void RouteTracker::detach()
{
    if (_watchers == 0)
        return;
    if (--_watchers == 0)
        unsubscribe();
}

void RouteTracker::applySnapshot(const RouteSnapshot &snapshot)
{
    update([&](const RouteState &state) {
        return state.copyWith([&](RouteState &s) {
            s.coreEpoch = snapshot.coreEpoch;
            s.picksVersion = snapshot.picksVersion;
            s.picks = snapshot.picks;
            // Tests the old state, so only the first snapshot after a lost sync advances the
            // epoch: 3 becomes 4, and later snapshots leave it at 4. Stamps from before the gap
            // therefore stay stale.
            if (!state.synced)
                ++s.hostEpoch;
            s.synced = true;
            s.live = true;
        });
    });
}

void RouteTracker::bumpHostEpoch()
{
    update([](const RouteState &state) { return state.copyWith([](RouteState &s) { ++s.hostEpoch; }); });
}

void RouteTracker::markResumed()
{
    update([](const RouteState &state) { return state.copyWith([](RouteState &s) { ++s.resumes; }); });
}

bool RouteTracker::ready()
{
    cells::Ref r = ref();
    return _watchers > 0 && r.read(appVisibleProvider) && r.read(initProvider)
           && r.read(coreStatusProvider) == CoreStatus::connected;
}

bool RouteTracker::proxiedNow()
{
    cells::Ref r = ref();
    return r.read(isStartProvider) && !r.read(suspendProvider);
}

void RouteTracker::resubscribe()
{
    if (value().live)
        subscribe();
}

void RouteTracker::subscribe()
{
    cells::spawn(subscribeOnce(), QStringLiteral("routeTrackerProvider subscribe"));
}

QCoro::Task<> RouteTracker::subscribeOnce()
{
    _retry.reset();
    if (!mounted() || !ready())
        co_return;
    // Only one request runs at a time. A call made meanwhile leaves a flag, and the running one
    // subscribes again when it finishes.
    if (_subscribing) {
        _resubscribe = true;
        co_return;
    }
    _subscribing = true;
    _resubscribe = false;
    const qint64 generation = ++_generation;
    // Keeps the cell alive across the await, as its members are used afterwards.
    const auto self = retain();
    CoreController *core = ref().read(coreHandlerProvider);
    std::optional<RouteSnapshot> snapshot;
    try {
        snapshot = co_await core->watchRoute(true);
    } catch (...) {
        logFailure(QStringLiteral("watchRoute failed: "), std::current_exception());
    }
    // Cleared before the `subscribe` below, which would otherwise just set the flag again and
    // return.
    _subscribing = false;
    if (!mounted())
        co_return;
    if (generation == _generation) {
        if (snapshot) {
            _attempts = 0;
            applySnapshot(*snapshot);
        } else if (!_resubscribe) {
            retryLater();
        }
    }
    if (_resubscribe)
        subscribe();
}

void RouteTracker::retryLater()
{
    // Attempts 0 to 4 wait 1, 2, 5, 10 and 30 seconds, and later ones stay at 30. Destroying
    // `_retry` cancels the pending timer.
    const auto delay = retryDelays.at(std::clamp(_attempts, 0, int(retryDelays.size()) - 1));
    ++_attempts;
    _retry = std::make_unique<QObject>();
    ref().clock().singleShot(delay, _retry.get(), [this] { subscribe(); });
}

void RouteTracker::cancelRetry()
{
    _retry.reset();
    _attempts = 0;
}

void RouteTracker::unsubscribe()
{
    cancelRetry();
    const qint64 generation = ++_generation;
    // `live` is cleared later, and only if the generation is unchanged, so a subscription started
    // in between keeps it. `synced` stays set, so stamps can still be fresh.
    cells::queueMicrotask(_alive, [this, generation] {
        if (!mounted() || generation != _generation || !value().live)
            return;
        update([](const RouteState &state) { return state.copyWith([](RouteState &s) { s.live = false; }); });
    });
    cells::Ref r = ref();
    if (r.read(coreStatusProvider) == CoreStatus::connected)
        cells::spawn(releaseWatch(r.read(coreHandlerProvider)), QStringLiteral("routeTrackerProvider release"));
}

void RouteTracker::dropSync()
{
    cancelRetry();
    // Makes a pending `watchRoute` answer from the lost connection count as outdated.
    ++_generation;
    const RouteState state = value();
    if (!state.synced && !state.live)
        return;
    setValue(state.copyWith([](RouteState &s) {
        s.synced = false;
        s.live = false;
    }));
}

void RouteTracker::scheduleSyncProxied()
{
    // Reads both switches when the microtask runs, so several changes in one turn lead to at most
    // one update.
    cells::queueMicrotask(_alive, [this] {
        if (!mounted())
            return;
        const bool proxied = proxiedNow();
        if (proxied != value().proxied)
            update([proxied](const RouteState &state) {
                return state.copyWith([proxied](RouteState &s) { s.proxied = proxied; });
            });
    });
}

const cells::NotifierProvider<RouteTracker> routeTrackerProvider{"routeTrackerProvider", cells::Lifetime::keepAlive};
