// The unpacking of a backup archive on any bytes, as a restore from a file
// or from WebDAV brings them: the archive is unpacked into a staging folder
// of its own within small limits, or refused (BackupException, or a
// MessageException for a corrupt entry, FileSystemException); nothing
// is written outside the staging folder, and a staged settings document and
// database header read or are refused. (The settings and rows of a staged
// archive go on to readers of their own: the legacy conversion and SQLite.)

#include "app/common/files/file_ops.h"
#include "app/startup_data/backup/backup_archive.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/records/format_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_backup_restore";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1024 * 1024)
        return -1;
    (void)application();
    QTemporaryDir scratch;
    const QString archive = scratch.filePath(QStringLiteral("backup.zip"));
    const QString staging = scratch.filePath(QStringLiteral("staging"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Small limits: the reader's own are for real archives.
    const BackupLimits limits{.maxEntries = 64, .maxEntryBytes = 4 << 20, .maxTotalBytes = 16 << 20};
    try {
        backup_archive_detail::_extract(archive, staging, limits);
        const QString config = staging + QStringLiteral("/config.json");
        if (QFileInfo(config).isFile()) {
            QFile file(config);
            if (file.open(QIODevice::ReadOnly))
                (void)parseBoundedJson(file.readAll());
        }
        const QString database = staging + QStringLiteral("/database.sqlite");
        if (QFileInfo(database).isFile())
            (void)backup_archive_detail::_readSchemaVersion(database);
    } catch (const BackupException &) {
    } catch (const FormatException &) {
    } catch (const MessageException &) {
        // A corrupt entry (a CRC error, say).
    } catch (const FileSystemException &) {
    }
    const QStringList left = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : left) {
        if (name != QLatin1String("backup.zip") && name != QLatin1String("staging")) {
            std::fprintf(stderr, "the restore wrote %s beside its staging folder\n", name.toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
