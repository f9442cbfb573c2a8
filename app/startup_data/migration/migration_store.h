#pragma once

// What the start-up migration reads and writes: the preferences (settings
// document, data version, the legacy core-option overlay, the stored
// passwords) and the database rows of converted data.

#include "app/common/settings/preferences.h"
#include "app/foundation/records/json.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class Database;
class LegacyIdMap;
struct Config;
struct MigrationData;

class MigrationStore
{
public:
    virtual ~MigrationStore() = default;

    virtual QCoro::Task<std::optional<Json>> getConfigMap() = 0;
    virtual QCoro::Task<int> getVersion() = 0;
    virtual QCoro::Task<std::optional<Json>> getClashConfigMap() = 0;
    virtual QCoro::Task<bool> saveConfig(Config config) = 0;
    virtual QCoro::Task<> setVersion() = 0;
    virtual QCoro::Task<> clearClashConfig() = 0;
    // Whether the preferences store opened.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // The passwords in the credential store; nothing for one that cannot be
    // read (logged).
    virtual QCoro::Task<StoredSecrets> getConfigSecrets() = 0;
    // Merges the data's profiles, scripts, rules, disabled-rule marks, proxy
    // groups and rule providers into the database; all empty: nothing.
    virtual QCoro::Task<> restore(MigrationData data) = 0;

    // The ids of an earlier conversion of the legacy document with this
    // fingerprint whose rows are in the database; nothing when there was
    // none.
    virtual QCoro::Task<std::optional<LegacyIdMap>> convertedIds(QString fingerprint) = 0;
    // `restore` for the rows of converted legacy data, once per document:
    // the rows and the record of the fingerprint with its ids commit
    // together. When that record is there already the rows are not written
    // again; only the profiles' keys go to the key store again.
    virtual QCoro::Task<> restoreConverted(MigrationData data, QString fingerprint, LegacyIdMap ids) = 0;
};

// The application's stores: forwards to the preferences and the database.
class AppMigrationStore : public MigrationStore
{
public:
    AppMigrationStore(std::shared_ptr<Preferences> preferences, const Database &database);

    QCoro::Task<std::optional<Json>> getConfigMap() override;
    QCoro::Task<int> getVersion() override;
    QCoro::Task<std::optional<Json>> getClashConfigMap() override;
    QCoro::Task<bool> saveConfig(Config config) override;
    QCoro::Task<> setVersion() override;
    QCoro::Task<> clearClashConfig() override;
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<StoredSecrets> getConfigSecrets() override;
    QCoro::Task<> restore(MigrationData data) override;
    QCoro::Task<std::optional<LegacyIdMap>> convertedIds(QString fingerprint) override;
    QCoro::Task<> restoreConverted(MigrationData data, QString fingerprint, LegacyIdMap ids) override;

private:
    std::shared_ptr<Preferences> _preferences;
    const Database &_database;
};
