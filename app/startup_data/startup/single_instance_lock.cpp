#include "app/startup_data/startup/single_instance_lock.h"

#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/common_print.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace single_instance_lock_detail {

// Opens (creating and emptying) the lock file and takes the lock; gives the
// open handle. Raises `FileSystemException`; a lock held elsewhere fails
// with EWOULDBLOCK.
int lockNow(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileSystemException(QStringLiteral("Cannot open"), path, errno);
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        throw FileSystemException(QStringLiteral("Cannot lock"), path, error);
    }
    return fd;
}

} // namespace single_instance_lock_detail

SingleInstanceLock::PathResolver SingleInstanceLock::resolvePath = [] { return appPath().lockFilePath(); };

SingleInstanceLock::~SingleInstanceLock()
{
    if (_fd >= 0)
        ::close(_fd);
}

QCoro::Task<bool> SingleInstanceLock::acquire()
{
    if (_fd >= 0)
        co_return true;
    LockFailure failure;
    try {
        const PathResolver resolve = resolvePath;
        const QString path = co_await resolve();
        _fd = single_instance_lock_detail::lockNow(path);
        _failure.reset();
        co_return true;
    } catch (const FileSystemException &e) {
        failure.kind = e.osError() == EWOULDBLOCK ? LockFailure::heldByAnotherProcess : LockFailure::other;
        failure.text = compactError(e);
    } catch (const std::exception &e) {
        failure.text = compactError(e);
    }
    // A running copy holding the lock is an expected outcome, told by the
    // caller in one line; only a lock that cannot be taken at all warns.
    if (failure.kind != LockFailure::heldByAnotherProcess)
        commonPrint().log(QStringLiteral("single instance lock acquire failed ") + failure.text, LogLevel::warning);
    _failure = failure;
    co_return false;
}

SingleInstanceLock &singleInstanceLock()
{
    static SingleInstanceLock instance;
    return instance;
}
