/*
 * Does the app's file work straight on POSIX calls, so each failure carries its errno in a
 * `FileSystemException`. Blocking helpers sit in `file_ops_detail` and `fileops`; the coroutines
 * at the end wrap them in a closure, run it through `onWorker`, and raise a worker's failure again
 * after the await. Replacements that must not be seen half done follow one order: fill a temporary
 * file beside the target, flush, close, rename, then flush the folder. Plain writes and copies
 * truncate the target in place instead.
 */
#include "app/common/files/file_ops.h"

#include "app/foundation/base/unique_id.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The message is fixed here, for example "Cannot open /a/b: No such file or directory"; path and
// error number are also kept apart so that callers can branch on the number, as `createIfMissing`
// does with EEXIST.
FileSystemException::FileSystemException(const QString &operation, const QString &path, int osError)
    : std::runtime_error(QStringLiteral("%1 %2: %3")
                             .arg(operation, path, QString::fromLocal8Bit(std::strerror(osError)))
                             .toStdString())
    , _path(path)
    , _osError(osError)
{
}

namespace file_ops_detail {

constexpr mode_t ownerFileMode = 0600;
constexpr mode_t ownerDirMode = 0700;
// Ten attempts mean nine pauses between them, so a rename that keeps failing is reported after at
// least 450 ms.
constexpr int renameAttempts = 10;
constexpr std::chrono::milliseconds renameRetryDelay{50};

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// The default argument reads errno at the moment of the call, so call this directly after the
// failed system call, before other work can overwrite the value.
[[noreturn]] void failWith(const char *operation, const QString &path, int error = errno)
{
    throw FileSystemException(QString::fromLatin1(operation), path, error);
}

// A file descriptor that closes itself on every path out.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : _fd(fd)
    {
    }
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    // Two owners of one number would close it twice, and the second close could hit a descriptor
    // opened in between.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    [[nodiscard]] int get() const { return _fd; }
    // Closes now so that a failing close (a lost delayed write) is seen.
    void close(const QString &path)
    {
        // The number is given up before closing, so that the destructor does not close it again
        // when `failWith` throws.
        const int fd = _fd;
        _fd = -1;
        if (::close(fd) != 0)
            failWith("Cannot close", path);
    }

private:
    int _fd = -1;
};

Descriptor openFile(const QString &path, int flags)
{
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs the app starts. The mode counts only when
        // O_CREAT makes a new file; an existing one keeps its permissions.
        fd = ::open(nativePath(path).constData(), flags | O_CLOEXEC, ownerFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        failWith("Cannot open", path);
    // Works without a copy or move constructor because the returned temporary is built directly in
    // the caller's variable.
    return Descriptor(fd);
}

void writeAll(const Descriptor &fd, const QByteArray &bytes, const QString &path)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // One write may take only part of the bytes, so the loop goes on from where the last one
    // stopped; empty input writes nothing.
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWith("Cannot write", path);
        }
        data += written;
        left -= written;
    }
}

void syncToDisk(const Descriptor &fd, const QString &path)
{
    if (::fsync(fd.get()) != 0)
        failWith("Cannot flush", path);
}

bool exists(const QString &path)
{
    // lstat looks at the link itself, so a link whose target is gone still counts as existing.
    struct stat info;
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

void makeParentDirs(const QString &path)
{
    fileops::makeOwnerOnlyDirs(QFileInfo(path).absolutePath());
}

// Writes the complete temporary file of an atomic write and flushes it. A
// stale one (left by a crashed run with our process id) is replaced, never
// followed: the file is made exclusively after the old name is gone.
void writeTempFile(const QString &tempPath, const QByteArray &bytes)
{
    makeParentDirs(tempPath);
    if (::unlink(nativePath(tempPath).constData()) != 0 && errno != ENOENT)
        failWith("Cannot delete", tempPath);
    Descriptor fd = openFile(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    writeAll(fd, bytes, tempPath);
    syncToDisk(fd, tempPath);
    // Closed explicitly, so a late write error is raised before the caller goes on to the rename.
    fd.close(tempPath);
}

void removeQuietly(const QString &path)
{
    ::unlink(nativePath(path).constData());
}

// The rename itself is durable only once the folder is flushed; a failure
// here changes nothing the caller could act on.
void syncDir(const QString &dir)
{
    const int fd = ::open(nativePath(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void writeOver(const QString &path, const QByteArray &bytes)
{
    // O_TRUNC empties the file on opening, so a reader may see it empty or partly written until
    // this returns, and a failed write does not bring the old content back.
    makeParentDirs(path);
    Descriptor fd = openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    writeAll(fd, bytes, path);
    fd.close(path);
}

// Reads up to `size` bytes; 0 at the end of the file.
qsizetype readSome(const Descriptor &fd, char *into, qsizetype size, const QString &path)
{
    for (;;) {
        const ssize_t n = ::read(fd.get(), into, size_t(size));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            failWith("Cannot read", path);
    }
}

QByteArray readAtMost(const QString &path, qsizetype limit)
{
    Descriptor fd = openFile(path, O_RDONLY);
    QByteArray out(limit, Qt::Uninitialized);
    qsizetype got = 0;
    // A read may give fewer bytes than asked, so it repeats until the limit or the end of the
    // file. With a limit of 34, a 10-byte file gives 10 bytes.
    while (got < limit) {
        const qsizetype n = readSome(fd, out.data() + got, limit - got, path);
        if (n == 0)
            break;
        got += n;
    }
    out.truncate(got);
    return out;
}

void copyContent(const Descriptor &in, const QString &source, const Descriptor &out, const QString &target)
{
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // Moves 64 KiB at a time: 150000 bytes go as 65536, 65536 and 18928, then a read of 0 ends the
    // loop. `fromRawData` borrows the buffer without copying, which holds because `writeAll` is
    // done before the next read refills it.
    while (const qsizetype n = readSome(in, buffer.data(), buffer.size(), source))
        writeAll(out, QByteArray::fromRawData(buffer.constData(), n), target);
}

void copyOver(const QString &source, const QString &target)
{
    // The source is opened first, so an unreadable one fails before the target is truncated.
    Descriptor in = openFile(source, O_RDONLY);
    makeParentDirs(target);
    Descriptor out = openFile(target, O_WRONLY | O_CREAT | O_TRUNC);
    copyContent(in, source, out, target);
    out.close(target);
}

// A new file beside `path` named "<path>.<unique id>.tmp", made exclusively;
// `name` gets its path. Every writer gets its own, so overlapping writes of
// one target never share a temporary file.
Descriptor createSibling(const QString &path, QString &name)
{
    constexpr int attempts = 16;
    for (int attempt = 1;; ++attempt) {
        name = path + u'.' + uniqueId() + QStringLiteral(".tmp");
        try {
            return openFile(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        } catch (const FileSystemException &e) {
            // Only a name already taken is worth another try with a new id; other errors, and the
            // sixteenth clash, go to the caller.
            if (e.osError() != EEXIST || attempt == attempts)
                throw;
        }
    }
}

void copyAtomicallyNow(const QString &source, const QString &target)
{
    Descriptor in = openFile(source, O_RDONLY);
    makeParentDirs(target);
    QString temp;
    Descriptor out = createSibling(target, temp);
    try {
        copyContent(in, source, out, temp);
        syncToDisk(out, temp);
        // Flush and close come before the rename, so their errors surface while the target still
        // has its old content.
        out.close(temp);
        fileops::renameFunction()(temp, target);
    } catch (...) {
        removeQuietly(temp);
        throw;
    }
    syncDir(QFileInfo(target).absolutePath());
}

void createIfMissing(const QString &path)
{
    makeParentDirs(path);
    // Trying to create and accepting EEXIST leaves no gap, as a check beforehand would, in which
    // another writer could make the file.
    try {
        fileops::createExclusiveFile(path);
    } catch (const FileSystemException &e) {
        if (e.osError() != EEXIST)
            throw;
    }
}

// Deletes without following links: a link to a folder is removed, not the
// folder it points at.
void deleteEntity(const QString &path, bool recursive)
{
    struct stat info;
    if (::lstat(nativePath(path).constData(), &info) != 0) {
        // Something already gone counts as deleted, here and after the unlink and rmdir below, so
        // a concurrent delete does no harm.
        if (errno == ENOENT)
            return;
        failWith("Cannot inspect", path);
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
            failWith("Cannot delete", path);
        return;
    }
    if (recursive) {
        // Hidden and System bring in dot files, broken links and special files; one left out would
        // make the rmdir below fail as not empty.
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &name : names)
            deleteEntity(path + u'/' + name, true);
    }
    // Without `recursive`, a folder that still has entries fails here and is left as it was.
    if (::rmdir(nativePath(path).constData()) != 0 && errno != ENOENT)
        failWith("Cannot delete", path);
}

std::exception_ptr runCatching(const std::function<void()> &work)
{
    try {
        work();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// Runs blocking file work on a worker and hands its failure back as a value,
// so that it is raised again on the event loop.
QCoro::Task<> onWorker(std::function<void()> work)
{
    // QtConcurrent hands on an exception not derived from QException wrapped in another type.
    // Passing it as a value keeps the `FileSystemException` that callers catch.
    const std::exception_ptr failure = co_await QtConcurrent::run(&runCatching, std::move(work));
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace file_ops_detail

namespace fileops {

using namespace file_ops_detail;

void renameNow(const QString &from, const QString &to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        failWith("Cannot rename", from, errno);
}

RenameFunction &renameFunction()
{
    // Starts as `renameNow`; assigning through the returned reference changes the rename for the
    // atomic writes and copies alike.
    static RenameFunction slot = &renameNow;
    return slot;
}

QString atomicTempPath(const QString &path)
{
    // For "a.yaml" and process 4210 this gives "a.yaml.4210.tmp". Staying in the target's folder
    // keeps both names on one file system, which rename needs.
    return path + u'.' + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp");
}

void makeOwnerOnlyDirs(const QString &dir)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(clean).isDir())
        return;
    // Parents come first: with only "/a" present, "/a/b/c" makes "/a/b" and then "/a/b/c". The
    // recursion ends at the first existing folder, whose mode is not changed. EEXIST is accepted
    // because another writer may have made the folder since the check.
    makeOwnerOnlyDirs(QFileInfo(clean).absolutePath());
    if (::mkdir(nativePath(clean).constData(), ownerDirMode) != 0 && errno != EEXIST)
        failWith("Cannot create folder", clean);
}

void writeFileAtomicallyNow(const QString &path, const QByteArray &bytes)
{
    const QString temp = atomicTempPath(path);
    try {
        writeTempFile(temp, bytes);
        renameFunction()(temp, path);
    } catch (...) {
        removeQuietly(temp);
        throw;
    }
    syncDir(QFileInfo(path).absolutePath());
}

void createExclusiveFile(const QString &path)
{
    Descriptor fd = openFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    fd.close(path);
}

void copyFileAtomicallyNow(const QString &source, const QString &target)
{
    copyAtomicallyNow(source, target);
}

QByteArray readFileNow(const QString &path)
{
    Descriptor fd = openFile(path, O_RDONLY);
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    while (const qsizetype n = readSome(fd, buffer.data(), buffer.size(), path))
        out.append(buffer.constData(), n);
    return out;
}

} // namespace fileops

QCoro::Task<> writeAsStringAtomically(QString path, QString text)
{
    using namespace file_ops_detail;
    const QString temp = fileops::atomicTempPath(path);
    try {
        std::function<void()> work = [temp, bytes = text.toUtf8()] { writeTempFile(temp, bytes); };
        // Only the rename is retried; the finished temporary file is written once and kept until
        // the last attempt fails.
        co_await onWorker(std::move(work));
        // A target held open elsewhere may refuse the rename for a moment.
        for (int attempt = 1;; ++attempt) {
            try {
                fileops::renameFunction()(temp, path);
                break;
            } catch (const FileSystemException &) {
                if (attempt == renameAttempts)
                    throw;
            }
            // The pause stands outside the handler because a coroutine cannot co_await inside a
            // catch block.
            co_await QCoro::sleepFor(renameRetryDelay);
        }
    } catch (...) {
        removeQuietly(temp);
        throw;
    }
    syncDir(QFileInfo(path).absolutePath());
}

QCoro::Task<QString> safeWriteAsBytes(QString path, QByteArray bytes)
{
    std::function<void()> work = [path, bytes] { file_ops_detail::writeOver(path, bytes); };
    co_await file_ops_detail::onWorker(std::move(work));
    co_return path;
}

QCoro::Task<QString> safeWriteAsString(QString path, QString text)
{
    co_return co_await safeWriteAsBytes(std::move(path), text.toUtf8());
}

QCoro::Task<> safeCopy(QString source, QString target)
{
    using namespace file_ops_detail;
    std::function<void()> work = [source, target] {
        // A missing source leaves the target untouched, even when the target exists.
        if (exists(source))
            copyOver(source, target);
        else
            writeOver(source, QByteArray());
    };
    co_await onWorker(std::move(work));
}

QCoro::Task<> copyFileAtomically(QString source, QString target)
{
    std::function<void()> work = [source, target] { fileops::copyFileAtomicallyNow(source, target); };
    co_await file_ops_detail::onWorker(std::move(work));
}

QCoro::Task<> createFileIfMissing(QString path)
{
    std::function<void()> work = [path] { file_ops_detail::createIfMissing(path); };
    co_await file_ops_detail::onWorker(std::move(work));
}

QCoro::Task<bool> isAgeEncrypted(QString path)
{
    static const QByteArray header = QByteArrayLiteral("-----BEGIN AGE ENCRYPTED FILE-----");
    // The closure returns nothing, so the bytes come back through this object, shared by worker
    // and coroutine. A file shorter than the header simply compares unequal.
    auto head = std::make_shared<QByteArray>();
    std::function<void()> work = [path, head] { *head = file_ops_detail::readAtMost(path, header.size()); };
    co_await file_ops_detail::onWorker(std::move(work));
    co_return *head == header;
}

QCoro::Task<> safeDelete(QString path, bool recursive)
{
    std::function<void()> work = [path, recursive] { file_ops_detail::deleteEntity(path, recursive); };
    co_await file_ops_detail::onWorker(std::move(work));
}

QCoro::Task<> safeDeletePath(QString path)
{
    co_await safeDelete(std::move(path), true);
}
