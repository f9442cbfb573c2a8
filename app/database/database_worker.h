#pragma once

// The one long-lived thread of a database, owning its connection. Work runs
// there one item after another in the order it was posted.
//
// Work belongs to a lane: lane 0 is the database outside any transaction,
// every transaction has a lane of its own. Once a transaction's first step
// has run, only work of its lane runs until its last step; work of other
// lanes waits in order, so a transaction sees nothing of the others and
// they see nothing of it before it commits.

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SqlConnection;

namespace dbcore {

enum class LaneStep {
    work,
    // The work begins the lane's transaction; the lane holds the
    // connection from then on.
    begin,
    // The work ends the lane's transaction; the lane lets go afterwards.
    end,
    // Closes the connection; later work fails.
    close,
};

class DatabaseWorker
{
public:
    using Work = std::function<void(SqlConnection &)>;
    using Opener = std::function<std::unique_ptr<SqlConnection>(const QString &path)>;
    // Called on the worker with the tables of each commit.
    using Notify = std::function<void(const QStringList &tables)>;

    DatabaseWorker(Opener opener, Notify notify);
    // Runs what is still posted, closes the connection and ends the thread.
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // The connection opens once the path is known; work waits until then.
    void openAt(QString path);
    // The path could not be found: every work item fails with `error`.
    void failOpening(std::exception_ptr error);

    [[nodiscard]] int newLane();
    // The future gives the work's failure, or nothing.
    [[nodiscard]] QFuture<std::exception_ptr> post(int lane, LaneStep step, Work work);

private:
    struct Job
    {
        int lane = 0;
        LaneStep step = LaneStep::work;
        Work work;
        QPromise<std::exception_ptr> promise;
    };

    void run();
    // The next job that may run now; waits for one. Nothing once stopping
    // and nothing is left.
    std::optional<Job> takeNext();
    void open();
    void execute(Job &job);

    Opener _opener;
    Notify _notify;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::optional<QString> _path;
    std::exception_ptr _openFailure;
    bool _stopping = false;
    int _lastLane = 0;

    // Worker thread only.
    std::unique_ptr<SqlConnection> _connection;
    std::exception_ptr _failure;
    bool _opened = false;
    int _activeLane = 0;

    // Joined, not only waited for: once the worker is gone, so is its
    // thread, to the last of its exit.
    std::jthread _thread;
};

} // namespace dbcore
