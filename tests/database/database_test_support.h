/*
 * Gives the database tests their fixtures and row builders. The base fixture makes a temporary
 * folder, opens the database object on first use and lets a test look at the file past that
 * object, through a separate read-only connection or a digest. The second fixture adds preferences
 * and secret keys in the same folder, built from one another in order of declaration. The free
 * functions build rows with just the needed fields set and read ids and schema versions back.
 */
#pragma once

#include "app/common/settings/memory_credential_store.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/database/database.h"
#include "app/database/profiles_dao.h"
#include "tests/support/await_task.h"
#include "tests/support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace dbtest {

// A database over a fresh file in a private temporary folder.
class DatabaseTest : public ::testing::Test
{
protected:
    DatabaseTest()
        : dir(testenv::homeDir() + QStringLiteral("/db-XXXXXX"))
        , path(dir.filePath(QStringLiteral("database.sqlite")))
    {
    }

    // The file is opened on the first call, so a test can put its own file at path beforehand, and
    // after closeDb the next call opens the same file again.
    Database &db()
    {
        if (!_db)
            _db = std::make_unique<Database>(DatabaseConnection::file(path));
        return *_db;
    }
    // Closes the database object (its worker finishes what was sent).
    void closeDb() { _db.reset(); }

    // A raw row count straight from the file, past the database object.
    qint64 rawCount(const char *table)
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
    }

    // A file that cannot be opened gives an empty array, so two digests of a missing file compare
    // equal.
    QByteArray fileDigest() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    QTemporaryDir dir;
    // Declared after dir because its initial value is built from it.
    QString path;

private:
    // Declared last and so destroyed first: the file is closed before dir removes the folder.
    std::unique_ptr<Database> _db;
};

// A database with age secret keys over private preferences and an
// in-memory credential store.
class DatabaseWithKeysTest : public DatabaseTest
{
protected:
    DatabaseWithKeysTest()
        : prefs(std::make_shared<Preferences>(
              [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                  co_return PreferencesFile::open(path);
              },
              credentials))
        , keys(prefs)
    {
    }

    // Declared before prefs, which is handed this store while it is being constructed.
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<Preferences> prefs;
    AgeSecretKeys keys;
};

// Fields not set here, such as scriptId, are null, and a put leaves their stored values alone.
inline RawProfile profileRow(qint64 id, const QString &label = QStringLiteral("p"))
{
    return RawProfile{.id = id,
                      .type = ProfileType::custom,
                      .label = label,
                      .autoUpdateDurationMillis = 1000,
                      .selectedMap = OrderedMap<QString, QString>{},
                      .unfoldSet = OrderedSet<QString>{}};
}

inline RawRule ruleRow(qint64 id, std::optional<qint64> profileId, std::optional<QString> order = std::nullopt)
{
    return RawRule{.id = id,
                   .profileId = profileId,
                   .ruleAction = RuleAction::DOMAIN_SUFFIX,
                   .content = QStringLiteral("example.com"),
                   .ruleTarget = QStringLiteral("DIRECT"),
                   .order = std::move(order)};
}

// The row ids of a table, in id order.
inline QList<qint64> ids(Database &db, const QString &table, const QString &column = QStringLiteral("id"))
{
    const auto rows = awaitTask(
        db.customSelect(QStringLiteral("SELECT ") + quotedName(column) + QStringLiteral(" FROM ") + quotedName(table)
                            + QStringLiteral(" ORDER BY 1"),
                        {}, {table})
            .get());
    QList<qint64> out;
    // The column must hold non-null integers, because each value is dereferenced.
    for (const SqlRow &row : rows)
        out.append(*row.at(0).integer());
    return out;
}

// The schema version a database file says it holds.
inline int storedVersion(const QString &path)
{
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    // SQLite reports 0 for a file that never had the version set.
    return raw.execAndGet("PRAGMA user_version").getInt();
}

} // namespace dbtest
