#pragma once

// The application's picture of the route traffic takes: the core's epoch and
// its groups' current choices ("picks"), whether traffic goes through the
// core at all, and an epoch of the host network and of the link to the core.
// Route-dependent probes stamp their results with it and ask `isFresh`
// whether a result still holds.
//
// The tracker follows the core through `watchRoute` while someone watches
// (attach/detach), the window is visible, start-up has attached and the core
// is connected; then the core's `routeChanged` events keep it current
// through `applySnapshot`. An empty or failed answer is retried after 1, 2,
// 5, 10 and then every 30 s; a newer subscribe, release or loss of the link
// makes the answers of older calls ineffective.

#include "app/models/core_results.h"
#include "app/providers/notifier_mixin.h"

#include "platform/cells/cells.h"

#include <QPointer>

#include <memory>

// The route a probe result was taken under.
struct RouteStamp : Record<RouteStamp>
{
    qint64 coreEpoch = 0;
    qint64 picksVersion = 0;
    qint64 hostEpoch = 0;
    bool proxied = false;
    // The names the probe's traffic left along: the final proxy first, the
    // outermost group last; may be empty.
    QList<QString> chains;

    static auto fields()
    {
        using namespace rec;
        using S = RouteStamp;
        return rec::FieldList{field(&S::coreEpoch, "coreEpoch"), field(&S::picksVersion, "picksVersion"),
                              field(&S::hostEpoch, "hostEpoch"), field(&S::proxied, "proxied"),
                              field(&S::chains, "chains")};
    }
    static constexpr std::string_view typeName = "RouteStamp";
};
REC_EXTERN(RouteStamp);

struct RouteState : Record<RouteState>
{
    // From the core's last route snapshot.
    qint64 coreEpoch = 0;
    qint64 picksVersion = 0;
    // Group name to its current member.
    OrderedMap<QString, QString> picks;
    // Moves when the host network changes and when a snapshot follows a
    // loss of the link to the core.
    qint64 hostEpoch = 0;
    // The proxy is started and not suspended.
    bool proxied = false;
    // A snapshot was applied since the link to the core was last lost.
    bool synced = false;
    // The core reports route changes now.
    bool live = false;
    // Times the host has woken since start.
    qint64 resumes = 0;

    static auto fields()
    {
        using namespace rec;
        using R = RouteState;
        return rec::FieldList{field(&R::coreEpoch, "coreEpoch"), field(&R::picksVersion, "picksVersion"),
                              field(&R::picks, "picks"),         field(&R::hostEpoch, "hostEpoch"),
                              field(&R::proxied, "proxied"),     field(&R::synced, "synced"),
                              field(&R::live, "live"),           field(&R::resumes, "resumes")};
    }
    static constexpr std::string_view typeName = "RouteState";

    // A result taken under `stamp` still holds: synced, the same core and
    // host epochs and proxied flag, and then either (without chains) the same
    // picks version, or every group along the chain still picking the
    // element before it.
    [[nodiscard]] bool isFresh(const RouteStamp &stamp) const;
};
REC_EXTERN(RouteState);

class RouteTracker : public AutoDisposeNotifierMixin<RouteState>
{
public:
    RouteState build(cells::Ref &ref) override;

    // The first watcher subscribes; the last one to go releases.
    void attach();
    void detach();
    // Takes the core's route; the first snapshot after a loss of the link
    // moves `hostEpoch`.
    void applySnapshot(const RouteSnapshot &snapshot);
    // The host network changed.
    void bumpHostEpoch();
    // The host woke up.
    void markResumed();
    // Asks the core for its route again while subscribed (a measurement came
    // back from a route newer than the tracker's); joins a subscribe already
    // under way, so at most one `watchRoute(true)` is outstanding.
    void resubscribe();

private:
    [[nodiscard]] bool ready();
    [[nodiscard]] bool proxiedNow();
    void subscribe();
    QCoro::Task<> subscribeOnce();
    void retryLater();
    void cancelRetry();
    void unsubscribe();
    void dropSync();
    void scheduleSyncProxied();

    int _watchers = 0;
    qint64 _generation = 0;
    bool _subscribing = false;
    bool _resubscribe = false;
    int _attempts = 0;
    // The pending retry's context: destroying it cancels the retry.
    std::unique_ptr<QObject> _retry;
    // Gone with the cell: deferred steps of a disposed cell do not run.
    QPointer<QObject> _alive;
};

// Kept alive for the run.
extern const cells::NotifierProvider<RouteTracker> routeTrackerProvider;
