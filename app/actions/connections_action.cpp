#include "app/actions/connections_action.h"

#include "app/foundation/text/common_print.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"

#include <exception>

const cells::Provider<std::shared_ptr<ConnectionsAction>> connectionsActionProvider{
    "connectionsActionProvider", [](cells::Ref &ref) { return std::make_shared<ConnectionsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

namespace connections_action_detail {

void logCloseOrReadFailure(const QString &what, const std::exception_ptr &failure)
{
    commonPrint().log(what + QStringLiteral(" error: ") + compactError(failure), coreFailureLogLevel(failure));
}

} // namespace connections_action_detail

using connections_action_detail::logCloseOrReadFailure;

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

QCoro::Task<std::optional<QList<TrackerInfo>>> ConnectionsAction::closeConnection(QString id)
{
    return _closeThenRead([id](CoreController &core) { return core.closeConnection(id); },
                          QStringLiteral("closeConnection"));
}

QCoro::Task<std::optional<QList<TrackerInfo>>> ConnectionsAction::closeConnections()
{
    return _closeThenRead([](CoreController &core) { return core.closeConnections(); },
                          QStringLiteral("closeConnections"));
}

QCoro::Task<std::optional<QList<TrackerInfo>>> ConnectionsAction::_closeThenRead(
    std::function<QCoro::Task<>(CoreController &)> close, QString what)
{
    CoreController *core = _container.read(coreHandlerProvider);
    if (!core)
        co_return std::nullopt;
    const std::weak_ptr<ConnectionsAction> weak = weak_from_this();
    std::exception_ptr failure;
    try {
        co_await close(*core);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logCloseOrReadFailure(what, failure);
    const std::shared_ptr<ConnectionsAction> self = weak.lock();
    if (!self)
        co_return std::nullopt;
    std::optional<QList<TrackerInfo>> remaining = co_await self->readConnections();
    co_return remaining;
}

QCoro::Task<qint64> ConnectionsAction::connectionCount()
{
    CoreController *core = _container.read(coreHandlerProvider);
    return (core ? *core : coreController()).getConnectionCount();
}
