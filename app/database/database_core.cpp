/*
 * Links the event loop to the database worker: the first post starts the path lookup, work is
 * handed to the worker meanwhile, and the lookup's outcome then opens the file or fails the
 * opening.
 */
#include "app/database/database_core.h"

#include "app/database/sql_connection.h"

namespace dbcore {

DatabaseCore::DatabaseCore(DatabaseConnection connection, MigrationStrategy migration)
    : _connection(std::move(connection))
    , _worker([migration = std::move(migration)](const QString &path) { return openDatabaseFile(path, migration); },
              [notifier = &_notifier](const QStringList &tables) {
                  // Queued, so the signal is emitted in the notifier's thread, not the worker's.
                  QMetaObject::invokeMethod(
                      notifier, [notifier, tables] { emit notifier->tablesChanged(tables); }, Qt::QueuedConnection);
              })
{
}

QFuture<std::exception_ptr> DatabaseCore::post(int lane, LaneStep step, DatabaseWorker::Work work)
{
    if (!_openingStarted)
        startOpening();
    return _worker.post(lane, step, std::move(work));
}

void DatabaseCore::startOpening()
{
    // Set before the lookup starts, so posts made while it is suspended do not start another.
    _openingStarted = true;
    // Passed as parameters, not captured: the coroutine frame keeps its parameters, while captures
    // would die with the lambda when startOpening returns.
    auto lookUp = [](std::weak_ptr<DatabaseCore> weak, DatabaseConnection connection) -> QCoro::Task<> {
        std::optional<QString> path;
        std::exception_ptr failure;
        try {
            path = co_await connection.path();
        } catch (...) {
            failure = std::current_exception();
        }
        const auto core = weak.lock();
        if (!core)
            co_return;
        if (path)
            core->_worker.openAt(*path);
        else
            core->_worker.failOpening(failure);
    };
    lookUp(weak_from_this(), _connection);
}

} // namespace dbcore
