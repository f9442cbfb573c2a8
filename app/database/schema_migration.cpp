#include "app/database/schema_migration.h"

#include "app/common/files/file_ops.h"
#include "app/foundation/base/message_exception.h"
#include "app/database/schema.h"
#include "app/database/sql_connection.h"
#include "app/database/upgrade_ladder.h"

#include <QFileInfo>

#include <cerrno>

#include <sqlite3.h>

namespace schema_migration_detail {

[[noreturn]] void refuseNewer(const QString &path, int version)
{
    throw MessageException(QStringLiteral("The database file %1 has schema version %2, newer than version %3 that "
                                          "this version of the application reads. It was left unchanged.")
                               .arg(path, QString::number(version), QString::number(schemaVersion)));
}

// The stored version read without opening the file for writing. A file
// whose last transaction was cut short cannot be read this way (its journal
// must be rolled back first): nothing is known then, and the version is
// checked again after the read-write open, before anything is written.
std::optional<int> storedVersionReadOnly(const QString &path, const MigrationStrategy &migration)
{
    try {
        SqlConnection probe(path, SQLite::OPEN_READONLY);
        if (migration.onConnect)
            migration.onConnect(probe);
        return probe.userVersion();
    } catch (const SQLite::Exception &e) {
        if (e.getExtendedErrorCode() == SQLITE_READONLY_ROLLBACK)
            return std::nullopt;
        throw;
    }
}

void prepareFile(const QString &path)
{
    const QFileInfo info(path);
    fileops::makeOwnerOnlyDirs(info.absolutePath());
    // SQLite would create the file with the process's default mode; its
    // journal files take the database file's mode.
    try {
        fileops::createExclusiveFile(path);
    } catch (const FileSystemException &e) {
        // Made meanwhile by someone else: theirs is opened as it is.
        if (e.osError() != EEXIST)
            throw;
    }
}

// The version number is this program's own constant; PRAGMA takes no bound values.
void setUserVersion(SqlConnection &connection, int version)
{
    connection.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// The failure that led here is the one to report.
void rollBackQuietly(SqlConnection &connection)
{
    try {
        if (connection.inTransaction())
            connection.exec(QStringLiteral("ROLLBACK"));
    } catch (const std::exception &) {
    }
}

} // namespace schema_migration_detail

MigrationStrategy defaultMigration()
{
    MigrationStrategy strategy;
    strategy.onCreate = [](SqlConnection &connection) {
        for (const dbschema::SchemaEntity &entity : dbschema::allSchemaEntities())
            connection.exec(entity.createStatement);
    };
    strategy.onUpgrade = &upgradeSchema;
    strategy.beforeOpen = [](SqlConnection &connection) { connection.exec(QStringLiteral("PRAGMA foreign_keys = ON")); };
    return strategy;
}

MigrationStrategy untrustedFileMigration()
{
    MigrationStrategy strategy = defaultMigration();
    strategy.onConnect = [](SqlConnection &connection) {
        sqlite3 *db = connection.handle().getHandle();
        int state = 0;
        if (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &state) != SQLITE_OK || state != 1 ||
            sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &state) != SQLITE_OK || state != 0)
            throw MessageException(QStringLiteral("The database file cannot be opened in defensive mode"));
    };
    return strategy;
}

std::unique_ptr<SqlConnection> openDatabaseFile(const QString &path, const MigrationStrategy &migration)
{
    using namespace schema_migration_detail;
    if (QFileInfo::exists(path)) {
        if (const auto version = storedVersionReadOnly(path, migration); version && *version > schemaVersion)
            refuseNewer(path, *version);
    } else {
        prepareFile(path);
    }

    auto connection = std::make_unique<SqlConnection>(path, SQLite::OPEN_READWRITE);
    if (migration.onConnect)
        migration.onConnect(*connection);
    const int version = connection->userVersion();
    if (version > schemaVersion)
        refuseNewer(path, version);
    if (version < 0)
        throw MessageException(QStringLiteral("The database file %1 has the invalid schema version %2. It was left "
                                              "unchanged.")
                                   .arg(path, QString::number(version)));
    if (version < schemaVersion) {
        connection->exec(QStringLiteral("BEGIN"));
        try {
            if (version == 0)
                migration.onCreate(*connection);
            else
                migration.onUpgrade(*connection, version);
            setUserVersion(*connection, schemaVersion);
            connection->exec(QStringLiteral("COMMIT"));
        } catch (...) {
            rollBackQuietly(*connection);
            throw;
        }
    }
    migration.beforeOpen(*connection);
    connection->discardWrites();
    return connection;
}
