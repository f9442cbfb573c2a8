#pragma once

// File operations of the application.
//
// Everything the app writes holds user data, so new files are readable by the
// owner only (0600) and missing folders are made enterable by the owner only
// (0700). The asynchronous operations do their blocking work on a worker
// thread and finish on the event loop; every file-system failure reaches the
// caller as a `FileSystemException`.

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

// A failing file-system call: what was done, on which path, and the OS error.
class FileSystemException : public std::runtime_error
{
public:
    FileSystemException(const QString &operation, const QString &path, int osError);

    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] int osError() const { return _osError; }

private:
    QString _path;
    int _osError = 0;
};

namespace fileops {

// Renames `from` over `to`; raises `FileSystemException` on failure. A slot so
// that tests can make the rename fail or observe the disk just before it.
using RenameFunction = std::function<void(const QString &from, const QString &to)>;
RenameFunction &renameFunction();
void renameNow(const QString &from, const QString &to);

// The temporary name of an atomic write of `path`: "<path>.<pid>.tmp".
[[nodiscard]] QString atomicTempPath(const QString &path);

// Creates `dir` and its missing parents; the folders it creates are owner-only.
void makeOwnerOnlyDirs(const QString &dir);

// The blocking atomic replace: temporary file, flush to disk, one rename.
// On failure the temporary file is gone and the target is untouched.
void writeFileAtomicallyNow(const QString &path, const QByteArray &bytes);

// Creates `path` exclusively (never an existing file or a link), owner-only
// and empty; raises `FileSystemException` when it exists or cannot be made.
void createExclusiveFile(const QString &path);

// The blocking form of `copyFileAtomically`, for work already on a worker.
void copyFileAtomicallyNow(const QString &source, const QString &target);

// The whole content of the file at `path`, for work already on a worker;
// raises `FileSystemException` when it cannot be opened or read.
[[nodiscard]] QByteArray readFileNow(const QString &path);

} // namespace fileops

// Replaces the content of `path` so that no reader sees a half-written file:
// writes "<path>.<pid>.tmp", flushes it to disk, then renames it over `path`,
// retrying a failing rename up to ten attempts 50 ms apart.
QCoro::Task<> writeAsStringAtomically(QString path, QString text);

// Creates the file and its missing parents when needed, then writes over its
// content. Gives the path.
QCoro::Task<QString> safeWriteAsString(QString path, QString text);
QCoro::Task<QString> safeWriteAsBytes(QString path, QByteArray bytes);

// Copies `source` over `target`, creating the target and its parents. A
// missing source is created empty (parents included) and nothing is copied.
QCoro::Task<> safeCopy(QString source, QString target);

// Replaces `target` with a copy of `source` so that no reader ever sees a
// partial or mixed file: the copy goes to a new file beside the target
// ("<target>.<unique id>.tmp", made exclusively), is flushed to disk, then
// renamed over it. Overlapping copies to one target each use their own file;
// the last one renamed is what stays. On failure the target is untouched.
QCoro::Task<> copyFileAtomically(QString source, QString target);

// Creates an empty owner-only file and its missing folders when nothing is
// at `path`; an existing file is left as it is.
QCoro::Task<> createFileIfMissing(QString path);

// True when the file begins with the ASCII-armour header of an age file.
QCoro::Task<bool> isAgeEncrypted(QString path);

// Deletes a file or folder when it exists; a missing one is no error.
QCoro::Task<> safeDelete(QString path, bool recursive = false);

// Deletes whatever is at `path` now: a folder with its content, or a file.
QCoro::Task<> safeDeletePath(QString path);
