/*
 * Wipes stored data one awaited step at a time: preferences, database and its side files,
 * profiles, core configuration, geodata. A raised failure therefore leaves the later items in
 * place, except that a failed close is only logged. The overload without arguments passes in the
 * app's own stores and home.
 */
#include "app/startup_data/startup/clear_app_data.h"

#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/common_print.h"
#include "app/common/settings/preferences.h"
#include "app/database/database.h"

QCoro::Task<> clearAppData(Preferences &preferences, std::function<QCoro::Task<>()> closeDatabase, QString home)
{
    co_await preferences.clearPreferences();
    try {
        co_await closeDatabase();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("close database failed: ") + compactError(e), LogLevel::warning);
    }
    const QString database = apppath::databasePath(home);
    co_await safeDelete(database);
    // A journal left beside a deleted database would be played into the
    // next database made under that name.
    static constexpr const char *sidecars[] = {"-journal", "-wal", "-shm"};
    for (const char *suffix : sidecars) {
        // The suffix follows the full file name: "a.db" gives "a.db-wal".
        const QString sidecar = database + QLatin1String(suffix);
        co_await safeDelete(sidecar);
    }
    const QString profiles = apppath::profilesPath(home);
    co_await safeDelete(profiles, true);
    co_await safeDelete(apppath::configFilePath(home));
    for (const QString &name : apppath::geoDataFileNames())
        co_await safeDelete(apppath::geoDataPath(home, name));
}

QCoro::Task<> clearAppData()
{
    const QString home = co_await appPath().homeDirPath();
    // The database is looked up when this is called, after the preferences are cleared.
    std::function<QCoro::Task<>()> close = [] { return appDatabase().close(); };
    co_await clearAppData(preferences(), std::move(close), home);
}
