/*
 * Hands each read and write of a migration on to the shared preferences, except the restore, which
 * goes to the database. Nothing is cached or checked here, so results and exceptions reach the
 * caller as the preferences or the database give them.
 */
#include "app/common/migration/migration_store.h"

#include "app/database/database.h"
#include "app/database/profiles_dao.h"
#include "app/models/config.h"
#include "app/models/migration_data.h"

#include <nlohmann/json.hpp>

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

QCoro::Task<bool> AppMigrationStore::isAvailable()
{
    co_return co_await _preferences->isInit();
}

QCoro::Task<StoredSecrets> AppMigrationStore::getConfigSecrets()
{
    co_return co_await _preferences->getConfigSecrets();
}

// The data is a by-value parameter, so its lists live in this coroutine's frame until the awaited
// restore ends. The secret keys handed along are built on the same preferences object the other
// methods use.
QCoro::Task<> AppMigrationStore::restore(MigrationData data)
{
    co_await _database.restore(data.profiles, data.scripts, data.rules, data.disabledRules, data.proxyGroups,
                               data.clashProviders, AgeSecretKeys(_preferences));
}
