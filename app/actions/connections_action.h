#pragma once

// The commands of the live connections page: reading the connections the
// core carries now, and closing one of them or all of them. Failures are
// logged (at the core's failure level), never raised; a read without a core
// or that failed answers none. After a close the live connections cell
// reads again at once, so what remains shows without waiting for a poll.
//
// The polled cells of the connections (see Polled<T>), each the one owner
// of its polling:
// - connectionsPollProvider: the connections, ranked busiest first on a
//   worker (rankConnections), once a second while watched and the program
//   in front; the ranker and the rows go once nobody watches, so the next
//   page starts from a fresh reading.
// - connectionCountPollProvider: how many connections the core holds,
//   every 2 s while watched and the program in front; 0 without a call
//   while the core is not connected, none after a failure (logged).

#include "app/models/connections_ranking.h"
#include "app/models/tracker_info.h"
#include "app/providers/live/polled.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CoreController;

class ConnectionsAction : public std::enable_shared_from_this<ConnectionsAction>
{
public:
    explicit ConnectionsAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ConnectionsAction() = default;
    ConnectionsAction(const ConnectionsAction &) = delete;
    ConnectionsAction &operator=(const ConnectionsAction &) = delete;

    [[nodiscard]] virtual QCoro::Task<std::optional<QList<TrackerInfo>>> readConnections();
    [[nodiscard]] virtual QCoro::Task<> closeConnection(QString id);
    [[nodiscard]] virtual QCoro::Task<> closeConnections();
    // How many connections the core holds now; a failure is the caller's.
    [[nodiscard]] virtual QCoro::Task<qint64> connectionCount();

private:
    // Runs `close` on the core, then has the live connections cell read
    // again unless the action went meanwhile.
    [[nodiscard]] QCoro::Task<> _closeThenRead(std::function<QCoro::Task<>(CoreController &)> close, QString what);

    cells::ProviderContainer &_container;
};

// The live connections as the pages show them.
struct LiveConnections
{
    // Busiest first; a row equal to one of the previous reading is that
    // object.
    QList<TrackerInfoPtr> rows;
    // Grows by one with every reading.
    qint64 serial = 0;
    // The ranker after this reading, which ranks the next.
    std::shared_ptr<const TrackerSpeedRanker> ranker;

    friend bool operator==(const LiveConnections &, const LiveConnections &) = default;
};

class ConnectionsPolled final : public Polled<LiveConnections>
{
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    ConnectionsPolled();

protected:
    void taken(const LiveConnections &reading) override;
    void forget() override;

private:
    // The action's answer, ranked on a worker; none when the read failed.
    QCoro::Task<std::optional<LiveConnections>> read();

    // Those of the reading shown last.
    std::shared_ptr<const TrackerSpeedRanker> _ranker;
    QList<TrackerInfoPtr> _rows;
    qint64 _serial = 0;
};

class ConnectionCountPolled final : public Polled<qint64>
{
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    ConnectionCountPolled();

private:
    QCoro::Task<std::optional<qint64>> read();
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ConnectionsAction>> connectionsActionProvider;
extern const cells::NotifierProvider<ConnectionsPolled> connectionsPollProvider;
extern const cells::NotifierProvider<ConnectionCountPolled> connectionCountPollProvider;
