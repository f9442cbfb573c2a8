/*
 * Reads whole files off the calling thread and looks up size and modification time on it. A file
 * that does not exist is an empty optional, not an error, while other open or read failures are
 * raised. The text path builds on the byte path and adds a strict UTF-8 check.
 */
#include "app/common/files/file_reading.h"

#include "app/common/files/file_ops.h"
#include "app/common/tasks/background_tasks.h"
#include "app/foundation/records/format_exception.h"

#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_reading_detail {

constexpr int firstValidYear = 1971;

// With both members empty, the file was missing; `failure` is set only when the read or the
// decoding threw.
struct TextOutcome
{
    std::optional<QString> text;
    std::exception_ptr failure;
};

std::optional<QByteArray> readBytesNow(const QString &path)
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FileSystemException(QStringLiteral("Cannot open"), path, errno);
    }
    QFile file;
    // On success QFile owns the descriptor and closes it; when this open fails it does not, hence
    // the close by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileSystemException(QStringLiteral("Cannot open"), path, EIO);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemException(QStringLiteral("Cannot read"), path, EIO);
    return bytes;
}

std::optional<QString> readTextNow(const QString &path)
{
    const std::optional<QByteArray> bytes = readBytesNow(path);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a character cut off at the end of the file an error instead of input held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    // Asked only after the assignment above, since that conversion to QString does the decoding.
    if (decoder.hasError())
        throw FormatException(QStringLiteral("%1 is not UTF-8 text").arg(path));
    return text;
}

TextOutcome readTextCatching(const QString &path)
{
    try {
        return TextOutcome{readTextNow(path), nullptr};
    } catch (...) {
        return TextOutcome{std::nullopt, std::current_exception()};
    }
}

} // namespace file_reading_detail

QCoro::Task<std::optional<QByteArray>> readBytesFileTask(QString path)
{
    co_return co_await runBackgroundJob(&file_reading_detail::readBytesNow, std::move(path));
}

QCoro::Task<std::optional<QString>> readTextFileTask(QString path)
{
    using namespace file_reading_detail;
    TextOutcome outcome = co_await QtConcurrent::run(&readTextCatching, path);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(outcome.text);
}

std::optional<FileInfo> getFileInfo(const QString &path)
{
    struct stat info;
    // stat follows links, so a link to a folder gives nothing, just as a folder does.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    FileInfo out{.size = qint64(info.st_size)};
    // Seconds and nanoseconds become milliseconds: 1 s and 500000000 ns give 1500.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
        qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000, Qt::LocalTime);
    // A time before 1971, such as a zero timestamp, leaves `lastModified` unset while the size is
    // still given.
    if (modified.isValid() && modified.date().year() >= file_reading_detail::firstValidYear)
        out.lastModified = modified;
    return out;
}
