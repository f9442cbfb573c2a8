/*
 * Checks what a start-up migration leaves behind for different states of the stored data: the
 * version number, the settings document, the passwords and the database rows. A test seeds the
 * preferences file, runs the migration through `run()` or `stateError()`, and reads the file and
 * the database back directly. Each run builds its own `Preferences` and `Database`, so only the
 * files and the credential store carry state into the next run; that is how a failed start
 * followed by another is played out. Failures are provoked by making the credential store refuse
 * writes or by storing data the migration cannot read.
 */
#include "app/common/files/app_path.h"
#include "app/startup_data/migration/legacy_conversion.h"
#include "app/startup_data/migration/migration.h"
#include "app/startup_data/migration/migration_store.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/database/database.h"
#include "app/models/config.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using namespace filetest;

// A settings document of the current shape with WebDAV and proxy
// authentication set up; `davPassword` and `proxyPassword` are the JSON
// values of the two passwords.
std::string currentDocument(const char *davPassword, const char *proxyPassword)
{
    return std::string(R"({"currentProfileId": 5, "davProps": {"uri": "https://dav.example", "user": "me", "password": )")
        + davPassword + R"(}, "networkProps": {"authentication": {"enable": true, "username": "u", "password": )"
        + proxyPassword + "}}}";
}

// The start-up migration over real stores in a private data folder: the
// preferences file, an in-memory credential store and an SQLite file.
class MigrationRunTest : public ::testing::Test
{
protected:
    // Reads `home`, `prefsFile` and `credentials` at the time of the call, so a test may replace
    // them between runs. Exceptions of the migration come out of here unchanged.
    Config run()
    {
        // The lambdas capture local copies, so neither depends on the fixture's members, which a
        // test may change later.
        const QString path = prefsFile;
        auto prefs = std::make_shared<Preferences>(
            [path]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(path); },
            credentials);
        // Constructing this creates no file by itself; the tests rely on that when they check that
        // a run without rows leaves no database. Declared before `migration`, it is destroyed
        // after it.
        Database db(DatabaseConnection::file(apppath::databasePath(home)));
        const QString root = home;
        // Both folder arguments are the same home: old profile files are looked up and their
        // copies written below it. `ids` carries the ids given out by an earlier conversion, which
        // lets a repeat reuse them.
        Migration migration(std::make_shared<AppMigrationStore>(prefs, db), [root](Json document, LegacyIdMap ids) {
            return migrateLegacyConfig(std::move(document), root, root, std::move(ids));
        });
        return awaitTask(migration.run());
    }

    // The text of the `StateError` that ends the run.
    QString stateError()
    {
        // Only `StateError` is caught. Any other exception leaves the helper and fails the test,
        // so a conversion error cannot pass for a refused start.
        try {
            run();
        } catch (const StateError &e) {
            return e.message();
        }
        ADD_FAILURE() << "the run went through";
        return {};
    }

    // Stores the preference values as an earlier run left them. `config` and
    // `clashConfig` are JSON texts; null leaves the key out.
    void storePreferences(std::optional<int> version, const std::string &config,
                          const std::string &clashConfig = {}) const
    {
        // The object is built from nothing, so no key of an earlier call survives. An empty text
        // omits its key, which is how a case says that there is no document.
        QJsonObject values;
        if (version)
            values.insert(QStringLiteral("version"), *version);
        if (!config.empty())
            values.insert(QStringLiteral("config"), QString::fromStdString(config));
        if (!clashConfig.empty())
            values.insert(QStringLiteral("clash_config"), QString::fromStdString(clashConfig));
        // The two texts go in as JSON strings inside the outer object, not as nested objects, so
        // reading them back takes a second parse.
        put(prefsFile, QJsonDocument(values).toJson());
    }

    // Unparsable content gives an empty object, and `toInt()` on a missing version gives 0; a
    // check for version 0 therefore does not tell a stored 0 from an absent one.
    QJsonObject stored() const { return QJsonDocument::fromJson(contentOf(prefsFile)).object(); }
    Json storedDocument() const
    {
        // A missing document falls back to the text `null`, which parses to a JSON null instead of
        // throwing.
        return Json::parse(stored().value(QStringLiteral("config")).toString(QStringLiteral("null")).toStdString());
    }
    // An entry that was never written reads as an empty string.
    QString credential(const char *entry) const { return credentials->entries().value(QLatin1String(entry)); }

    bool databaseExists() const { return exists(apppath::databasePath(home)); }
    // The table name is pasted into the SQL, so pass only fixed names.
    qint64 rowCount(const char *table) const
    {
        // A separate connection sees only what the run committed. Opening read-only never creates
        // the file and throws when it is missing, so ask `databaseExists()` first where that can
        // happen.
        SQLite::Database raw(apppath::databasePath(home).toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
    }

    // The order of these members matters: `home` is derived from `dir`, and `prefsFile` from
    // `home`. The folder is deleted together with `dir`.
    QTemporaryDir dir{testenv::homeDir() + QStringLiteral("/migration-XXXXXX")};
    QString home = dir.path();
    QString prefsFile = home + QStringLiteral("/shared_preferences.json");
    // Shared with the `Preferences` of each run, so passwords written by one run are there for the
    // next until a test puts in a new store.
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    LogCapture log;
};

TEST_F(MigrationRunTest, FreshInstallationSavesTheDefaultsAsVersionOne)
{
    const Config settings = run();
    EXPECT_EQ(settings, Config::realFromJson(std::nullopt));
    EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 1);
    // The returned settings and the saved ones must agree, or the next start would load something
    // else than this one used.
    EXPECT_EQ(storedDocument(), settings.toJson());
    EXPECT_FALSE(databaseExists()) << "nothing to restore, so the database is not even opened";
}

TEST_F(MigrationRunTest, NewerDataVersionChangesNothing)
{
    // Holds a password and an overlay on purpose: a run that went on past the version check would
    // move the one or merge the other, and the comparisons below would show it.
    storePreferences(2, currentDocument(R"("in-document")", "null"), R"({"mixed-port": 1})");
    const QByteArray before = contentOf(prefsFile);
    EXPECT_EQ(stateError(), QStringLiteral("Local data version 2 is newer than 1."));
    EXPECT_EQ(contentOf(prefsFile), before);
    EXPECT_TRUE(credentials->entries().isEmpty());
    EXPECT_FALSE(databaseExists());
}

// Whatever mix of places the two passwords start in, the run must return both, hold both in the
// credential store and leave both blank in the document.
TEST_F(MigrationRunTest, PasswordsInTheStoredDocumentMoveToTheCredentialStore)
{
    struct Case
    {
        const char *name;
        std::string document;
        QHash<QString, QString> storedBefore;
    };
    // Only the scrambled text reaches the document; the 16 bytes used to make it are not handed to
    // the run, which must still come back with `dav-pass`.
    const QString scrambled = scrambleDavPasswordV1(QStringLiteral("dav-pass"), QByteArray(16, 'k'));
    // Each password absent from the document is given once as null and once as an empty string.
    // Neither form may overwrite the value already in the credential store.
    const Case cases[] = {
        {"both in the document", currentDocument(R"("dav-pass")", R"("proxy-pass")"), {}},
        {"older scrambled WebDAV password", currentDocument(('"' + scrambled.toStdString() + '"').c_str(), "null"),
         {{QStringLiteral("proxyPassword"), QStringLiteral("proxy-pass")}}},
        {"only the proxy password", currentDocument(R"("")", R"("proxy-pass")"),
         {{QStringLiteral("davPassword"), QStringLiteral("dav-pass")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, or passwords moved in the case before would hide a failed
        // move in this one.
        credentials = std::make_shared<MemoryCredentialStore>();
        for (auto it = c.storedBefore.cbegin(); it != c.storedBefore.cend(); ++it)
            awaitTask(credentials->write(it.key(), it.value()));
        storePreferences(1, c.document);

        const Config settings = run();
        EXPECT_EQ(settings.davProps->password, QStringLiteral("dav-pass"));
        EXPECT_EQ(settings.networkProps.authentication.password, QStringLiteral("proxy-pass"));
        EXPECT_EQ(credential("davPassword"), QStringLiteral("dav-pass"));
        EXPECT_EQ(credential("proxyPassword"), QStringLiteral("proxy-pass"));
        const Json document = storedDocument();
        // The field stays as an empty string rather than disappearing, and unrelated values such
        // as the profile id 5 must survive the rewrite.
        EXPECT_EQ(document["davProps"]["password"], "");
        EXPECT_EQ(document["networkProps"]["authentication"]["password"], "");
        EXPECT_EQ(document["currentProfileId"], 5);
        EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 1);
    }
}

TEST_F(MigrationRunTest, PasswordsOnlyInTheCredentialStoreAreReturnedWithoutSaving)
{
    awaitTask(credentials->write(QStringLiteral("davPassword"), QStringLiteral("dav-pass")));
    awaitTask(credentials->write(QStringLiteral("proxyPassword"), QStringLiteral("proxy-pass")));
    storePreferences(1, currentDocument(R"("")", R"("")"));
    // Both snapshots are taken after the seeding, so only changes made by the run itself count. A
    // start with nothing to move must write neither the file nor the store.
    const QByteArray before = contentOf(prefsFile);
    const int changesBefore = credentials->changeCount();

    const Config settings = run();
    EXPECT_EQ(settings.davProps->password, QStringLiteral("dav-pass"));
    EXPECT_EQ(settings.networkProps.authentication.password, QStringLiteral("proxy-pass"));
    EXPECT_EQ(contentOf(prefsFile), before);
    EXPECT_EQ(credentials->changeCount(), changesBefore);
}

// The document holds the only copy of the password here. Blanking it before the credential store
// has accepted it would lose the password, so the file must stay the same byte for byte.
TEST_F(MigrationRunTest, PasswordThatCannotBeMovedStopsTheStartWithTheDocumentKept)
{
    storePreferences(1, currentDocument(R"("dav-pass")", "null"));
    const QByteArray before = contentOf(prefsFile);
    credentials->setWritable(false);
    EXPECT_EQ(stateError(), QStringLiteral("The stored WebDAV password could not be moved to the credential store."));
    EXPECT_EQ(contentOf(prefsFile), before);
}

TEST_F(MigrationRunTest, OverlayOfVersionZeroJoinsACurrentDocument)
{
    struct Case
    {
        const char *name;
        std::string document;
        int expectedPort;
    };
    // A missing version counts as 0. The overlay's 7899 fills in where the document has no core
    // options, but a document that has its own 7000 keeps it.
    const Case cases[] = {
        {"document without core options", R"({"currentProfileId": 5})", 7899},
        {"document with its own core options", R"({"patchClashConfig": {"mixed-port": 7000}})", 7000},
        {"no document", "", 7899},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storePreferences(std::nullopt, c.document, R"({"mixed-port": 7899})");
        const Config settings = run();
        EXPECT_EQ(settings.patchClashConfig.mixedPort, c.expectedPort);
        EXPECT_EQ(storedDocument()["patchClashConfig"]["mixed-port"], c.expectedPort);
        EXPECT_FALSE(stored().contains(QStringLiteral("clash_config")));
        EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 1);
        // These documents already have the current shape, so there are no rows to restore although
        // the version is 0.
        EXPECT_FALSE(databaseExists());
    }
}

TEST_F(MigrationRunTest, VersionZeroDocumentIsConvertedIntoSettingsAndRows)
{
    // The file is named after the old text id. The conversion gives the profile a numeric id and
    // must copy the file to the path that belongs to it, which the last check reads.
    put(home + QStringLiteral("/profiles/p1.yaml"), "mode: rule\n");
    // The profile refers to rule `g1` by its old id, so the one row in `disabled_rules` appears
    // only if that link is carried over to the converted rule.
    storePreferences(0, R"({
        "proxiesStyle": {"cardType": "expand"},
        "dav": {"uri": "https://dav.example", "user": "me", "password": "dav-pass"},
        "rules": [{"id": "g1", "value": "DOMAIN,example.com,DIRECT"}],
        "profiles": [{"id": "p1", "label": "home", "url": "", "autoUpdateDuration": 1000,
                      "overwrite": {"standardOverwrite": {"disabledRuleIds": ["g1"]}}}],
        "currentProfileId": "p1"
    })", R"({"mixed-port": 7899})");

    const Config settings = run();
    ASSERT_TRUE(settings.currentProfileId.has_value());
    EXPECT_EQ(settings.patchClashConfig.mixedPort, 7899);
    EXPECT_EQ(settings.proxiesStyleProps.cardType, ProxyCardType::expand);
    EXPECT_EQ(settings.davProps->password, QStringLiteral("dav-pass"));
    EXPECT_EQ(credential("davPassword"), QStringLiteral("dav-pass"));
    EXPECT_EQ(storedDocument()["davProps"]["password"], "");
    // The stored id must be the new numeric one that the run returned, not the text `p1`.
    EXPECT_EQ(storedDocument()["currentProfileId"], *settings.currentProfileId);
    EXPECT_FALSE(stored().contains(QStringLiteral("clash_config")));
    EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 1);

    EXPECT_EQ(rowCount("profiles"), 1);
    EXPECT_EQ(rowCount("rules"), 1);
    EXPECT_EQ(rowCount("disabled_rules"), 1);
    EXPECT_EQ(contentOf(apppath::getProfilePath(home, *settings.currentProfileId)), QByteArray("mode: rule\n"));
}

TEST_F(MigrationRunTest, VersionZeroShapeAtVersionOneIsConvertedOnlyWhenTheStrictReaderRefusesIt)
{
    struct Case
    {
        const char *name;
        const char *currentProfileId;
        bool converted;
    };
    // Both documents look like version 0, yet only the text id cannot be read as a current
    // document. With null the strict reader accepts the document, so no profile row is written.
    const Case cases[] = {
        {"text id of version 0", R"("p1")", true},
        {"reads as a current document", "null", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own folder, because a database left by the first would answer for
        // the second. `home` and `prefsFile` must be moved together.
        QTemporaryDir fresh(testenv::homeDir() + QStringLiteral("/migration-XXXXXX"));
        home = fresh.path();
        prefsFile = home + QStringLiteral("/shared_preferences.json");
        storePreferences(1, std::string(R"({"proxiesStyle": {}, "profiles": [{"id": "p1", "autoUpdateDuration": 1000}],
                                             "currentProfileId": )")
                                + c.currentProfileId + "}");
        const Config settings = run();
        EXPECT_EQ(settings.currentProfileId.has_value(), c.converted);
        // The order of the two conditions matters: counting rows without a database file would
        // throw.
        EXPECT_EQ(databaseExists() && rowCount("profiles") == 1, c.converted);
        EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 1);
    }
}

TEST_F(MigrationRunTest, FailedSaveOfConvertedSettingsKeepsVersionZero)
{
    // The WebDAV password is what makes the save fail: it has to go into the credential store,
    // which refuses writes. The overlay is there to show that it is not dropped early.
    storePreferences(0, R"({"proxiesStyle": {}, "dav": {"uri": "https://dav.example", "user": "me", "password": "p"}})",
                     R"({"mixed-port": 7899})");
    credentials->setWritable(false);
    EXPECT_EQ(stateError(), QStringLiteral("Failed to save migrated preferences"));
    EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 0);
    EXPECT_TRUE(stored().contains(QStringLiteral("clash_config"))) << "converted again at the next start";
}

// The failed start committed the converted rows; the next one converts
// the same document again and must neither add them a second time nor
// point the settings at ids that no row has.
TEST_F(MigrationRunTest, ConversionRepeatedAfterAFailedSaveWritesItsRowsOnce)
{
    put(home + QStringLiteral("/profiles/p1.yaml"), "mode: rule\n");
    storePreferences(0, R"({
        "proxiesStyle": {},
        "dav": {"uri": "https://dav.example", "user": "me", "password": "dav-pass"},
        "scripts": [{"id": "s1", "label": "one", "content": "x"}],
        "rules": [{"id": "g1", "value": "DOMAIN,example.com,DIRECT"}],
        "profiles": [{"id": "p1", "label": "home", "autoUpdateDuration": 1000,
                      "overwrite": {"standardOverwrite": {"disabledRuleIds": ["g1"]}}}],
        "currentProfileId": "p1"
    })", R"({"mixed-port": 7899})");
    // The first run gets as far as committing its rows and then fails on the password, leaving
    // version 0 and the old document in place.
    credentials->setWritable(false);
    EXPECT_EQ(stateError(), QStringLiteral("Failed to save migrated preferences"));
    EXPECT_EQ(rowCount("profiles"), 1) << "the rows went in before the save failed";

    credentials->setWritable(true);
    const Config settings = run();
    // A repeat without the recorded ids would insert again and give counts of 2.
    for (const char *table : {"profiles", "rules", "disabled_rules", "scripts"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rowCount(table), 1);
    }
    SQLite::Database raw(apppath::databasePath(home).toStdString(), SQLite::OPEN_READONLY);
    const qint64 profileId = raw.execAndGet("SELECT id FROM profiles").getInt64();
    // The settings, the link row and the file name must all use the id from the first run, because
    // that is the only profile row there is.
    EXPECT_EQ(settings.currentProfileId, profileId);
    EXPECT_EQ(raw.execAndGet("SELECT profile_id FROM disabled_rules").getInt64(), profileId);
    EXPECT_EQ(contentOf(apppath::getProfilePath(home, profileId)), QByteArray("mode: rule\n"));
    // A copy made under a second new id would bring this to 3.
    EXPECT_EQ(QDir(apppath::profilesPath(home)).entryList(QDir::Files).size(), 2) << "p1.yaml and one copy of it";
    EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 1);
    EXPECT_EQ(settings.patchClashConfig.mixedPort, 7899);
}

TEST_F(MigrationRunTest, DamagedRecordOfAnEarlierConversionStopsTheStart)
{
    storePreferences(0, R"({"proxiesStyle": {}, "dav": {"uri": "https://dav.example", "user": "me", "password": "p"},
                            "rules": [{"id": "g1", "value": "MATCH,DIRECT"}]})");
    // The failed first run is needed to get a record at all: its conversion is committed while the
    // version stays 0, so the next start looks the record up.
    credentials->setWritable(false);
    EXPECT_EQ(stateError(), QStringLiteral("Failed to save migrated preferences"));
    {
        // The block closes this connection before the next run opens the same file.
        SQLite::Database raw(apppath::databasePath(home).toStdString(), SQLite::OPEN_READWRITE);
        // `[1` is an unclosed list and cannot be parsed. Without readable ids a repeat could add
        // the rows again, so the run has to stop; the rule count below stays 1.
        raw.exec("UPDATE legacy_conversions SET ids = '[1'");
    }
    credentials->setWritable(true);
    EXPECT_EQ(stateError(), QStringLiteral("The record of converted legacy data is damaged."));
    EXPECT_EQ(rowCount("rules"), 1);
    EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 0);
}

TEST_F(MigrationRunTest, FailedConversionPassesThroughAndKeepsVersionZero)
{
    storePreferences(0, R"({"proxiesStyle": {}, "rules": "not a list"})", R"({"mixed-port": 7899})");
    const QByteArray before = contentOf(prefsFile);
    // Not a `StateError`: the converter's own exception must reach the caller. It is thrown before
    // anything is written, so the file is unchanged and no database exists.
    EXPECT_THROW(run(), LegacyDataError);
    EXPECT_EQ(contentOf(prefsFile), before);
    EXPECT_FALSE(databaseExists());
}

TEST_F(MigrationRunTest, UnreadablePreferencesStoreGivesTheDefaultsWithoutSaving)
{
    // This is valid JSON but a list, whereas the preferences are an object of keys. Saving
    // defaults over it would destroy what might still be repaired.
    put(prefsFile, "[1, 2]");
    EXPECT_EQ(run(), Config::realFromJson(std::nullopt));
    EXPECT_EQ(contentOf(prefsFile), QByteArray("[1, 2]")) << "left for the start-up's repair offer";
}

TEST_F(MigrationRunTest, VersionBelowZeroKeepsItsDocumentUnconverted)
{
    // Only version 0 leads to a conversion or a merge. Here the document is read as a current one
    // although it contains `proxiesStyle`, the overlay key stays behind, and the version is still
    // raised to 1.
    storePreferences(-1, R"({"proxiesStyle": {}, "currentProfileId": 5})", R"({"mixed-port": 7899})");
    const Config settings = run();
    EXPECT_EQ(settings.currentProfileId, 5);
    EXPECT_NE(settings.patchClashConfig.mixedPort, 7899) << "the overlay is not read";
    EXPECT_EQ(stored().value(QStringLiteral("version")).toInt(), 1);
    EXPECT_TRUE(stored().contains(QStringLiteral("clash_config")));
    EXPECT_FALSE(databaseExists());
}

} // namespace
