/*
 * Joins the migration to the preferences and the database. Settings, version and secret calls pass
 * straight to the preferences, while rows go to the database. Converted rows come with a record of
 * their document's fingerprint and ids, and that record is looked up first, so converting the same
 * document again adds no rows.
 */
#include "app/startup_data/migration/migration_store.h"

#include "app/startup_data/migration/legacy_conversion.h"
#include "app/startup_data/migration/migration.h"
#include "app/database/database.h"
#include "app/database/database_restore.h"
#include "app/database/profiles_dao.h"
#include "app/models/config.h"
#include "app/models/migration_data.h"

#include <nlohmann/json.hpp>

namespace migration_store_detail {

// The record of converted legacy documents lives beside the schema's
// tables, made by the first conversion that writes rows: one row per
// document, its fingerprint and its ids as a JSON map from legacy id to id.
const QString conversionsTable = QStringLiteral("legacy_conversions");

// May run again for a second document, hence IF NOT EXISTS. The primary key allows one record per
// fingerprint.
QString createConversionsTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (\"fingerprint\" TEXT NOT NULL PRIMARY KEY, "
                          "\"ids\" TEXT NOT NULL)")
        .arg(conversionsTable);
}

// Legacy id "a" with new id 7 becomes {"a":7}; `idsFromText` reads this form back, so the two must
// change together.
QString idsText(const LegacyIdMap &ids)
{
    Json map = Json::object();
    for (auto it = ids.all().cbegin(); it != ids.all().cend(); ++it)
        map[it.key().toStdString()] = it.value();
    return QString::fromStdString(map.dump());
}

// Our own record; one that does not read is a damaged database, and
// converting again would write every row a second time.
LegacyIdMap idsFromText(const QString &text)
{
    // With exceptions off, text that is not JSON gives a discarded value. That is not an object
    // either, so both cases end in the same error.
    const Json map = Json::parse(text.toStdString(), nullptr, false);
    if (!map.is_object())
        throw StateError(QStringLiteral("The record of converted legacy data is damaged."));
    QHash<QString, qint64> ids;
    for (const auto &[legacyId, id] : map.items()) {
        // Refuses texts and fractions; even 7.0 is not an integer here.
        if (!id.is_number_integer())
            throw StateError(QStringLiteral("The record of converted legacy data is damaged."));
        ids.insert(QString::fromStdString(legacyId), id.get<qint64>());
    }
    return LegacyIdMap(std::move(ids));
}

// Picks the profiles whose key needs saving when their rows are already in the database.
QList<Profile> profilesWithKeys(const QList<Profile> &profiles)
{
    QList<Profile> out;
    for (const Profile &profile : profiles) {
        if (!profile.ageSecretKey.isEmpty())
            out.append(profile);
    }
    return out;
}

} // namespace migration_store_detail

AppMigrationStore::AppMigrationStore(std::shared_ptr<Preferences> preferences, const Database &database)
    : _preferences(std::move(preferences))
    , _database(database)
{
}

QCoro::Task<std::optional<Json>> AppMigrationStore::getConfigMap()
{
    co_return co_await _preferences->getConfigMap();
}

QCoro::Task<int> AppMigrationStore::getVersion()
{
    co_return co_await _preferences->getVersion();
}

QCoro::Task<std::optional<Json>> AppMigrationStore::getClashConfigMap()
{
    co_return co_await _preferences->getClashConfigMap();
}

QCoro::Task<bool> AppMigrationStore::saveConfig(Config config)
{
    co_return co_await _preferences->saveConfig(std::move(config));
}

QCoro::Task<> AppMigrationStore::setVersion()
{
    co_await _preferences->setVersion();
}

QCoro::Task<> AppMigrationStore::clearClashConfig()
{
    co_await _preferences->clearClashConfig();
}

// `Migration::convert` asks this after a failed save and raises only when the answer is true.
QCoro::Task<bool> AppMigrationStore::isAvailable()
{
    co_return co_await _preferences->isInit();
}

QCoro::Task<StoredSecrets> AppMigrationStore::getConfigSecrets()
{
    co_return co_await _preferences->getConfigSecrets();
}

// Writes rows without a conversion record; `restoreConverted` is the variant for legacy data that
// holds rows.
QCoro::Task<> AppMigrationStore::restore(MigrationData data)
{
    co_await _database.restore(data.profiles, data.scripts, data.rules, data.disabledRules, data.proxyGroups,
                               data.clashProviders, AgeSecretKeys(_preferences));
}

QCoro::Task<std::optional<LegacyIdMap>> AppMigrationStore::convertedIds(QString fingerprint)
{
    using namespace migration_store_detail;
    // Looks for the table first, as selecting from one that does not exist is an SQL error. No
    // table means no conversion was recorded yet.
    QString findTable = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?");
    const Query<SqlRow> tables = _database.customSelect(std::move(findTable), {conversionsTable}, {});
    const QList<SqlRow> found = co_await tables.get();
    if (found.isEmpty())
        co_return std::nullopt;

    // The table name is put into the text because SQL cannot bind an identifier; the fingerprint
    // is bound as a value.
    QString findIds = QStringLiteral("SELECT ids FROM \"%1\" WHERE fingerprint = ?").arg(conversionsTable);
    const Query<SqlRow> marks = _database.customSelect(std::move(findIds), {fingerprint}, {});
    const QList<SqlRow> rows = co_await marks.get();
    if (rows.isEmpty())
        co_return std::nullopt;
    // Null when the column does not hold a text, which counts as damage and not as "never
    // converted".
    const QString *ids = rows.first().at(0).text();
    if (!ids)
        throw StateError(QStringLiteral("The record of converted legacy data is damaged."));
    co_return idsFromText(*ids);
}

QCoro::Task<> AppMigrationStore::restoreConverted(MigrationData data, QString fingerprint, LegacyIdMap ids)
{
    using namespace migration_store_detail;
    // Asked again here, so the rows are not repeated whatever the caller looked up before. The
    // `ids` passed in are ignored when a record exists.
    const std::optional<LegacyIdMap> earlier = co_await convertedIds(fingerprint);
    if (earlier) {
        // The rows stay as they are, but the profile keys are saved once more from the converted
        // data. With no keys there is nothing to do.
        const QList<Profile> withKeys = profilesWithKeys(data.profiles);
        if (!withKeys.isEmpty()) {
            const ProfilesDao profileKeys(_database, AgeSecretKeys(_preferences));
            co_await profileKeys.saveAgeSecretKeys(withKeys);
        }
        co_return;
    }
    // The record is handed to the restore as an extra step instead of being written after it, so
    // that rows and record go in together.
    RestoreOptions options;
    // The ids are turned into text now, so the callback carries two strings of its own and needs
    // nothing from this function when it runs.
    options.alongside = [fingerprint, record = idsText(ids)](const SqlExecutor &tx) -> QCoro::Task<> {
        QString create = createConversionsTable();
        co_await tx.customStatement(std::move(create));
        // A plain INSERT: a fingerprint that is already recorded makes the statement fail on the
        // primary key and does not replace the ids stored earlier.
        QString insert = QStringLiteral("INSERT INTO \"%1\" (fingerprint, ids) VALUES (?, ?)").arg(conversionsTable);
        QList<SqlValue> values{fingerprint, record};
        co_await tx.customStatement(std::move(insert), std::move(values));
    };
    co_await _database.restore(data.profiles, data.scripts, data.rules, data.disabledRules, data.proxyGroups,
                               data.clashProviders, AgeSecretKeys(_preferences), std::move(options));
}
