#pragma once

// The clean wipe that the start-up error screen and the settings offer:
// every preference key and credential entry, the database file, the
// profiles folder (profile files and their provider files), and the files
// the app wrote into the core's home: the core configuration (it holds
// proxy credentials and the controller secret) and the geodata copied from
// the bundle, which the next start writes again. Scripts, the global
// rule-provider files and the lock file stay.

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class Preferences;

// Clears `preferences`, closes the database with `closeDatabase` (a failure
// is logged as "close database failed: " and the error at warning, and the
// wipe goes on), then deletes the database file, the profiles folder, the
// core configuration and the geodata files under `home`. A missing file is
// no error; a failure to clear or to delete is raised.
[[nodiscard]] QCoro::Task<> clearAppData(Preferences &preferences, std::function<QCoro::Task<>()> closeDatabase,
                                         QString home);

// The same over the app's preferences, database and data folder.
[[nodiscard]] QCoro::Task<> clearAppData();
