#pragma once

// Measurements whose answer depends on the route traffic takes through the
// core: the outbound address seen from the internet, whether a web service
// is reachable. A routed probe keeps one entry per key (a route name, a
// service), counts who watches each key, starts probes in batches, stamps
// every result with the route it was taken under and throws results away,
// or probes again, as soon as the route tracker shows the route moved.
//
// A cell derives from RoutedProbe<K, V>, gives `probe(key, route)` (answers
// for further keys are allowed) and its success test, and calls
// `buildProbe` from its build. Screens `watch` the keys they show and
// `unwatch` them when they go (calls pair), and read the entries.
//
// Marks are coalesced on the microtask queue: any number of marks and route
// changes within one turn of the event loop start one launch. Probes start
// only while the route is live and the application visible; requests made
// meanwhile wait. Each launch has a generation, recorded per key, so the
// answer of a probe that a newer launch took over is dropped.

#include "app/core/probes/service_probes.h"
#include "app/enum/ui_enums.h"
#include "app/foundation/records/collections.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/route_tracker.h"

#include "platform/cells/cells.h"
#include "platform/cells/microtask.h"

#include <QHash>
#include <QPointer>

#include <optional>

template <class V>
struct ProbeEntry
{
    ProbePhase phase = ProbePhase::empty;
    // The measurement; kept while probing again when that was asked for.
    std::optional<V> value;
    // The route the value was taken under.
    std::optional<RouteStamp> stamp;

    friend bool operator==(const ProbeEntry &, const ProbeEntry &) = default;
};

template <class K, class V>
struct RoutedProbeState
{
    // In insertion order; equality ignores the order.
    OrderedMap<K, ProbeEntry<V>> entries;

    // The stored entry, or an empty one.
    [[nodiscard]] ProbeEntry<V> entryOf(const K &key) const { return entries.value(key); }
    [[nodiscard]] bool isLoading(const K &key) const { return entryOf(key).phase == ProbePhase::probing; }

    friend bool operator==(const RoutedProbeState &, const RoutedProbeState &) = default;
};

namespace routed_probe_detail {

// "probe failed: " and the error, at the level of a failed core call.
void logProbeFailure(const std::exception_ptr &error);

} // namespace routed_probe_detail

template <class K, class V>
class RoutedProbe : public AutoDisposeNotifierMixin<RoutedProbeState<K, V>>
{
public:
    using State = RoutedProbeState<K, V>;
    using Entry = ProbeEntry<V>;
    using Answer = ProbeAnswer<V>;
    // What one probe found, per key.
    using Answers = OrderedMap<K, Answer>;

    State build(cells::Ref &ref) override { return buildProbe(ref); }

    // A screen starts needing the key: the first watcher of the cell attaches
    // the route tracker; a key whose entry is not fresh is probed.
    void watch(const K &key)
    {
        const int count = ++_watchers[key];
        if (count > 1)
            return;
        if (_watchers.size() == 1)
            tracker().attach();
        if (this->value().entryOf(key).phase != ProbePhase::fresh)
            mark(key);
    }

    // The last watcher of a key drops its queued request and, a turn later,
    // a placeholder no probe fills; the last watched key detaches the
    // tracker.
    void unwatch(const K &key)
    {
        const auto found = _watchers.find(key);
        if (found == _watchers.end())
            return;
        if (*found >= 2) {
            --*found;
            return;
        }
        _watchers.erase(found);
        if (const Request *request = _pending.find(key); request && !request->forced)
            _pending.remove(key);
        cells::queueMicrotask(_alive, [this, key] { forget(key); });
        if (_watchers.isEmpty() && this->mounted())
            tracker().detach();
    }

    // Probes the keys again at once, keeping their values visible, whether
    // watched or not.
    void refresh(const QList<K> &keys)
    {
        for (const K &key : keys)
            mark(key, true, true);
    }

    // Probes the key again if its last probe failed.
    void retry(const K &key)
    {
        if (this->value().entryOf(key).phase == ProbePhase::failed)
            mark(key);
    }

protected:
    // Measures `key` under `route`. May throw: that counts as no answer.
    virtual QCoro::Task<Answers> probe(K key, RouteState route) = 0;
    // Whether a value is a usable measurement.
    [[nodiscard]] virtual bool isSuccess(const std::optional<V> &value) const = 0;

    State buildProbe(cells::Ref &ref)
    {
        _alive = ref.context();
        _route = ref.read(routeTrackerProvider);
        ref.listen(routeTrackerProvider, [this](const std::optional<RouteState> &previous, const RouteState &next) {
            onRoute(previous, next);
        });
        ref.listen(appVisibleProvider, [this](bool visible) {
            if (visible && !_pending.isEmpty())
                scheduleLaunch();
        });
        return State{};
    }

private:
    struct Request
    {
        // Probe even if nobody watches.
        bool forced = false;
        // Keep the old value visible while probing.
        bool keepValue = false;
        // Start even while a probe for the key runs.
        bool supersede = false;
    };
    using Entries = OrderedMap<K, Entry>;

    [[nodiscard]] RouteTracker &tracker() { return this->ref().notifier(routeTrackerProvider); }
    [[nodiscard]] bool watched(const K &key) const { return _watchers.contains(key); }

    void publish(Entries entries) { this->setValue(State{std::move(entries)}); }

    void forget(const K &key)
    {
        if (!this->mounted() || watched(key) || _pending.contains(key) || _running.contains(key))
            return;
        Entries entries = this->value().entries;
        if (const Entry *entry = entries.find(key); entry && entry->phase == ProbePhase::probing) {
            entries.remove(key);
            publish(std::move(entries));
        }
    }

    void mark(const K &key, bool forced = false, bool keepValue = false)
    {
        if (_running.contains(key))
            return;
        Request request = _pending.value(key);
        request.forced = request.forced || forced;
        request.keepValue = request.keepValue || keepValue;
        _pending.insert(key, request);
        scheduleLaunch();
    }

    void scheduleLaunch()
    {
        if (_scheduled)
            return;
        _scheduled = true;
        cells::queueMicrotask(_alive, [this] { launch(); });
    }

    void launch()
    {
        _scheduled = false;
        if (!this->mounted() || !_route.live || !this->ref().read(appVisibleProvider))
            return;
        const RouteState route = _route;
        Entries entries = this->value().entries;
        const OrderedMap<K, Request> pending = std::exchange(_pending, {});
        QList<K> selected;
        pending.forEach([&](const K &key, const Request &request) {
            if (!request.forced && !watched(key))
                return;
            if (_running.contains(key) && !request.supersede)
                return;
            selected.append(key);
            std::optional<V> kept;
            if (const Entry *old = entries.find(key); old && request.keepValue)
                kept = old->value;
            entries.insert(key, Entry{ProbePhase::probing, std::move(kept), std::nullopt});
        });
        if (selected.isEmpty())
            return;
        publish(std::move(entries));
        const qint64 generation = ++_generation;
        for (const K &key : selected)
            _running.insert(key, generation);
        for (const K &key : selected)
            cells::spawn(run(key, route, generation), this->ref().name() + QStringLiteral(" probe"));
    }

    QCoro::Task<> run(K key, RouteState route, qint64 generation)
    {
        const auto self = this->retain();
        Answers answers;
        try {
            answers = co_await probe(key, route);
        } catch (...) {
            routed_probe_detail::logProbeFailure(std::current_exception());
        }
        if (!this->mounted() || _running.value(key, -1) != generation)
            co_return;
        _running.remove(key);
        const RouteState now = this->ref().read(routeTrackerProvider);
        Entries entries = this->value().entries;

        const Answer own = answers.value(key);
        const RouteStamp stamp = stampOf(own, route);
        const bool stale = !now.isFresh(stamp);
        if (!stale) {
            _retried.remove(key);
            const ProbePhase phase = isSuccess(own.value) ? ProbePhase::fresh : ProbePhase::failed;
            entries.insert(key, Entry{phase, own.value, stamp});
        } else if (const RouteState *retried = _retried.find(key); retried && *retried == now) {
            // Probed again once under this very route already: no loop.
            if (watched(key))
                entries.insert(key, Entry{ProbePhase::failed, std::nullopt, stamp});
            else
                entries.remove(key);
        } else {
            _retried.insert(key, now);
            invalidate(key, entries);
        }

        answers.forEach([&](const K &other, const Answer &answer) {
            if (other == key || !isSuccess(answer.value))
                return;
            const RouteStamp otherStamp = stampOf(answer, route);
            if (!now.isFresh(otherStamp))
                return;
            _running.remove(other);
            _pending.remove(other);
            entries.insert(other, Entry{ProbePhase::fresh, answer.value, otherStamp});
        });
        publish(std::move(entries));

        if (!this->mounted())
            co_return;
        if (stale && (now.coreEpoch < stamp.coreEpoch || now.picksVersion < stamp.picksVersion))
            this->ref().notifier(routeTrackerProvider).resubscribe();
        if (!_pending.isEmpty())
            scheduleLaunch();
    }

    // The core's epochs of the answer (the launch route's when it gives
    // none), the host epoch and proxied flag of the launch route.
    [[nodiscard]] static RouteStamp stampOf(const Answer &answer, const RouteState &route)
    {
        return RouteStamp{.coreEpoch = answer.coreEpoch.value_or(route.coreEpoch),
                          .picksVersion = answer.picksVersion.value_or(route.picksVersion),
                          .hostEpoch = route.hostEpoch,
                          .proxied = route.proxied,
                          .chains = answer.chains};
    }

    // A watched key goes back to probing and restarts even over a running
    // probe; an unwatched one is forgotten.
    void invalidate(const K &key, Entries &entries)
    {
        if (watched(key)) {
            entries.insert(key, Entry{ProbePhase::probing, std::nullopt, std::nullopt});
            _pending.insert(key, Request{.forced = false, .keepValue = false, .supersede = true});
        } else {
            _running.remove(key);
            entries.remove(key);
        }
    }

    void onRoute(const std::optional<RouteState> &previous, const RouteState &next)
    {
        _route = next;
        const Entries before = this->value().entries;
        Entries entries = before;
        const bool resumed = previous && previous->resumes != next.resumes;
        const bool changed = previous
                             && (previous->coreEpoch != next.coreEpoch || previous->hostEpoch != next.hostEpoch
                                 || previous->proxied != next.proxied);
        before.forEach([&](const K &key, const Entry &entry) {
            if (_running.contains(key)) {
                if (changed)
                    invalidate(key, entries);
                return;
            }
            if (!entry.stamp)
                return;
            if (!next.isFresh(*entry.stamp)) {
                invalidate(key, entries);
                return;
            }
            if (resumed && entry.phase == ProbePhase::failed && watched(key) && !_pending.contains(key))
                _pending.insert(key, Request{});
        });
        if (!(entries == before))
            publish(std::move(entries));
        if (!_pending.isEmpty())
            scheduleLaunch();
    }

    QHash<K, int> _watchers;
    OrderedMap<K, Request> _pending;
    // Key to the generation of the launch that started its probe.
    QHash<K, qint64> _running;
    qint64 _generation = 0;
    // Key to the route under which a stale result was already probed again.
    OrderedMap<K, RouteState> _retried;
    bool _scheduled = false;
    RouteState _route;
    // Gone with the cell: its queued microtasks do not run.
    QPointer<QObject> _alive;
};
