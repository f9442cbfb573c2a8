/*
 * Builds the store around one shared DatabaseCore, which the SqlExecutor base receives, and adds
 * the process-wide instance, profile deletion, closing and the rollback that transaction() uses.
 */
#include "app/database/database.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/database/database_core.h"

#include <QCoro/QCoroFuture>

Database::Database(DatabaseConnection connection, MigrationStrategy migration, QObject *parent)
    : QObject(parent)
    , SqlExecutor(std::make_shared<dbcore::DatabaseCore>(std::move(connection), std::move(migration)), 0)
{
}

Database::~Database() = default;

Database &appDatabase()
{
    static Database instance(Database::openConnection());
    return instance;
}

DatabaseConnection Database::openConnection()
{
    return DatabaseConnection([]() { return appPath().databasePath(); });
}

QCoro::Task<qint64> Database::deleteProfile(qint64 id) const
{
    return profiles.remove([id](const ProfilesTable &t) { return t.id.equals(id); });
}

QCoro::Task<> Database::close() const
{
    // The work is empty because the `close` step carries the request. Posting it to a store not
    // used before still starts the path lookup.
    QFuture<std::exception_ptr> done = _core->post(_lane, dbcore::LaneStep::close, [](SqlConnection &) {});
    co_await dbcore::awaitOutcome(std::move(done));
}

QCoro::Task<> Database::rollBack(Transaction &tx)
{
    // transaction() rethrows the body's failure after this call; an exception leaving here would
    // replace it.
    try {
        co_await tx.rollback();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Rolling back a transaction failed: ") + compactError(e), LogLevel::warning);
    }
}
