#pragma once

// The commands of the live connections page: reading the connections the
// core carries now, and closing one of them or all of them. Failures are
// logged (at the core's failure level), never raised; a read without a core
// or that failed answers none. A close answers the connections that remain,
// read after it (none when that read failed).

#include "app/models/tracker_info.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>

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
    [[nodiscard]] virtual QCoro::Task<std::optional<QList<TrackerInfo>>> closeConnection(QString id);
    [[nodiscard]] virtual QCoro::Task<std::optional<QList<TrackerInfo>>> closeConnections();
    // How many connections the core holds now; a failure is the caller's.
    [[nodiscard]] virtual QCoro::Task<qint64> connectionCount();

private:
    // Runs `close` on the core, then reads what remains unless the action
    // went meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<QList<TrackerInfo>>> _closeThenRead(
        std::function<QCoro::Task<>(CoreController &)> close, QString what);

    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ConnectionsAction>> connectionsActionProvider;
