#pragma once

// The clean wipe that the start-up error screen and the settings offer:
// every preference key and credential entry, the database file and the
// profiles folder (profile files and their provider files). Scripts, the
// global rule-provider files, the core configuration and the lock file stay.

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class Preferences;

// Clears `preferences`, closes the database with `closeDatabase` (a failure
// is logged as "close database failed: " and the error at warning, and the
// wipe goes on), then deletes the database file and the profiles folder
// under `home`. A failure to clear or to delete is raised.
[[nodiscard]] QCoro::Task<> clearAppData(Preferences &preferences, std::function<QCoro::Task<>()> closeDatabase,
                                         QString home);

// The same over the app's preferences, database and data folder.
[[nodiscard]] QCoro::Task<> clearAppData();
