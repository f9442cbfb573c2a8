/*
 * Fills a data folder with files, a database and stored preferences, runs `clearAppData` on it and
 * checks what is gone and what is left. The fixture's two lists, `wiped()` and `kept()`, serve
 * both to create the files and to check them afterwards. The database is closed through a callback
 * that the test supplies, which lets it make closing fail and see that the wipe goes on
 * regardless.
 */
#include "app/common/files/app_path.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/startup_data/startup/clear_app_data.h"
#include "app/database/database.h"
#include "app/database/tables.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace filetest;

class ClearAppDataTest : public ::testing::Test
{
protected:
    // Runs after the members below are initialised, so `home` and `credentials` are ready for use
    // here.
    ClearAppDataTest()
    {
        const QString path = apppath::sharedPreferencesPath(home);
        prefs = std::make_shared<Preferences>(
            [path]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(path); },
            credentials);
        // Values for the wipe to remove: on untouched stores the later checks for version 0 and an
        // empty credential store would pass without any wipe.
        awaitTask(prefs->setVersion());
        awaitTask(prefs->saveLmAccount(Json::object()));
        awaitTask(prefs->saveAgeSecretKey(3, QStringLiteral("AGE-SECRET-KEY-1")));

        for (const QString &file : wiped() + kept())
            put(home + u'/' + file, "x");
    }

    // What the wipe removes, and what it leaves (beside the preferences
    // file, which it empties): the core's configuration with its secrets
    // and the geodata the app copied go too.
    static QStringList wiped()
    {
        // The journal must go along with the database, since SQLite could otherwise apply a
        // leftover one to a new database of the same name. The database itself is not listed,
        // because the test creates it by opening it.
        QStringList files{QStringLiteral("database.sqlite-journal"), QStringLiteral("profiles/1.yaml"),
                          QStringLiteral("profiles/providers/1/rules/abc"), QStringLiteral("config.yaml")};
        files.append(apppath::geoDataFileNames());
        return files;
    }
    static QStringList kept()
    {
        // `providers` directly below the home stays, while the folder of the same name below
        // `profiles` goes with the profiles.
        return {QStringLiteral("scripts/2.js"), QStringLiteral("providers/rules/abc"), QStringLiteral("Brannock.lock")};
    }

    QTemporaryDir dir{testenv::homeDir() + QStringLiteral("/clear-XXXXXX")};
    QString home = dir.path();
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<Preferences> prefs;
    LogCapture log;
};

TEST_F(ClearAppDataTest, WipesPreferencesDatabaseAndProfilesWhetherOrNotTheDatabaseCloses)
{
    struct Case
    {
        const char *name;
        bool closeFails;
    };
    for (const Case c : {Case{"database closes", false}, Case{"closing fails", true}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        Database db(DatabaseConnection::file(apppath::databasePath(home)));
        // The query makes the connection open, so that the wipe meets a database in use and not
        // just a path.
        ASSERT_EQ(awaitTask(db.scripts.count().getSingleOrNull()), 0) << "the database file exists and is open";
        ASSERT_TRUE(exists(apppath::databasePath(home)));

        // The closure is a coroutine whose captures live in the function object, so `close` is a
        // named variable that outlasts the awaited wipe.
        std::function<QCoro::Task<>()> close = [&db, fails = c.closeFails]() -> QCoro::Task<> {
            if (fails)
                throw std::runtime_error("busy");
            co_await db.close();
        };
        awaitTask(clearAppData(*prefs, close, home));

        EXPECT_FALSE(exists(apppath::databasePath(home)));
        EXPECT_FALSE(exists(apppath::profilesPath(home)));
        for (const QString &file : wiped())
            EXPECT_FALSE(exists(home + u'/' + file)) << file.toStdString();
        for (const QString &file : kept())
            EXPECT_TRUE(exists(home + u'/' + file)) << file.toStdString();
        EXPECT_TRUE(credentials->entries().isEmpty());
        EXPECT_EQ(awaitTask(prefs->getVersion()), 0);

        // The failed close may cost one log line and nothing else; the file checks above are the
        // same for both cases.
        if (c.closeFails) {
            ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
            EXPECT_EQ(log.lines().first(), QStringLiteral("[APP] close database failed: busy"));
        } else {
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
        }
        // The constructor fills the folder only once, so the files are put back for the next case.
        for (const QString &file : wiped())
            put(home + u'/' + file, "x");
    }
}

// A wipe after an earlier one, or of a home the core never used, finds
// nothing to delete and is no failure.
TEST_F(ClearAppDataTest, MissingFilesAreNoError)
{
    // Removes files only. The first round therefore still finds the empty folders, and the second
    // finds them gone as well.
    for (const QString &file : wiped())
        QFile::remove(home + u'/' + file);
    std::function<QCoro::Task<>()> close = []() -> QCoro::Task<> { co_return; };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_NO_THROW(awaitTask(clearAppData(*prefs, close, home)));
        EXPECT_FALSE(exists(apppath::configFilePath(home)));
        for (const QString &file : kept())
            EXPECT_TRUE(exists(home + u'/' + file)) << file.toStdString();
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

} // namespace
