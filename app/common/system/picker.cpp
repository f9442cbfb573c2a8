/*
 * Puts the app's file handling around an installed dialog service. The open and save paths first
 * ask for the downloads folder and then await the service. `saveFileWithPath` also looks after the
 * temporary life of its source file, and `pickerConfigQRCode` sends the picked image through a
 * background decoder and then through the link rules of `profileUrlFromQrCodes`. `setService` must
 * have run before any dialog is asked for.
 */
#include "app/common/system/picker.h"

#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/common/files/file_reading.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/system/link_manager.h"
#include "app/common/tasks/background_tasks.h"
#include "platform/qrcode/qr_decoder.h"

#include <QUrl>

#include <cerrno>
#include <stdexcept>

QCoro::Task<QByteArray> PickedFile::readBytes() const
{
    const QString source = path;
    const std::optional<QByteArray> bytes = co_await readBytesFileTask(source);
    // Raising keeps a file that could not be read apart from an empty one, which gives an empty
    // array.
    if (!bytes)
        throw FileSystemException(QStringLiteral("Cannot open"), source, ENOENT);
    co_return *bytes;
}

FilePickerService &Picker::service() const
{
    // A missing service is a mistake in start-up order, so it raises instead of looking like a
    // cancelled dialog.
    if (!_service)
        throw std::logic_error("no file picker is installed");
    return *_service;
}

QCoro::Task<std::optional<PickedFile>> Picker::pickerFile(PickKind kind)
{
    // Never the process's working folder: the one downloads land in.
    const QString folder = co_await appPath().downloadDirPath();
    co_return co_await service().pickFileIn(kind, folder);
}

QCoro::Task<std::optional<QString>> Picker::openSaveDialog(QString fileName, QByteArray bytes)
{
    const QString folder = co_await appPath().downloadDirPath();
    co_return co_await service().saveFile(std::move(fileName), std::move(bytes), folder);
}

QCoro::Task<std::optional<QString>> Picker::saveFile(QString fileName, QByteArray bytes)
{
    // `bytes` is passed as a copy, not moved, because the write below needs it again.
    const std::optional<QString> answer = co_await openSaveDialog(fileName, bytes);
    if (answer) {
        const QUrl uri(*answer);
        if (uri.scheme() == QLatin1String("file"))
            co_await safeWriteAsBytes(uri.toLocalFile(), bytes);
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> Picker::saveFileWithPath(QString fileName, QString path)
{
    co_await createFileIfMissing(path);
    std::optional<QString> answer;
    std::exception_ptr failure;
    try {
        const std::optional<QByteArray> bytes = co_await readBytesFileTask(path);
        answer = co_await openSaveDialog(fileName, bytes.value_or(QByteArray()));
    } catch (...) {
        // A handler cannot contain `co_await`, so the error is kept, the file is deleted outside
        // the handler, and the error is raised again afterwards. The source file is thus deleted
        // after a failed dialog too.
        failure = std::current_exception();
    }
    co_await safeDelete(path);
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QCoro::Task<std::optional<QString>> Picker::pickerConfigQRCode()
{
    const std::optional<QString> image = co_await service().pickImage();
    if (!image)
        co_return std::nullopt;
    QStringList texts;
    try {
        // Decoding runs as a background job, so a large picture does not hold up the caller's
        // thread. Only `ReaderUnavailable` is translated for the user; other errors pass through
        // unchanged.
        texts = co_await runBackgroundJob(&qrcode::decodeQrCodesInFile, *image);
    } catch (const qrcode::ReaderUnavailable &e) {
        throw MessageException(QStringLiteral("Cannot read the QR code: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    QList<std::optional<QString>> codes;
    // The order of the decoded texts is kept, and the first one that yields an address wins.
    for (const QString &text : texts)
        codes.append(text);
    if (const std::optional<QString> url = profileUrlFromQrCodes(codes))
        co_return url;
    throw MessageException(lookupMessage(QStringLiteral("pleaseUploadValidQrcode")));
}

Picker &picker()
{
    static Picker instance;
    return instance;
}
