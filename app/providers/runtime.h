#pragma once

// The application-state cells with rules of their own: the bounded feeds of
// what the core reports, the counter that makes delay-sorted views
// recompute, the provider list, the delay table, the groups under a delay
// test, loading flags that stay on for at least a second, and the updating
// markers with their tokens and scopes. Their cells are declared in
// app_state.h. The core manager and the actions call the operations;
// screens only watch the values.

#include "app/foundation/base/fixed_list.h"
#include "app/enum/key_enums.h"
#include "app/enum/ui_enums.h"
#include "app/models/app_state.h"
#include "app/models/core_results.h"
#include "app/models/delay_state.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"
#include "app/models/traffic.h"
#include "app/providers/notifier_mixin.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>

#include <chrono>
#include <memory>
#include <optional>

class QObject;

// A feed that keeps its newest items. Appending never copies the stored
// items: the new state is the next value of the same shared list. High-rate
// feeds arrive in batches (the core's events are buffered on a tick by
// CoreContainerState), each batch one new value.
template <class T>
class BoundedFeed : public AutoDisposeNotifierMixin<FixedList<T>>
{
protected:
    // Dropped once the cell is gone: a late event has nowhere to go.
    void append(T item)
    {
        if (!this->mounted())
            return;
        this->setValue(this->value().append(std::move(item)));
    }
    // All the items in order, then one new value: watchers hear of a batch
    // once. An empty batch changes nothing.
    void appendAll(QList<T> items)
    {
        if (!this->mounted() || items.isEmpty())
            return;
        this->setValue(this->value().appendAll(std::move(items)));
    }
};

class Logs : public BoundedFeed<LogPtr>
{
public:
    static constexpr qsizetype maxLogs = AppState::maxLogs;

    FixedList<LogPtr> build(cells::Ref &) override { return FixedList<LogPtr>(maxLogs); }
    void add(LogPtr log) { append(std::move(log)); }
    void addAll(QList<LogPtr> logs) { appendAll(std::move(logs)); }
    // Offers the list as a text file ("Larkmoor_<yyyy-MM-dd>.log") in the
    // save dialog: true when the user saved it, false when the dialog was
    // dismissed. The temporary file is removed on every path; a failure to
    // write it or of the dialog reaches the caller.
    [[nodiscard]] QCoro::Task<bool> exportLogs();
};

class Requests : public BoundedFeed<TrackerInfoPtr>
{
public:
    static constexpr qsizetype maxRequests = AppState::maxRequests;

    FixedList<TrackerInfoPtr> build(cells::Ref &) override { return FixedList<TrackerInfoPtr>(maxRequests); }
    void addRequest(TrackerInfoPtr request) { append(std::move(request)); }
    void addRequests(QList<TrackerInfoPtr> requests) { appendAll(std::move(requests)); }
};

class DnsQueries : public BoundedFeed<DnsQueryPtr>
{
public:
    static constexpr qsizetype maxDnsQueries = 3000;

    FixedList<DnsQueryPtr> build(cells::Ref &) override { return FixedList<DnsQueryPtr>(maxDnsQueries); }
    void addQuery(DnsQueryPtr query) { append(std::move(query)); }
    void addQueries(QList<DnsQueryPtr> queries) { appendAll(std::move(queries)); }
};

class Traffics : public BoundedFeed<Traffic>
{
public:
    static constexpr qsizetype maxTraffics = AppState::maxTraffics;

    FixedList<Traffic> build(cells::Ref &) override { return FixedList<Traffic>(maxTraffics); }
    void addTraffic(Traffic traffic) { append(std::move(traffic)); }
    void addTraffics(QList<Traffic> traffics) { appendAll(std::move(traffics)); }
    // A new empty list of the same capacity; earlier values keep their items.
    void clear();
};

// A generation counter: each delay test bumps it so that delay-sorted views
// sort again.
class SortNum : public StartsFromDefault<qint64>
{
public:
    // The value before the call.
    qint64 add();
};

class CurrentPageLabel : public AutoDisposeNotifierMixin<PageLabel>
{
public:
    PageLabel build(cells::Ref &) override { return PageLabel::dashboard; }
    void toProfiles() { setValue(PageLabel::profiles); }
};

// The core's proxy and rule providers.
class Providers : public StartsFromDefault<QList<ExternalProvider>>
{
public:
    // Replaces the provider of the same name; one not in the list is never
    // added, and none changes nothing.
    void setProvider(const std::optional<ExternalProvider> &provider);
    // Reloads the whole list from the core. A failure of the core call goes
    // to the caller and leaves the list as it was; a `setProvider` made while
    // the call waits is overwritten by the reloaded list.
    QCoro::Task<> syncProviders();
};

// Test URL to proxy name to the last delay. The state is a value: a map
// assigned from outside is never written into, and a batch of results
// copies only the inner maps it changes.
class DelayDataSource : public StartsFromDefault<DelayMap>
{
public:
    // Stores the results that differ from the held ones; publishes only when
    // something changed. A result of none for a proxy without an entry is
    // not stored.
    void setDelays(const QList<Delay> &delays);
};

// The groups whose delay test runs.
class DelayTestingGroups : public StartsFromDefault<QSet<QString>>
{
public:
    // True when the name was added, false when its test already runs.
    bool start(const QString &group);
    void stop(const QString &group);
};

// A loading indicator that, once on, stays on for at least a second from
// its start, so that it does not flicker. Time is the container clock's
// monotonic time: a step of the wall clock neither stretches nor cuts the
// minimum.
class Loading : public AutoDisposeNotifierMixin<bool>
{
public:
    static constexpr std::chrono::milliseconds minimumShown{1000};

    explicit Loading(LoadingTag tag);
    ~Loading() override;

    bool build(cells::Ref &ref) override;
    void start();
    // Off now, or at `minimumShown` after the start; returns at once.
    void stop();

private:
    std::optional<std::chrono::milliseconds> _startedAt;
    // The context of the pending delayed stop: destroying it cancels it.
    std::unique_ptr<QObject> _pendingStop;
};

// The keys of the resources being updated. Each start hands out a new token
// and a key stays until all its tokens are closed, so an older update that
// ends does not clear the marker of a newer one. Keys of scope `core` go
// when the core leaves `connected`; `local` ones stay until stopped.
class UpdatingKeys : public AutoDisposeNotifierMixin<QSet<QString>>
{
public:
    QSet<QString> build(cells::Ref &ref) override;

    qint64 start(const QString &key, UpdatingScope scope = UpdatingScope::local);
    // Closes one token; an unknown key or token changes nothing.
    void stop(const QString &key, qint64 token);
    // Drops the keys with all their tokens.
    void stopKeys(const QList<QString> &keys);
    // The scope under which the key was last started, none when not held.
    [[nodiscard]] std::optional<UpdatingScope> scopeOf(const QString &key) const;

private:
    // Changed only through the operations above.
    using Notifier::setValue;
    using Notifier::update;

    void discard(const QList<QString> &keys);

    // Never reused while the cell lives, even across a rebuild.
    qint64 _lastToken = 0;
    QHash<QString, QSet<qint64>> _tokens;
    QHash<QString, UpdatingScope> _scopes;
};
