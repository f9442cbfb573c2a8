/*
 * Checks that one lock object at a time can hold a data folder, against a second object, another
 * process and child processes, and that a failed attempt says why. The lock file's path comes from
 * a static resolver shared by all locks, which the fixture points into a temporary folder and
 * restores afterwards. Tests look at the result of `acquire()`, then at `failure()` and the
 * captured log: a lock held elsewhere is not logged, other failures give one warning.
 */
#include "app/startup_data/startup/single_instance_lock.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_env.h"

#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace filetest;

class SingleInstanceLockTest : public ::testing::Test
{
protected:
    // `_previous` is already initialised when this body runs, so it has saved the old resolver
    // before `pointAt` replaces it.
    SingleInstanceLockTest() { pointAt(lockPath); }
    ~SingleInstanceLockTest() override { SingleInstanceLock::resolvePath = _previous; }

    static void pointAt(const QString &path)
    {
        // The path is captured by value because the resolver outlives this call and runs only when
        // a lock is acquired.
        SingleInstanceLock::resolvePath = [path]() -> QCoro::Task<QString> { co_return path; };
    }

    void expectOneWarning() const
    {
        // Stops this helper before `first()` is called on an empty list.
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] single instance lock acquire failed ")))
            << log.lines().first().toStdString();
    }

    QTemporaryDir dir{testenv::homeDir() + QStringLiteral("/lock-XXXXXX")};
    QString lockPath = dir.filePath(QStringLiteral("Brannock.lock"));
    LogCapture log;

private:
    SingleInstanceLock::PathResolver _previous = SingleInstanceLock::resolvePath;
};

TEST_F(SingleInstanceLockTest, HoldsTheFolderUntilTheHandleCloses)
{
    // A file left behind must not count as a held lock; only the lock on the open file does.
    put(lockPath, "left by an earlier run");
    auto first = std::make_unique<SingleInstanceLock>();
    ASSERT_TRUE(awaitTask(first->acquire()));
    EXPECT_TRUE(awaitTask(first->acquire())) << "asking again while holding it";
    EXPECT_EQ(first->failure(), std::nullopt);
    EXPECT_EQ(contentOf(lockPath), QByteArray()) << "opening it empties it";

    SingleInstanceLock second;
    EXPECT_FALSE(awaitTask(second.acquire()));
    ASSERT_TRUE(second.failure().has_value());
    // The kind is the same even though the holder is another object in this very process.
    EXPECT_EQ(second.failure()->kind, LockFailure::heldByAnotherProcess);

    // Destroying the holder frees the folder. The refused object can then try again, and success
    // clears its earlier failure.
    first.reset();
    EXPECT_TRUE(awaitTask(second.acquire()));
    EXPECT_EQ(second.failure(), std::nullopt);
}

TEST_F(SingleInstanceLockTest, SecondProcessOnTheSameFolderIsRefused)
{
    // The child reports through `ready` once it has tried for the lock, and waits on `release`
    // until the parent lets it go.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Encoded before the fork because it allocates memory, which the child must not do.
    const QByteArray native = QFile::encodeName(lockPath);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls after a fork of a threaded process.
        ::close(release[1]);
        ::close(ready[0]);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0600);
        // The outcome is sent either way, so a child that fails to get the lock shows up as `n`
        // rather than leaving the parent waiting.
        const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        // Blocks until the parent closes its end and the read meets the end of the pipe. That
        // works only because the child has closed its own copy of the write end.
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // The read returns only after the child has tried for the lock, so the attempt below cannot
    // run ahead of it.
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    SingleInstanceLock lock;
    EXPECT_FALSE(awaitTask(lock.acquire()));
    // A running copy is expected: the caller says so; nothing is logged here.
    EXPECT_EQ(log.lines(), QStringList()) << log.lines().join(u'\n').toStdString();
    ASSERT_TRUE(lock.failure().has_value());
    EXPECT_EQ(lock.failure()->kind, LockFailure::heldByAnotherProcess);
    EXPECT_TRUE(lock.failure()->text.contains(QStringLiteral("Resource temporarily unavailable")))
        << lock.failure()->text.toStdString();

    ::close(release[1]);
    ::close(ready[0]);
    // Waiting for the child to end matters: its lock is released when its descriptor closes, and
    // trying earlier would be a race.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(awaitTask(lock.acquire())) << "free once the other process has ended";
}

TEST_F(SingleInstanceLockTest, ChildProcessesDoNotKeepTheFolderLocked)
{
    auto lock = std::make_unique<SingleInstanceLock>();
    ASSERT_TRUE(awaitTask(lock->acquire()));
    QProcess child;
    // Started while the lock is held. A child that inherited the descriptor would keep the lock
    // alive for as long as it sleeps, and the second lock would be refused.
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());
    lock.reset();

    SingleInstanceLock next;
    EXPECT_TRUE(awaitTask(next.acquire()));
    child.kill();
    child.waitForFinished();
}

TEST_F(SingleInstanceLockTest, OtherFailuresAreToldApartFromAHeldLock)
{
    put(dir.filePath(QStringLiteral("plain-file")), "x");
    QDir(dir.path()).mkdir(QStringLiteral("read-only"));
    // Mode 0500 lets the folder be listed and entered but no file be created in it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("read-only"))).constData(), 0500), 0);
    struct Case
    {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("missing/Brannock.lock"))},
        {"folder is a file", dir.filePath(QStringLiteral("plain-file/Brannock.lock"))},
        {"unwritable folder", dir.filePath(QStringLiteral("read-only/Brannock.lock"))},
        {"path names a folder", dir.path()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (::geteuid() == 0 && QLatin1String(c.name) == QLatin1String("unwritable folder"))
            continue; // permissions do not bind root
        // Each case must produce its own single warning, so lines of the case before are dropped.
        log.clear();
        pointAt(c.path);
        SingleInstanceLock lock;
        EXPECT_FALSE(awaitTask(lock.acquire()));
        expectOneWarning();
        ASSERT_TRUE(lock.failure().has_value());
        EXPECT_EQ(lock.failure()->kind, LockFailure::other);
        EXPECT_TRUE(lock.failure()->text.contains(c.path)) << lock.failure()->text.toStdString();
    }
}

TEST_F(SingleInstanceLockTest, FailingPathLookupIsAnotherFailure)
{
    SingleInstanceLock::resolvePath = []() -> QCoro::Task<QString> {
        // The unreachable `co_return` below makes this lambda a coroutine. The exception is thus
        // raised when the task is awaited, as with a real lookup that fails, and not while the
        // resolver is being called.
        throw std::runtime_error("no application support folder");
        co_return QString();
    };
    SingleInstanceLock lock;
    EXPECT_FALSE(awaitTask(lock.acquire()));
    expectOneWarning();
    EXPECT_EQ(lock.failure(), (LockFailure{LockFailure::other, QStringLiteral("no application support folder")}));
}

} // namespace
