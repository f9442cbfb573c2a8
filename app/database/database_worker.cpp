/*
 * Feeds posted work to a single thread that alone uses the connection. post() queues a job and
 * hands back a future; on the worker, run() alternates between takeNext(), which opens the
 * connection first and then picks a job that may run, and execute(), which runs it and settles the
 * future. The queue, the path and the stop flag are shared under the mutex, while the connection,
 * the failure and the active lane belong to the worker and need no lock. No SQL and no callback
 * runs with the mutex held, so posting does not wait for a running statement.
 */
#include "app/database/database_worker.h"

#include "app/foundation/base/message_exception.h"
#include "app/database/sql_connection.h"

#include <pthread.h>

namespace dbcore {

namespace database_worker_detail {

std::exception_ptr closedError()
{
    return std::make_exception_ptr(MessageException(QStringLiteral("The database is closed.")));
}

std::exception_ptr endedTransactionError()
{
    return std::make_exception_ptr(MessageException(QStringLiteral("The transaction has already ended.")));
}

} // namespace database_worker_detail

using namespace database_worker_detail;

DatabaseWorker::DatabaseWorker(Opener opener, Notify notify)
    : _opener(std::move(opener))
    , _notify(std::move(notify))
{
    // Started in the body, once the other members are in place, since run() uses them at once.
    _thread = std::jthread([this] {
        pthread_setname_np(pthread_self(), "database");
        run();
    });
}

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void DatabaseWorker::openAt(QString path)
{
    {
        std::lock_guard lock(_mutex);
        // The first of openAt() and failOpening() to arrive wins; a later call to either changes
        // nothing.
        if (!_path && !_openFailure)
            _path = std::move(path);
    }
    _wake.notify_all();
}

void DatabaseWorker::failOpening(std::exception_ptr error)
{
    {
        std::lock_guard lock(_mutex);
        if (!_path && !_openFailure)
            _openFailure = std::move(error);
    }
    _wake.notify_all();
}

int DatabaseWorker::newLane()
{
    std::lock_guard lock(_mutex);
    // Counting up before returning makes 1 the first lane, so 0 stays reserved for work outside
    // transactions.
    return ++_lastLane;
}

QFuture<std::exception_ptr> DatabaseWorker::post(int lane, LaneStep step, Work work)
{
    Job job{.lane = lane, .step = step, .work = std::move(work)};
    QFuture<std::exception_ptr> future = job.promise.future();
    job.promise.start();
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_all();
    return future;
}

void DatabaseWorker::run()
{
    while (auto job = takeNext())
        execute(*job);
    _connection.reset();
}

std::optional<DatabaseWorker::Job> DatabaseWorker::takeNext()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        if (!_opened) {
            if (_path || _openFailure || _stopping) {
                lock.unlock();
                open();
                lock.lock();
                continue;
            }
        } else {
            auto it = _jobs.begin();
            // With lane 3 active and jobs of lanes 0, 5 and 3 queued, the third job is taken and
            // the other two keep their places.
            if (_activeLane != 0) {
                while (it != _jobs.end() && it->lane != _activeLane)
                    ++it;
            }
            if (it != _jobs.end()) {
                Job job = std::move(*it);
                _jobs.erase(it);
                return job;
            }
            if (_stopping) {
                if (_activeLane == 0)
                    return std::nullopt;
                // Nothing can end this transaction any more: its owner is
                // gone with the database.
                _activeLane = 0;
                lock.unlock();
                if (_connection && _connection->inTransaction()) {
                    try {
                        _connection->exec(QStringLiteral("ROLLBACK"));
                    } catch (const std::exception &) {
                    }
                    _connection->discardWrites();
                }
                lock.lock();
                continue;
            }
        }
        _wake.wait(lock);
    }
}

void DatabaseWorker::open()
{
    std::optional<QString> path;
    std::exception_ptr failure;
    {
        std::lock_guard lock(_mutex);
        path = _path;
        failure = _openFailure;
    }
    if (path) {
        try {
            _connection = _opener(*path);
        } catch (...) {
            _failure = std::current_exception();
        }
    } else {
        // Stopping before a path or a failure came in ends here too: jobs still queued then fail
        // as closed instead of waiting.
        _failure = failure ? failure : closedError();
    }
    _opened = true;
}

void DatabaseWorker::execute(Job &job)
{
    std::exception_ptr error;
    if (job.step == LaneStep::close) {
        _connection.reset();
        _failure = closedError();
    } else if (_failure) {
        error = _failure;
    } else if (job.lane != 0 && job.lane != _activeLane && job.step != LaneStep::begin) {
        error = endedTransactionError();
    } else {
        try {
            job.work(*_connection);
            // Set only after the work succeeded. When a begin fails, the later steps of its lane
            // fail as ended and other lanes go on.
            if (job.step == LaneStep::begin)
                _activeLane = job.lane;
        } catch (...) {
            error = std::current_exception();
        }
    }
    // Done even when the ending work failed, or the other lanes would wait forever.
    if (job.step == LaneStep::end && job.lane == _activeLane)
        _activeLane = 0;
    if (_connection && !_connection->inTransaction()) {
        const QStringList tables = _connection->takeWrites();
        if (!tables.isEmpty())
            _notify(tables);
    }
    job.promise.addResult(error);
    job.promise.finish();
}

} // namespace dbcore
