/*
 * Reads the core's connections and their count for two polled cells, and closes connections on
 * request. `ConnectionsPolled::read` gets the list through `ConnectionsAction`, ranks it on a
 * worker against the last taken reading and returns the rows with the new ranker; `taken` keeps
 * both as the base for the next ranking. The worker gets its own copies, so it shares no cell
 * state. A close asks the same cell for a new reading at once.
 */
#include "app/actions/connections_action.h"

#include "app/foundation/text/common_print.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"
#include "app/common/tasks/timer_source.h"
#include "app/providers/app_state_cells.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

const cells::Provider<std::shared_ptr<ConnectionsAction>> connectionsActionProvider{
    "connectionsActionProvider", [](cells::Ref &ref) { return std::make_shared<ConnectionsAction>(ref.container()); },
    cells::Lifetime::keepAlive};
const cells::NotifierProvider<ConnectionsPolled> connectionsPollProvider{"connectionsPollProvider",
                                                                         cells::Lifetime::keepAlive};
const cells::NotifierProvider<ConnectionCountPolled> connectionCountPollProvider{"connectionCountPollProvider",
                                                                                 cells::Lifetime::keepAlive};

namespace connections_action_detail {

void logCloseOrReadFailure(const QString &what, const std::exception_ptr &failure)
{
    commonPrint().log(what + QStringLiteral(" error: ") + compactError(failure), coreFailureLogLevel(failure));
}

} // namespace connections_action_detail

using connections_action_detail::logCloseOrReadFailure;

// None means that there is no core or that the call failed; an empty list is a real answer, no
// open connections. Callers must keep the two apart.
QCoro::Task<std::optional<QList<TrackerInfo>>> ConnectionsAction::readConnections()
{
    CoreController *core = _container.read(coreHandlerProvider);
    if (!core)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_return co_await core->getConnections();
    } catch (...) {
        failure = std::current_exception();
    }
    logCloseOrReadFailure(QStringLiteral("updateConnections"), failure);
    co_return std::nullopt;
}

QCoro::Task<> ConnectionsAction::closeConnection(QString id)
{
    // The id is captured by value, and the function object lives in the frame of `_closeThenRead`,
    // so it is still valid after this plain function has returned.
    return _closeThenRead([id](CoreController &core) { return core.closeConnection(id); },
                          QStringLiteral("closeConnection"));
}

QCoro::Task<> ConnectionsAction::closeConnections()
{
    return _closeThenRead([](CoreController &core) { return core.closeConnections(); },
                          QStringLiteral("closeConnections"));
}

QCoro::Task<> ConnectionsAction::_closeThenRead(std::function<QCoro::Task<>(CoreController &)> close, QString what)
{
    CoreController *core = _container.read(coreHandlerProvider);
    if (!core)
        co_return;
    const std::weak_ptr<ConnectionsAction> weak = weak_from_this();
    std::exception_ptr failure;
    try {
        co_await close(*core);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed close is logged and the list is read all the same, so that it shows what the core
    // still has open.
    if (failure)
        logCloseOrReadFailure(what, failure);
    // After the wait only `self` is used: it proves that the object still exists and keeps it
    // alive during the new reading.
    const std::shared_ptr<ConnectionsAction> self = weak.lock();
    if (!self)
        co_return;
    (void)co_await self->_container.notifier(connectionsPollProvider).readNow();
}

// Falls back to the global controller when the cell holds none. Unlike `readConnections` it lets a
// failure through; `ConnectionCountPolled::read` catches it.
QCoro::Task<qint64> ConnectionsAction::connectionCount()
{
    CoreController *core = _container.read(coreHandlerProvider);
    return (core ? *core : coreController()).getConnectionCount();
}

namespace connections_action_detail {

// Ranks an answer on a worker, from copies of the last reading's ranker and
// rows.
QCoro::Task<RankedConnections> rankOffThread(TrackerSpeedRanker ranker, QList<TrackerInfoPtr> previous,
                                             QList<TrackerInfo> answer)
{
    // The time is taken here, before the job starts, so the worker does not touch the timer source
    // and time spent waiting for a free thread does not count.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(appTimerSource().now());
    QFuture<RankedConnections> job =
        QtConcurrent::run(&rankConnections, std::move(ranker), std::move(previous), std::move(answer), now);
    RankedConnections ranked = co_await job;
    co_return ranked;
}

} // namespace connections_action_detail

// `needsCore` can be false because `read` copes with a missing core itself, by giving none.
ConnectionsPolled::ConnectionsPolled()
    : Polled<LiveConnections>(PolledOptions<LiveConnections>{.interval = kInterval,
                                                             .read = [this] { return read(); },
                                                             .needsCore = false,
                                                             .readsOnCoreChange = false,
                                                             .forgetsUnwatched = true})
{
}

QCoro::Task<std::optional<LiveConnections>> ConnectionsPolled::read()
{
    const std::shared_ptr<ConnectionsAction> action = ref().read(connectionsActionProvider);
    std::optional<QList<TrackerInfo>> answer = co_await action->readConnections();
    if (!answer)
        co_return std::nullopt;
    // The first reading, or the first after `forget`, starts with a fresh ranker. Otherwise a copy
    // is used, so a reading that fails or is not taken leaves the stored base unchanged.
    TrackerSpeedRanker ranker = _ranker ? *_ranker : TrackerSpeedRanker{};
    RankedConnections ranked =
        co_await connections_action_detail::rankOffThread(std::move(ranker), _rows, std::move(*answer));
    // The serial rises with each finished ranking, even when the rows are equal to the last ones.
    // It may skip numbers between taken readings but does not repeat one.
    co_return LiveConnections{.rows = std::move(ranked.rows),
                              .serial = ++_serial,
                              .ranker = std::make_shared<const TrackerSpeedRanker>(std::move(ranked.ranker))};
}

// Ranker and rows must come from the same reading, as the next ranking uses them together; replace
// both or neither.
void ConnectionsPolled::taken(const LiveConnections &reading)
{
    _ranker = reading.ranker;
    _rows = reading.rows;
}

// Clears both halves of the base together. The serial goes on, so later readings do not reuse a
// number.
void ConnectionsPolled::forget()
{
    _ranker.reset();
    _rows.clear();
}

ConnectionCountPolled::ConnectionCountPolled()
    : Polled<qint64>(PolledOptions<qint64>{
          .interval = kInterval, .read = [this] { return read(); }, .needsCore = false, .readsOnCoreChange = false})
{
}

QCoro::Task<std::optional<qint64>> ConnectionCountPolled::read()
{
    // Without a connected core the count is a real 0, not none, and the core is not asked.
    if (ref().read(coreStatusProvider) != CoreStatus::connected)
        co_return qint64(0);
    const std::shared_ptr<ConnectionsAction> action = ref().read(connectionsActionProvider);
    try {
        const qint64 count = co_await action->connectionCount();
        co_return count;
    } catch (...) {
        logCloseOrReadFailure(QStringLiteral("updateConnectionCount"), std::current_exception());
    }
    // A failed call gives none, so it cannot be mistaken for a count of 0.
    co_return std::nullopt;
}
