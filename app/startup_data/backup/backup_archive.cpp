/*
 * Writes a backup zip out of the config JSON, a database copy and listed files of the home folder,
 * and reads such a zip back as MigrationData. Writing builds a draft in a work folder beside the
 * target and renames it into place as the last step. Reading unpacks into a staging folder on a
 * background job, then takes a route by the config's version and content: legacy conversion, the
 * config alone, or the config with the rows of the staged database. An archive that exceeds the
 * limits is refused with a BackupException.
 */
#include "app/startup_data/backup/backup_archive.h"

#include "app/startup_data/backup/backup_entries.h"
#include "app/startup_data/backup/zip_library.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/base/message_exception.h"
#include "app/startup_data/migration/legacy_conversion.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/tasks/background_tasks.h"
#include "app/database/database.h"
#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/scripts_dao.h"
#include "app/foundation/records/format_exception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <list>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

BackupException::BackupException(BackupFailure failure)
    : std::runtime_error((QStringLiteral("BackupException(") + enumName(failure) + u')').toStdString())
    , _failure(failure)
{
}

QString BackupException::toString() const
{
    return QString::fromStdString(what());
}

namespace backup_archive_detail {

const QString kConfigEntry = QStringLiteral("config.json");
const QString kDatabaseEntry = QStringLiteral("database.sqlite");
// The highest config version read here. Version 0, which also stands for a missing one, takes the
// legacy route; 1 is read as the current format and 2 is refused as newer.
constexpr int kReadableDataVersion = 1;
constexpr mode_t kConfigMode = 0644;
constexpr mode_t kOwnerFileMode = 0600;
// Just enough of the SQLite header to hold the user version, a four-byte number at bytes 60 to 63.
constexpr qsizetype kSchemaHeaderBytes = 64;
constexpr qsizetype kUserVersionOffset = 60;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void failInvalid()
{
    throw BackupException(BackupFailure::invalid);
}

// The zip library; when it cannot be loaded, the failure `what` ("Cannot
// create the backup archive <path>") with the reason.
const ZipLibrary &zipLibraryFor(const QString &what)
{
    try {
        return ZipLibrary::get();
    } catch (const ZipLibraryError &e) {
        throw MessageException(what + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}

// Closes the archive on every path out; an archive being written is
// discarded unless `close` committed it.
struct ZipHandle
{
    explicit ZipHandle(zip_t *zip)
        : zip(zip)
    {
    }
    ~ZipHandle()
    {
        if (zip)
            ZipLibrary::get().zip_discard(zip);
    }
    ZipHandle(const ZipHandle &) = delete;
    ZipHandle &operator=(const ZipHandle &) = delete;

    zip_t *zip = nullptr;
};

struct StatOf
{
    mode_t mode = 0;
    time_t modified = 0;
};

// The mode and modification time of a regular file; nothing when there is
// none at `path` (a missing file, a folder).
std::optional<StatOf> regularFile(const QString &path)
{
    struct stat info;
    // stat follows links, so a link to a regular file counts as that file, with the target's mode
    // and time.
    if (::stat(nativePath(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return StatOf{mode_t(info.st_mode & 07777), info.st_mtime};
}

[[noreturn]] void failWriting(const QString &archivePath, zip_t *zip)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    throw MessageException(QStringLiteral("Cannot write the backup archive %1: %2")
                               .arg(archivePath, QString::fromLocal8Bit(libzip.zip_strerror(zip))));
}

void describeEntry(const QString &archivePath, zip_t *zip, zip_int64_t index, mode_t mode, time_t modified)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    const zip_uint64_t at = zip_uint64_t(index);
    // Unix attributes sit in the upper 16 bits: S_IFREG (0x8000) with mode 0644 (0x1A4) gives
    // 0x81A4, stored as 0x81A40000. isFileEntry reads the type back from the same bits.
    if (libzip.zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | mode) << 16) != 0 ||
        libzip.zip_file_set_mtime(zip, at, modified, 0) != 0)
        failWriting(archivePath, zip);
}

// Takes over `source`: once added it belongs to the archive, and when adding fails it is freed
// here. A null source is reported as a write failure, so callers can pass the result of a
// zip_source call unchecked.
void addEntry(const QString &archivePath, zip_t *zip, const QString &name, zip_source_t *source, mode_t mode,
              time_t modified)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    if (!source)
        failWriting(archivePath, zip);
    const zip_int64_t index = libzip.zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        libzip.zip_source_free(source);
        failWriting(archivePath, zip);
    }
    describeEntry(archivePath, zip, index, mode, modified);
}

void addFile(const QString &archivePath, zip_t *zip, const QString &name, const QString &path, const StatOf &file)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    // Start 0 and length -1 mean the whole file. Its content is read when the archive is closed,
    // so the file has to stay in place until zip_close.
    addEntry(archivePath, zip, name, libzip.zip_source_file(zip, nativePath(path).constData(), 0, -1), file.mode,
             file.modified);
}

// Flushes the finished archive to disk before it replaces the old one.
void syncFile(const QString &path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemException(QStringLiteral("Cannot open"), path, errno);
    const int synced = ::fsync(fd);
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw FileSystemException(QStringLiteral("Cannot flush"), path, error);
}

} // namespace backup_archive_detail

// The old archive stays as it is until the final rename. A failure before that throws; ZipHandle
// then discards an archive still open, and after it QTemporaryDir removes the work folder, in that
// order because `work` is declared first.
void writeBackupArchiveNow(const QString &archivePath, const JsonMap &configMap,
                           const QString &databaseSnapshotPath, const QStringList &entries,
                           const QString &homeDirPath)
{
    using namespace backup_archive_detail;
    const ZipLibrary &libzip = zipLibraryFor(QStringLiteral("Cannot create the backup archive %1").arg(archivePath));
    const QFileInfo target(archivePath);
    fileops::makeOwnerOnlyDirs(target.absolutePath());
    // libzip writes a temporary file beside its target and renames it with
    // the default file mode: inside an owner-only folder nobody else sees it.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.backup-XXXXXX"));
    if (!work.isValid())
        throw MessageException(QStringLiteral("Cannot create a work folder beside %1: %2")
                                   .arg(archivePath, work.errorString()));
    // For a target /b/x.zip the draft is something like /b/.backup-AbCdEf/x.zip, below the
    // target's own folder, which lets the last step be a plain rename.
    const QString draft = work.filePath(target.fileName());

    int error = 0;
    ZipHandle zip(libzip.zip_open(nativePath(draft).constData(), ZIP_CREATE | ZIP_EXCL, &error));
    if (!zip.zip) {
        // A failed zip_open leaves no handle to ask, only a code, so the text comes from a
        // temporary zip_error_t. It is copied before zip_error_fini, which may free it.
        zip_error_t detail;
        libzip.zip_error_init_with_code(&detail, error);
        const QString text = QString::fromLocal8Bit(libzip.zip_error_strerror(&detail));
        libzip.zip_error_fini(&detail);
        throw MessageException(QStringLiteral("Cannot create the backup archive %1: %2").arg(archivePath, text));
    }

    // The buffers are read when the archive is closed.
    std::list<QByteArray> buffers;
    buffers.push_back(QByteArray::fromStdString(configMap.json().dump()));
    // The final 0 tells libzip not to free the bytes: they stay owned by `buffers`, which has to
    // live until zip_close.
    addEntry(archivePath, zip.zip, kConfigEntry,
             libzip.zip_source_buffer(zip.zip, buffers.back().constData(), zip_uint64_t(buffers.back().size()), 0),
             kConfigMode, QDateTime::currentSecsSinceEpoch());

    const auto snapshot = regularFile(databaseSnapshotPath);
    if (!snapshot)
        throw FileSystemException(QStringLiteral("Cannot read the database copy"), databaseSnapshotPath, ENOENT);
    addFile(archivePath, zip.zip, kDatabaseEntry, databaseSnapshotPath, *snapshot);

    for (const QString &entry : entries) {
        // Unlike the database copy, a listed entry is optional: one with no regular file behind it
        // is left out without an error.
        const QString local = BackupEntries::resolve(homeDirPath, entry);
        if (const auto file = regularFile(local))
            addFile(archivePath, zip.zip, entry, local, *file);
    }

    if (libzip.zip_close(zip.zip) != 0)
        failWriting(archivePath, zip.zip);
    // A successful zip_close has freed the handle, so it is cleared to keep ZipHandle from
    // discarding it again. After a failed close the handle is still valid and the destructor has
    // to discard it.
    zip.zip = nullptr;

    // Mode and flush come before the rename, so the archive appears under its final name already
    // owner-only and with its content on disk.
    if (::chmod(nativePath(draft).constData(), kOwnerFileMode) != 0)
        throw FileSystemException(QStringLiteral("Cannot restrict"), draft, errno);
    syncFile(draft);
    fileops::renameNow(draft, archivePath);
}

QCoro::Task<> writeBackupArchive(QString archivePath, JsonMap configMap, QString databaseSnapshotPath,
                                 QStringList entries, QString homeDirPath)
{
    return runBackgroundJob(&writeBackupArchiveNow, std::move(archivePath), std::move(configMap),
                            std::move(databaseSnapshotPath), std::move(entries), std::move(homeDirPath));
}

QCoro::Task<> backupTask(BackupTaskInput input)
{
    return writeBackupArchive(std::move(input.archivePath), std::move(input.configMap),
                              std::move(input.databaseSnapshotPath), std::move(input.entries),
                              std::move(input.homeDirPath));
}

namespace backup_archive_detail {

// Maps an archive name to a path below the staging folder, or to nothing, in which case _extract
// skips the entry. Backslashes count as separators: `a\..\b.yaml` becomes `b.yaml` and is
// accepted, while `a\..\..\b.yaml` becomes `../b.yaml` and is refused.
std::optional<QString> _stagedEntryPath(const QString &stagingDirPath, const QString &name)
{
    const QString slashed = QString(name).replace(u'\\', u'/');
    if (slashed.startsWith(u'/'))
        return std::nullopt;
    const QString clean = QDir::cleanPath(slashed);
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String("..") ||
        clean.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(clean))
        return std::nullopt;
    const QString root = QDir::cleanPath(stagingDirPath);
    const QString staged = QDir::cleanPath(BackupEntries::resolve(root, clean));
    // The resolved path is checked as well, whatever resolve made of the name. The added slash
    // matters: with root /tmp/s, the path /tmp/s2/x begins with /tmp/s but not with /tmp/s/.
    if (!staged.startsWith(root.endsWith(u'/') ? root : root + u'/') || staged.size() <= root.size() + 1)
        return std::nullopt;
    return staged;
}

// A file entry: neither a folder (a name ending in a separator, or a Unix
// folder mode) nor a link or other special file.
bool isFileEntry(zip_t *zip, zip_uint64_t index, const QString &name)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (libzip.zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    // The file type is read only from Unix attributes, so entries from other systems are judged by
    // their name alone.
    if (system != ZIP_OPSYS_UNIX)
        return true;
    const mode_t type = mode_t(attributes >> 16) & S_IFMT;
    // Type 0 means that no file type was stored; such an entry counts as a file. A folder with
    // mode 040755 gives S_IFDIR and a link S_IFLNK, and both are refused.
    return type == 0 || type == S_IFREG;
}

struct StagedEntry
{
    zip_uint64_t index;
    QString name;
    QString path;
};

[[noreturn]] void failReading(const QString &name, zip_error_t *error)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    throw MessageException(QStringLiteral("The backup entry %1 cannot be read: %2")
                               .arg(name, QString::fromLocal8Bit(libzip.zip_error_strerror(error))));
}

// Sorts failures into two kinds: a missing or unreadable file, or a lack of memory, is a
// FileSystemException, and any other code from libzip counts as an invalid archive. ZIP_CHECKCONS
// adds stricter consistency checks at opening, so an inconsistent archive is refused before
// anything is unpacked.
zip_t *openForReading(const QString &archivePath)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    int error = 0;
    zip_t *zip = libzip.zip_open(nativePath(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip)
        return zip;
    const int osError = errno;
    switch (error) {
    case ZIP_ER_NOENT:
        throw FileSystemException(QStringLiteral("Cannot open"), archivePath, ENOENT);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_MEMORY:
        throw FileSystemException(QStringLiteral("Cannot read"), archivePath, osError ? osError : EIO);
    default:
        failInvalid();
    }
}

// Streams one entry into its staged file, counting what really comes out:
// the sizes in the archive's directory may lie.
void unpack(zip_t *zip, const StagedEntry &entry, const BackupLimits &limits, qint64 &total)
{
    const ZipLibrary &libzip = ZipLibrary::get();
    zip_file_t *file = libzip.zip_fopen_index(zip, entry.index, 0);
    if (!file)
        failReading(entry.name, libzip.zip_get_error(zip));
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, libzip.zip_fclose);

    fileops::makeOwnerOnlyDirs(QFileInfo(entry.path).absolutePath());
    int fd;
    do {
        // O_TRUNC lets a later entry replace an earlier one that maps to the same path, as
        // `a.yaml` and `./a.yaml` do. O_NOFOLLOW refuses a link in the last part of the path.
        fd = ::open(nativePath(entry.path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                    kOwnerFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileSystemException(QStringLiteral("Cannot open"), entry.path, errno);
    const std::unique_ptr<int, void (*)(int *)> fdCloser(&fd, [](int *f) { ::close(*f); });

    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = libzip.zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            failReading(entry.name, libzip.zip_file_get_error(file));
        if (n == 0)
            break;
        // Counted before writing, so a block that crosses a limit is not written at all. `total`
        // runs on across the entries, as the caller passes the same variable for each.
        written += n;
        total += n;
        if (written > limits.maxEntryBytes || total > limits.maxTotalBytes)
            failInvalid();
        for (const char *data = buffer.constData(), *end = data + n; data < end;) {
            // write may take fewer bytes than offered; the loop goes on from where it stopped and
            // repeats a call interrupted by a signal.
            const ssize_t w = ::write(fd, data, size_t(end - data));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                throw FileSystemException(QStringLiteral("Cannot write"), entry.path, errno);
            data += w;
        }
    }
}

// Works in two passes: the first collects the entries to unpack and checks their declared sizes,
// the second unpacks them. Entries that are not plain files or that map to no path in the staging
// folder are skipped, but still count towards maxEntries.
void _extract(const QString &archivePath, const QString &stagingDirPath, const BackupLimits &limits)
{
    const ZipLibrary &libzip = zipLibraryFor(QStringLiteral("Cannot open the backup archive %1").arg(archivePath));
    fileops::makeOwnerOnlyDirs(stagingDirPath);
    ZipHandle zip(openForReading(archivePath));

    const zip_int64_t count = libzip.zip_get_num_entries(zip.zip, 0);
    if (count < 0 || count > limits.maxEntries)
        failInvalid();
    // Everything is checked against the limits before the first file is
    // written.
    QList<StagedEntry> staged;
    qint64 declared = 0;
    for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
        const char *raw = libzip.zip_get_name(zip.zip, index, ZIP_FL_ENC_GUESS);
        zip_stat_t stat;
        if (!raw || libzip.zip_stat_index(zip.zip, index, 0, &stat) != 0)
            failInvalid();
        const QString name = QString::fromUtf8(raw);
        if (!isFileEntry(zip.zip, index, name))
            continue;
        const auto path = _stagedEntryPath(stagingDirPath, name);
        if (!path)
            continue;
        if (stat.valid & ZIP_STAT_SIZE) {
            // Compared unsigned, before the cast below, so a size above the qint64 range is
            // refused and not turned negative. An entry without a declared size is held to the
            // limits only by the counting in unpack.
            if (stat.size > zip_uint64_t(limits.maxEntryBytes))
                failInvalid();
            declared += qint64(stat.size);
            if (declared > limits.maxTotalBytes)
                failInvalid();
        }
        staged.append(StagedEntry{index, name, *path});
    }

    qint64 total = 0;
    for (const StagedEntry &entry : staged)
        unpack(zip.zip, entry, limits, total);
}

// Reads the SQLite user version straight from the file, so a copy with a newer schema can be
// refused before the database is opened. The number is big-endian: bytes 00 00 01 02 give 258. A
// file shorter than 64 bytes is invalid.
int _readSchemaVersion(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot open"), path, ENOENT);
    const QByteArray header = file.read(kSchemaHeaderBytes);
    if (header.size() < kSchemaHeaderBytes)
        failInvalid();
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData() + kUserVersionOffset);
    return qint32(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]));
}

// What the worker learned from the staged files.
struct Staged
{
    JsonMap configMap;
    // The converted data of a legacy archive.
    std::optional<MigrationData> legacy;
    bool hasDatabase = false;
};

Json readConfig(const QString &path)
{
    const QByteArray bytes = fileops::readFileNow(path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("%1 is not UTF-8 text").arg(path));
    Json document;
    try {
        document = parseBoundedJson(bytes);
    } catch (const FormatException &) {
        failInvalid();
    }
    if (!document.is_object())
        failInvalid();
    return document;
}

// 0 for a missing or null "version".
qint64 dataVersionOf(const Json &document)
{
    const auto it = document.find("version");
    if (it == document.end() || it->is_null())
        return 0;
    // An unsigned value above 1 becomes 2, enough for the caller to see it as newer. Cast
    // directly, 18446744073709551615 would turn into -1 and no longer compare as newer.
    if (it->is_number_unsigned())
        return it->get<quint64>() > quint64(kReadableDataVersion) ? kReadableDataVersion + 1 : it->get<qint64>();
    // A fraction such as 1.0, a string or a boolean is not accepted as a version.
    if (!it->is_number_integer())
        failInvalid();
    return it->get<qint64>();
}

// Runs on the background job and leaves the unpacked files in the staging folder, where
// readStagedDatabase still needs the database. The version is read before the document is moved
// on, and it decides which fields of Staged are filled.
Staged stageArchive(const QString &archivePath, const QString &stagingDirPath, const BackupLimits &limits)
{
    _extract(archivePath, stagingDirPath, limits);
    const QString configPath = BackupEntries::resolve(stagingDirPath, kConfigEntry);
    if (!QFileInfo(configPath).isFile())
        failInvalid();
    Json document = readConfig(configPath);
    const qint64 version = dataVersionOf(document);
    if (version > kReadableDataVersion)
        throw BackupException(BackupFailure::newerVersion);
    if (version == 0)
        return Staged{JsonMap(), migrateLegacyConfigNow(std::move(document), stagingDirPath, stagingDirPath)};

    const QString databasePath = BackupEntries::resolve(stagingDirPath, kDatabaseEntry);
    const bool hasDatabase = QFileInfo(databasePath).isFile();
    if (hasDatabase && _readSchemaVersion(databasePath) > Database::schemaVersion)
        throw BackupException(BackupFailure::newerVersion);
    return Staged{JsonMap(std::move(document)), std::nullopt, hasDatabase};
}

// Every row of the staged copy. Age secret keys that an older build left
// in the copy stay with their profiles; keys are looked up nowhere else.
QCoro::Task<MigrationData> readRows(const Database &db, JsonMap configMap)
{
    const auto order = [](const auto &table) { return table.order.asc(NullsOrder::last); };
    const AgeSecretKeys keys(std::make_shared<Preferences>(
        []() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return std::shared_ptr<PreferencesFile>(); },
        std::make_shared<MemoryCredentialStore>()));
    const ProfilesQuery profiles = ProfilesDao(db, keys).query();
    const NonNullSelectable<Script> scripts = ScriptsDao(db).query();
    const NonNullSelectable<Rule> rules = db.rules.readable(&toRule, {}, {order});
    const NonNullSelectable<DisabledRule> disabledRules = db.disabledRules.readable(&toDisabledRule);
    const NonNullSelectable<ProxyGroup> proxyGroups = db.proxyGroups.readable(&toProxyGroup, {}, {order});
    const NonNullSelectable<ClashProvider> clashProviders = ClashProvidersDao(db).query();
    const NonNullSelectable<CustomProxy> customProxies = CustomProxiesDao(db).query();
    const NonNullSelectable<ProxyDialer> proxyDialers = db.proxyDialers.readable(&toProxyDialer);

    // `db` is held by reference across these awaits, so the caller has to keep it open until the
    // task ends. The queries run one after another.
    MigrationData data;
    data.configMap = std::move(configMap);
    data.profiles = co_await profiles.get();
    data.scripts = co_await scripts.get();
    data.rules = co_await rules.get();
    data.disabledRules = co_await disabledRules.get();
    data.proxyGroups = co_await proxyGroups.get();
    data.clashProviders = co_await clashProviders.get();
    data.customProxies = co_await customProxies.get();
    data.proxyDialers = co_await proxyDialers.get();
    co_return data;
}

// Closes the database after a successful read and after a failed one. co_await is not allowed
// inside a catch block, so the exception is stored, the close awaited, and only then is it thrown
// again.
QCoro::Task<MigrationData> readStagedDatabase(QString databasePath, JsonMap configMap)
{
    const auto db = std::make_unique<Database>(DatabaseConnection::file(databasePath), untrustedFileMigration());
    std::exception_ptr failure;
    MigrationData data;
    try {
        data = co_await readRows(*db, std::move(configMap));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await db->close();
    if (failure)
        std::rethrow_exception(failure);
    co_return data;
}

} // namespace backup_archive_detail

QCoro::Task<MigrationData> readBackupArchive(QString archivePath, QString stagingDirPath, BackupLimits limits)
{
    using namespace backup_archive_detail;
    Staged staged = co_await runBackgroundJob(&stageArchive, archivePath, stagingDirPath, limits);
    if (staged.legacy)
        co_return std::move(*staged.legacy);
    // The database is optional when reading, though writing requires it: an archive without one
    // yields just its config map.
    if (!staged.hasDatabase) {
        MigrationData data;
        data.configMap = std::move(staged.configMap);
        co_return data;
    }
    co_return co_await readStagedDatabase(BackupEntries::resolve(stagingDirPath, kDatabaseEntry),
                                          std::move(staged.configMap));
}

// Passes no limits, so the defaults from the declaration of readBackupArchive apply. Nothing here
// removes the staging folder; that is left to the caller.
QCoro::Task<MigrationData> restoreTask(RestoreTaskInput input)
{
    return readBackupArchive(std::move(input.archivePath), std::move(input.stagingDirPath));
}
