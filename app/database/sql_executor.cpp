/*
 * Carries SQL from coroutines on the event loop to the database worker and brings the outcome
 * back. Work is posted to a lane, and its future gives a null exception pointer for success or the
 * failure, which awaitOutcome raises in the waiting coroutine; rows and results travel separately,
 * in storage shared with the posted lambda. A transaction opens its lane with a begin step and
 * closes it with an end step, sent by commit, rollback or the destructor. A watched query posts
 * its statement again when tables it reads are reported as changed.
 */
#include "app/database/sql_executor.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/database/database_core.h"
#include "app/database/sql_connection.h"

#include <QFutureWatcher>
#include <QPromise>

#include <QCoro/QCoroFuture>

namespace dbcore {

namespace sql_executor_detail {

std::exception_ptr closedDatabase()
{
    return std::make_exception_ptr(MessageException(QStringLiteral("The database is closed.")));
}

// Work sent from a coroutine is built into a local before any co_await:
// GCC 12 mishandles lambda temporaries inside co_await expressions.
QFuture<std::exception_ptr> postWork(const std::shared_ptr<DatabaseCore> &core, int lane, LaneStep step,
                                     DatabaseWorker::Work work)
{
    return core->post(lane, step, std::move(work));
}

QFuture<std::exception_ptr> failedNow(std::exception_ptr error)
{
    QPromise<std::exception_ptr> promise;
    promise.start();
    promise.addResult(std::move(error));
    promise.finish();
    return promise.future();
}

// Quiet: the failure being reported is the one that led here.
void rollBackQuietly(SqlConnection &connection, const QString &statement)
{
    try {
        // SQLite ends the transaction by itself on some errors, such as a full disk; another
        // ROLLBACK would then fail.
        if (connection.inTransaction())
            connection.exec(statement);
    } catch (const std::exception &) {
    }
}

// SQLite has no nested BEGIN, so inside an open transaction the batch becomes a savepoint; its
// changes then last only if the outer transaction commits.
void runAll(SqlConnection &connection, const Batch &batch)
{
    const bool nested = connection.inTransaction();
    connection.exec(nested ? QStringLiteral("SAVEPOINT batch") : QStringLiteral("BEGIN"));
    try {
        batch.forEachStatement([&](const SqlStatement &statement) { connection.forEachRow(statement, {}); });
        connection.exec(nested ? QStringLiteral("RELEASE batch") : QStringLiteral("COMMIT"));
    } catch (...) {
        if (nested) {
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to
            // follow. Noted writes stay, because the set also holds tables written earlier in the
            // outer transaction.
            rollBackQuietly(connection, QStringLiteral("ROLLBACK TO batch"));
            rollBackQuietly(connection, QStringLiteral("RELEASE batch"));
        } else {
            rollBackQuietly(connection, QStringLiteral("ROLLBACK"));
            connection.discardWrites();
        }
        throw;
    }
}

bool readsAnyOf(const QStringList &reads, const QStringList &tables)
{
    for (const QString &table : tables) {
        if (reads.contains(table))
            return true;
    }
    return false;
}

} // namespace sql_executor_detail

using namespace sql_executor_detail;

QFuture<std::exception_ptr> postRows(std::weak_ptr<DatabaseCore> core, int lane, SqlStatement statement,
                                     RowSink onRow)
{
    const auto owner = core.lock();
    if (!owner)
        return failedNow(closedDatabase());
    return postWork(owner, lane, LaneStep::work,
                    [statement = std::move(statement), onRow = std::move(onRow)](SqlConnection &connection) {
                        connection.forEachRow(statement, onRow);
                    });
}

QCoro::Task<> awaitOutcome(QFuture<std::exception_ptr> done)
{
    const std::exception_ptr error = co_await done;
    if (error)
        std::rethrow_exception(error);
}

void failTooManyRows(qsizetype count)
{
    throw MessageException(QStringLiteral("Expected at most one row, but the query gave %1.").arg(count));
}

} // namespace dbcore

using namespace dbcore;

QueryWatch::QueryWatch(QObject *context, Source source)
    : QObject(context)
    , _source(std::move(source))
{
    // Connected before the first run is posted, so a commit that comes during that run is noticed.
    if (const auto core = _source.core.lock())
        connect(&core->notifier(), &ChangeNotifier::tablesChanged, this, &QueryWatch::tablesChanged);
    start();
}

void QueryWatch::tablesChanged(const QStringList &tables)
{
    if (!readsAnyOf(_source.reads, tables))
        return;
    // One run at a time, since the runs of a watch share one buffer. However many commits arrive
    // meanwhile, they lead to a single rerun from finished.
    if (_running) {
        _stale = true;
        return;
    }
    start();
}

void QueryWatch::start()
{
    const auto core = _source.core.lock();
    if (!core) {
        // Queued, so the failure comes after the constructor has returned and the caller can hold
        // the watch; deleting the watch first drops the call.
        QMetaObject::invokeMethod(this, [this] { finished(closedDatabase()); }, Qt::QueuedConnection);
        return;
    }
    _running = true;
    _stale = false;
    // Clears leftovers of an overtaken or failed run. No run is under way here, so the worker is
    // not touching the buffer.
    _source.begin();
    auto *watcher = new QFutureWatcher<std::exception_ptr>(this);
    // Connected before setFuture so that a run that ends at once is still seen. The watcher is a
    // child of the watch, so deleting the watch also ends this callback.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const std::exception_ptr error = watcher->result();
        watcher->deleteLater();
        finished(error);
    });
    // The lambda holds copies of the statement and the sink, as a run already posted can outlast
    // the watch.
    watcher->setFuture(core->post(_source.lane, LaneStep::work,
                                  [statement = _source.statement, onRow = _source.onRow](SqlConnection &connection) {
                                      connection.forEachRow(statement, onRow);
                                  }));
}

void QueryWatch::finished(std::exception_ptr error)
{
    // Cleared before delivery, so a change reported while the listener runs starts a new run
    // instead of only marking this one stale.
    _running = false;
    if (_stale && !error) {
        start();
        return;
    }
    // What the listener does must not reach the event loop.
    // Copies: a listener may delete this watch.
    const auto deliver = _source.deliver;
    const auto fail = _source.fail;
    try {
        if (!error)
            deliver();
        else if (fail)
            fail(error);
        else
            commonPrint().log(QStringLiteral("Watched query failed: ") + compactError(error), LogLevel::warning);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("A database watcher failed: ") + compactError(e), LogLevel::error);
    } catch (...) {
        commonPrint().log(QStringLiteral("A database watcher failed."), LogLevel::error);
    }
}

QCoro::Task<SqlResult> SqlExecutor::execute(SqlStatement statement) const
{
    // Shared with the posted lambda, so the worker still has somewhere to write if the waiting
    // coroutine is destroyed. It is read only after the future has finished.
    auto result = std::make_shared<SqlResult>();
    QFuture<std::exception_ptr> done =
        postWork(_core, _lane, LaneStep::work, [result, statement = std::move(statement)](SqlConnection &connection) {
            *result = connection.run(statement);
        });
    co_await awaitOutcome(std::move(done));
    co_return std::move(*result);
}

QCoro::Task<qint64> SqlExecutor::customStatement(QString sql, QList<SqlValue> args, QStringList writes) const
{
    SqlStatement statement{std::move(sql), std::move(args), std::move(writes)};
    const SqlResult result = co_await execute(std::move(statement));
    co_return result.changes;
}

QCoro::Task<> SqlExecutor::runBatch(Batch batch) const
{
    if (batch.isEmpty())
        co_return;
    QFuture<std::exception_ptr> done =
        postWork(_core, _lane, LaneStep::work,
                 [batch = std::move(batch)](SqlConnection &connection) { runAll(connection, batch); });
    co_await awaitOutcome(std::move(done));
}

Query<SqlRow> SqlExecutor::customSelect(QString sql, QList<SqlValue> args, QStringList reads) const
{
    return Query<SqlRow>(_core, _lane, SqlStatement{std::move(sql), std::move(args), {}}, std::move(reads),
                         [](const SqlRow &row, QList<SqlRow> &out) { out.append(row); });
}

Transaction::Transaction(std::shared_ptr<DatabaseCore> core, int lane)
    : SqlExecutor(std::move(core), lane)
{
}

// A destructor cannot await, so the rollback is posted and its future dropped. The end step is
// still needed to close the lane.
Transaction::~Transaction()
{
    if (_ended)
        return;
    (void)_core->post(_lane, LaneStep::end, [](SqlConnection &connection) {
        rollBackQuietly(connection, QStringLiteral("ROLLBACK"));
        connection.discardWrites();
    });
}

QCoro::Task<std::unique_ptr<Transaction>> Transaction::begin(std::shared_ptr<DatabaseCore> core)
{
    const int lane = core->newLane();
    // Made before BEGIN is awaited: if this coroutine is destroyed while waiting, the destructor
    // posts the rollback.
    std::unique_ptr<Transaction> transaction(new Transaction(core, lane));
    QFuture<std::exception_ptr> begun = postWork(core, lane, LaneStep::begin, [](SqlConnection &connection) {
        connection.exec(QStringLiteral("BEGIN"));
    });
    core.reset();
    const std::exception_ptr failure = co_await begun;
    if (failure) {
        // A lane that never began has nothing to end.
        transaction->_ended = true;
        std::rethrow_exception(failure);
    }
    co_return transaction;
}

QCoro::Task<> Transaction::commit()
{
    // Set before posting, so the destructor does not send a second end step for the lane, even
    // when COMMIT fails.
    _ended = true;
    QFuture<std::exception_ptr> done = postWork(_core, _lane, LaneStep::end, [](SqlConnection &connection) {
        try {
            connection.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // A commit refused (a deferred foreign key) leaves the
            // transaction open: nothing of it may stay.
            rollBackQuietly(connection, QStringLiteral("ROLLBACK"));
            // Otherwise the next takeWrites would also give tables whose changes were undone.
            connection.discardWrites();
            throw;
        }
    });
    co_await awaitOutcome(std::move(done));
}

QCoro::Task<> Transaction::rollback()
{
    _ended = true;
    QFuture<std::exception_ptr> done = postWork(_core, _lane, LaneStep::end, [](SqlConnection &connection) {
        rollBackQuietly(connection, QStringLiteral("ROLLBACK"));
        connection.discardWrites();
    });
    co_await awaitOutcome(std::move(done));
}
