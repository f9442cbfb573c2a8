#pragma once

// The one listener of the core's events while the application's window
// content exists: it turns each event into state, action calls and notices,
// keeps the core's log stream in step with its setting and has the core-sync
// action follow the settings while it lives. A plain object,
// so that it runs without widgets; `CoreManager` holds it for the window.
//
// The high-rate feeds (logs, requests, DNS queries) are buffered and reach
// their cells together once a tick (`feedTick` after the first event of a
// batch, on the app's timer source), each feed in the order its events came
// and as one new value, so watchers hear of a burst once. Per-event work
// (the error notice of a core log) still happens as each event comes.

#include "app/common/tasks/timer_source.h"
#include "app/core/core_event_manager.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class CoreManagerActions;

class CoreContainerState final : public CoreEventListener, public std::enable_shared_from_this<CoreContainerState>
{
public:
    // Whether the application is in the foreground (resumed).
    using Foreground = std::function<bool()>;

    static constexpr std::chrono::milliseconds feedTick{100};

    // `container` must outlive the state.
    [[nodiscard]] static std::shared_ptr<CoreContainerState> create(cells::ProviderContainer &container,
                                                                    std::shared_ptr<CoreManagerActions> actions,
                                                                    Foreground foreground);
    ~CoreContainerState() override;
    CoreContainerState(const CoreContainerState &) = delete;
    CoreContainerState &operator=(const CoreContainerState &) = delete;

    // Registers with `events` and starts following the cells; once.
    void setUp(CoreEventManager &events = coreEventManager());
    // Delivers the buffered feeds, then unregisters and ends every listener;
    // late answers and events are dropped from here on. Safe to call twice.
    void dispose();
    [[nodiscard]] bool mounted() const { return _mounted; }

    QCoro::Task<> onLog(const Log &log) override;
    QCoro::Task<> onDelay(const Delay &delay) override;
    QCoro::Task<> onRequest(const TrackerInfo &connection) override;
    QCoro::Task<> onDns(const DnsQuery &query) override;
    QCoro::Task<> onLoaded(const QString &providerName) override;
    QCoro::Task<> onCrash(const QString &message) override;
    QCoro::Task<> onGeoUpdate(const QString &type, bool updating, bool skipped,
                              const std::optional<QString> &error) override;
    QCoro::Task<> onRouteChanged(const RouteSnapshot &snapshot) override;
    QCoro::Task<> onDialerLoop(const QString &proxyName) override;

private:
    CoreContainerState(cells::ProviderContainer &container, std::shared_ptr<CoreManagerActions> actions,
                       Foreground foreground);

    // The core's events for the feeds, waiting for the tick.
    struct PendingFeeds
    {
        QList<LogPtr> logs;
        QList<TrackerInfoPtr> requests;
        QList<DnsQueryPtr> queries;
    };

    // The log stream and the feeds' flush at a profile switch.
    void followSettings();
    void awaitFeedTick();
    // Hands the buffered events to their cells in one batch.
    void flushFeeds();
    void syncLogStream();
    // `fn` for later work: skipped once disposed, failures reported.
    [[nodiscard]] std::function<void()> whileMounted(QString what, std::function<void()> fn);

    cells::ProviderContainer &_container;
    std::shared_ptr<CoreManagerActions> _actions;
    Foreground _foreground;
    CoreEventManager *_events = nullptr;
    bool _mounted = false;
    std::vector<cells::Subscription> _subscriptions;
    PendingFeeds _pending;
    std::unique_ptr<TimerSource::Timer> _feedTimer;
};
