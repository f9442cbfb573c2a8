#pragma once

// The backup archive: one ZIP file with the settings document
// (`config.json`, with the data version under "version"), a copy of the
// database (`database.sqlite`) and the data files its rows point to (see
// backup_entries.h), in that order.
//
//   co_await backupTask({archivePath, configMap, snapshotPath, entries, home});
//   MigrationData data = co_await restoreTask({archivePath, stagingDir});
//
// Reading unpacks into a staging folder and reads the rows from the staged
// database copy; nothing outside the staging folder is written. An archive
// is untrusted input: entries that would land outside the staging folder
// and link entries are skipped, and the number of entries, the size of each
// and the total unpacked size are capped.

#include "app/models/migration_data.h"
#include "app/foundation/records/enum_table.h"
#include "app/foundation/records/json_map.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

enum class BackupFailure {
    // The file is not a usable backup.
    invalid,
    // The backup was made by a later version of the application.
    newerVersion,
};

constexpr auto enumTable(BackupFailure)
{
    using F = BackupFailure;
    return EnumTable<F, 2>{"BackupFailure", {{{F::invalid, "invalid"}, {F::newerVersion, "newerVersion"}}}};
}

// Its text form is "BackupException(invalid)" or "BackupException(newerVersion)".
class BackupException : public std::runtime_error
{
public:
    explicit BackupException(BackupFailure failure);

    [[nodiscard]] BackupFailure failure() const { return _failure; }
    [[nodiscard]] QString toString() const;

private:
    BackupFailure _failure;
};

// What reading an archive accepts; past any of these it is `invalid`.
struct BackupLimits
{
    qint64 maxEntries = 10'000;
    qint64 maxEntryBytes = qint64(256) << 20;
    qint64 maxTotalBytes = qint64(1) << 30;
};

struct BackupTaskInput
{
    // The ZIP file to create; a file of that name is replaced.
    QString archivePath;
    // The settings document, "version" included.
    JsonMap configMap;
    // The database copy, stored as `database.sqlite`.
    QString databaseSnapshotPath;
    // Entry names of the data files (`BackupEntries::of`).
    QStringList entries;
    // The data folder the entry names are relative to.
    QString homeDirPath;
};

struct RestoreTaskInput
{
    QString archivePath;
    // Made when missing; only added to.
    QString stagingDirPath;
};

// Writes the archive: `config.json` (mode 0644, the current time), the
// database copy and each entry's file that exists, with their own modes and
// modification times. The archive is owner-only and appears complete or not
// at all: it is built in a private folder beside its path and renamed over
// it. Blocking: runs on the thread that calls it. File failures raise
// `FileSystemException` (a missing database copy is one of them), failures
// of the ZIP writer `MessageException`, and so does a zip library that
// cannot be loaded, before anything is written.
void writeBackupArchiveNow(const QString &archivePath, const JsonMap &configMap,
                           const QString &databaseSnapshotPath, const QStringList &entries,
                           const QString &homeDirPath);

// `writeBackupArchiveNow` on a worker thread.
[[nodiscard]] QCoro::Task<> writeBackupArchive(QString archivePath, JsonMap configMap, QString databaseSnapshotPath,
                                               QStringList entries, QString homeDirPath);

// Unpacks the archive into the staging folder and gives its data:
// - no `config.json`, one that is not a JSON object, a "version" that is
//   not an integer, an archive that is not a ZIP or is past the limits:
//   BackupException(invalid);
// - a "version" above 1 or a database copy of a newer schema:
//   BackupException(newerVersion), before the database copy is opened;
// - no "version": the legacy document, converted with the staging folder
//   as the source and the target of its files;
// - no database copy: the settings and empty lists;
// - otherwise the rows of the database copy, which is upgraded in place
//   when its schema is older.
// Other failures pass through: the file system's (`FileSystemException`), a
// `config.json` that is not UTF-8 (`FormatException`), a corrupt entry or a
// zip library that cannot be loaded (`MessageException`), a database copy
// that SQLite cannot read.
[[nodiscard]] QCoro::Task<MigrationData> readBackupArchive(QString archivePath, QString stagingDirPath,
                                                           BackupLimits limits = {});

[[nodiscard]] QCoro::Task<> backupTask(BackupTaskInput input);
[[nodiscard]] QCoro::Task<MigrationData> restoreTask(RestoreTaskInput input);

// The steps of reading, each blocking.
namespace backup_archive_detail {

// Makes the staging folder, then writes every file entry that has a staged
// path below it. Raises BackupException(invalid) for a file that is not a
// ZIP and for an archive past the limits.
void _extract(const QString &archivePath, const QString &stagingDirPath, const BackupLimits &limits);

// Where an entry of this name is unpacked: backslashes read as "/", "."
// and ".." resolved; nothing for a name that is empty, absolute or would
// leave the staging folder.
[[nodiscard]] std::optional<QString> _stagedEntryPath(const QString &stagingDirPath, const QString &name);

// The user version in the SQLite header of the file (big-endian, offset
// 60); BackupException(invalid) for a file shorter than the 64-byte header
// part that holds it.
[[nodiscard]] int _readSchemaVersion(const QString &path);

} // namespace backup_archive_detail
