#pragma once

// Running statements: one at a time, in batches, inside transactions, and
// as queries that can be run once or watched.
//
// Everything is awaited from the event loop; the statements run on the
// database's worker in submission order. A watched query emits once when
// it is watched and again after each commit that writes a table it reads.

#include "app/database/sql_value.h"

#include <QFuture>
#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SqlConnection;

namespace dbcore {
class DatabaseCore;

using RowSink = std::function<void(const SqlRow &row)>;

// Posts `statement` to run in `lane`, handing its rows to `onRow` on the
// worker. The future gives the run's failure, or nothing.
QFuture<std::exception_ptr> postRows(std::weak_ptr<DatabaseCore> core, int lane, SqlStatement statement,
                                     RowSink onRow);
// Waits for posted work and raises its failure.
QCoro::Task<> awaitOutcome(QFuture<std::exception_ptr> done);

[[noreturn]] void failTooManyRows(qsizetype count);
} // namespace dbcore

// Statements that run together: all of them or, when one fails, none.
class Batch
{
public:
    // A run of statements made one at a time on the database's thread as the
    // batch runs: statement i is `make(i)`. A batch of many rows then never
    // holds them all in memory at once. `make` must only read what it holds.
    struct Each
    {
        qsizetype count = 0;
        std::function<SqlStatement(qsizetype)> make;
    };

    void add(SqlStatement statement)
    {
        _steps.append(Step{std::move(statement), {}});
        ++_size;
    }
    void addEach(qsizetype count, std::function<SqlStatement(qsizetype)> make)
    {
        if (count <= 0)
            return;
        _steps.append(Step{{}, Each{count, std::move(make)}});
        _size += count;
    }
    // Room for `count` more statements added one by one.
    void reserve(qsizetype count) { _steps.reserve(_steps.size() + count); }
    [[nodiscard]] bool isEmpty() const { return _size == 0; }
    // The number of statements the batch runs.
    [[nodiscard]] qsizetype size() const { return _size; }

    // Runs `run` on every statement in order.
    template <class F>
    void forEachStatement(F &&run) const
    {
        for (const Step &step : _steps) {
            if (!step.each.make) {
                run(step.statement);
                continue;
            }
            for (qsizetype i = 0; i < step.each.count; ++i)
                run(step.each.make(i));
        }
    }

private:
    struct Step
    {
        SqlStatement statement;
        Each each;
    };
    QList<Step> _steps;
    qsizetype _size = 0;
};

// Keeps a query watched for as long as it lives; a child of the context
// given to `watch`, so it ends with it (or earlier, when deleted).
class QueryWatch : public QObject
{
public:
    struct Source
    {
        std::weak_ptr<dbcore::DatabaseCore> core;
        int lane = 0;
        SqlStatement statement;
        QStringList reads;
        // On the worker, for each row of a run.
        dbcore::RowSink onRow;
        // On the event loop: before a run, after a run that succeeded, after
        // one that failed.
        std::function<void()> begin;
        std::function<void()> deliver;
        std::function<void(std::exception_ptr)> fail;
    };

    QueryWatch(QObject *context, Source source);

private:
    void tablesChanged(const QStringList &tables);
    void start();
    void finished(std::exception_ptr error);

    Source _source;
    bool _running = false;
    // A write committed while a run was under way: its result is stale.
    bool _stale = false;
};

// A query whose rows each become zero or one T.
template <class T>
class Query
{
public:
    using Collect = std::function<void(const SqlRow &row, QList<T> &out)>;

    Query(std::weak_ptr<dbcore::DatabaseCore> core, int lane, SqlStatement statement, QStringList reads,
          Collect collect)
        : _core(std::move(core))
        , _lane(lane)
        , _statement(std::move(statement))
        , _reads(std::move(reads))
        , _collect(std::move(collect))
    {
    }

    // Runs the query once.
    [[nodiscard]] QCoro::Task<QList<T>> get() const
    {
        // Built outside the co_await expression: GCC 12 mishandles lambda
        // temporaries there.
        auto rows = std::make_shared<QList<T>>();
        dbcore::RowSink sink = [rows, collect = _collect](const SqlRow &row) { collect(row, *rows); };
        QFuture<std::exception_ptr> done = dbcore::postRows(_core, _lane, _statement, std::move(sink));
        co_await dbcore::awaitOutcome(std::move(done));
        co_return std::move(*rows);
    }

    // Nothing for no row, the row for one; more than one fails.
    [[nodiscard]] QCoro::Task<std::optional<T>> getSingleOrNull() const
    {
        QList<T> rows = co_await get();
        if (rows.size() > 1)
            dbcore::failTooManyRows(rows.size());
        co_return rows.isEmpty() ? std::nullopt : std::optional<T>(rows.takeFirst());
    }

    // Emits the rows now and after every commit that writes a table the
    // query reads, until `context` (not null; it owns the returned watch)
    // or the watch is deleted. Failures of a run go to `onError`; a run
    // overtaken by a commit is run again and only its result is emitted.
    QueryWatch *watch(QObject *context, std::function<void(QList<T>)> onData,
                      std::function<void(std::exception_ptr)> onError = {}) const
    {
        auto buffer = std::make_shared<QList<T>>();
        QueryWatch::Source source{
            .core = _core,
            .lane = _lane,
            .statement = _statement,
            .reads = _reads,
            .onRow = [buffer, collect = _collect](const SqlRow &row) { collect(row, *buffer); },
            .begin = [buffer] { buffer->clear(); },
            .deliver = [buffer, onData = std::move(onData)] { onData(std::exchange(*buffer, QList<T>())); },
            .fail = std::move(onError),
        };
        return new QueryWatch(context, std::move(source));
    }

    [[nodiscard]] const SqlStatement &statement() const { return _statement; }
    [[nodiscard]] const QStringList &reads() const { return _reads; }

private:
    std::weak_ptr<dbcore::DatabaseCore> _core;
    int _lane = 0;
    SqlStatement _statement;
    QStringList _reads;
    Collect _collect;
};

// A query over one table whose rows that cannot be read are left out
// (and logged), so it yields only what could be read.
template <class T>
class NonNullSelectable : public Query<T>
{
public:
    using Query<T>::Query;
};

// Runs statements on a database: the database itself, or one of its
// transactions (transaction.h).
class SqlExecutor
{
public:
    // Runs one statement; the tables it writes notify their watchers once
    // it has committed.
    [[nodiscard]] QCoro::Task<SqlResult> execute(SqlStatement statement) const;
    // A statement with values bound to its `?` placeholders; gives the
    // number of rows it changed.
    [[nodiscard]] QCoro::Task<qint64> customStatement(QString sql, QList<SqlValue> args = {},
                                                      QStringList writes = {}) const;
    // Runs every statement of the batch in one transaction (a savepoint
    // inside a transaction): a failure keeps nothing of it.
    [[nodiscard]] QCoro::Task<> runBatch(Batch batch) const;
    template <class F>
    [[nodiscard]] QCoro::Task<> batch(F fill) const
    {
        Batch b;
        fill(b);
        return runBatch(std::move(b));
    }

    // A query whose rows `map` turns into values; a row that `map` refuses
    // fails the whole run.
    template <class T>
    [[nodiscard]] Query<T> select(SqlStatement statement, QStringList reads, std::function<T(const SqlRow &)> map) const
    {
        return Query<T>(_core, _lane, std::move(statement), std::move(reads),
                        [map = std::move(map)](const SqlRow &row, QList<T> &out) { out.append(map(row)); });
    }
    [[nodiscard]] Query<SqlRow> customSelect(QString sql, QList<SqlValue> args, QStringList reads) const;

    [[nodiscard]] std::weak_ptr<dbcore::DatabaseCore> core() const { return _core; }
    [[nodiscard]] int lane() const { return _lane; }

protected:
    SqlExecutor(std::shared_ptr<dbcore::DatabaseCore> core, int lane)
        : _core(std::move(core))
        , _lane(lane)
    {
    }
    ~SqlExecutor() = default;

    std::shared_ptr<dbcore::DatabaseCore> _core;
    int _lane = 0;
};

// One transaction of a database. Its statements run in its own lane: other
// work of the database waits until it commits or rolls back.
class Transaction : public SqlExecutor
{
public:
    // Rolls back when it was neither committed nor rolled back.
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Begins a transaction on the database of `core`; fails when BEGIN does.
    [[nodiscard]] static QCoro::Task<std::unique_ptr<Transaction>> begin(std::shared_ptr<dbcore::DatabaseCore> core);

    // Commits; when the commit fails, rolls back and raises its failure.
    [[nodiscard]] QCoro::Task<> commit();
    [[nodiscard]] QCoro::Task<> rollback();

private:
    Transaction(std::shared_ptr<dbcore::DatabaseCore> core, int lane);
    bool _ended = false;
};
