#pragma once

// The event-loop side of one database: its worker, the lookup of its file
// and the notices of committed writes. Shared by the database object, its
// transactions and (weakly) its queries.

#include "app/database/database_connection.h"
#include "app/database/database_worker.h"
#include "app/database/schema_migration.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace dbcore {

class ChangeNotifier : public QObject
{
    Q_OBJECT

signals:
    // After each commit, with the tables it wrote.
    void tablesChanged(const QStringList &tables);
};

class DatabaseCore : public std::enable_shared_from_this<DatabaseCore>
{
public:
    DatabaseCore(DatabaseConnection connection, MigrationStrategy migration);

    // Starts the path lookup on the first call.
    [[nodiscard]] QFuture<std::exception_ptr> post(int lane, LaneStep step, DatabaseWorker::Work work);
    [[nodiscard]] int newLane() { return _worker.newLane(); }
    [[nodiscard]] ChangeNotifier &notifier() { return _notifier; }

private:
    void startOpening();

    DatabaseConnection _connection;
    bool _openingStarted = false;
    // Declared before the worker, which is stopped first and may still
    // post notices while it finishes.
    ChangeNotifier _notifier;
    DatabaseWorker _worker;
};

} // namespace dbcore
