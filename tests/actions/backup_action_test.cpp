// Backups and restores over a real database file, real files in the test's
// private data folder and, for the round trip, a real WebDAV server on
// 127.0.0.1.

#include "app/actions/backup_action.h"

#include "app/startup_data/backup/backup_archive.h"
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/net/dav_client.h"
#include "app/common/settings/preferences.h"
#include "app/startup_data/backup/restore_switch.h"
#include "app/database/model_mapping.h"
#include "app/models/migration_data.h"
#include "app/providers/settings_cells.h"
#include "tests/common/net/dav_test_servers.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/file_test_support.h"

#include <QDirIterator>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

namespace backupactiontest {

using namespace filetest;

// The fixture's constructor ties both texts to their message keys, so a test can compare the whole
// failure text without depending on a translation.
const QString kNewerVersionText =
    QStringLiteral("This backup comes from a newer version of the app. Update the app before restoring it");
const QString kInvalidBackupText = QStringLiteral("Invalid backup file");

// Every file below `root` with its content, and every folder (a trailing
// "/", no content): what "the data folder as before" compares.
std::map<QString, QByteArray> treeOf(const QString &root)
{
    // A map sorts by path, so two trees compare equal whatever order the file system lists them
    // in.
    std::map<QString, QByteArray> out;
    // Hidden and system entries count as well, so a dot file left behind by an operation shows up
    // as a difference.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // The trailing slash keeps an empty folder apart from an empty file of the same name, and
        // makes a folder that was created and never removed visible in the comparison.
        if (it.fileInfo().isDir())
            out[relative + u'/'] = {};
        else
            out[relative] = contentOf(path);
    }
    return out;
}

// Every row of every table of the database file, as text, table by table.
std::map<std::string, std::vector<std::string>> rowsOf(const QString &path)
{
    // A second, read-only connection sees what has been committed to the file, not what the app's
    // own connection may still hold open.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    std::vector<std::string> tables;
    // SQLite's internal tables, such as sqlite_sequence, are left out: their content is
    // bookkeeping and not data a restore has to bring back.
    SQLite::Statement names(raw, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (names.executeStep())
        tables.push_back(names.getColumn(0).getString());
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string &table : tables) {
        // Without an explicit order SQLite may return rows in any sequence; by rowid, two dumps of
        // the same data line up.
        SQLite::Statement rows(raw, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
        while (rows.executeStep()) {
            std::string line;
            // NULL stays bare while values are quoted, so a missing value and the text NULL
            // differ: a row of 7 and no value becomes '7'|NULL|. The storage type is lost, as the
            // number 7 and the text 7 read the same.
            for (int i = 0; i < rows.getColumnCount(); ++i)
                line += (rows.getColumn(i).isNull() ? std::string("NULL") : "'" + rows.getColumn(i).getString() + "'")
                        + '|';
            out[table].push_back(line);
        }
    }
    // A table without rows gets no entry, because a name enters the map with its first row. Asking
    // whether a table is in the result therefore asks whether it has rows, not whether it exists.
    return out;
}

// The content of one entry of a ZIP file; nothing when it is not there.
std::optional<QByteArray> zipEntry(const QString &archive, const char *name)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return std::nullopt;
    std::optional<QByteArray> out;
    zip_stat_t stat;
    // zip_stat answers 0 when the entry exists; stat.size is its unpacked size, which sizes the
    // buffer.
    if (zip_stat(zip, name, 0, &stat) == 0) {
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t *file = zip_fopen(zip, name, 0);
        // A short read counts as no entry, so a truncated file never passes for its content.
        if (file && zip_fread(file, bytes.data(), stat.size) == zip_int64_t(stat.size))
            out = bytes;
        if (file)
            zip_fclose(file);
    }
    // Closes the archive without writing anything back. The bytes were copied out before, so the
    // result outlives the handle.
    zip_discard(zip);
    return out;
}

// The failure text of `task`; fails the test when it succeeds.
template <class T>
QString failureText(QCoro::Task<T> task)
{
    // awaitTask throws what the task threw, and the text is taken from there; the cast drops the
    // result for any T. When nothing is thrown, ADD_FAILURE marks the test failed without stopping
    // it, and the empty text goes back to the caller.
    try {
        static_cast<void>(awaitTask(std::move(task)));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    ADD_FAILURE() << "expected a failure";
    return {};
}

// Names a case of a table by its `name`.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    // GoogleTest puts this into the test's name, so within one suite the names must be unique and
    // made of letters, digits or underscores.
    return info.param.name;
}

// Answers the archive's path as the pair of a local file: the backup is
// copied to `file`, the restore reads it from there.
BackupAction::Deliver copyTo(const QString &file)
{
    // The path is captured by value, but a coroutine lambda reads its captures from the closure
    // and not from its own frame. The closure therefore has to live until the task is done: tests
    // keep it in a variable or await within the same expression.
    return [file](QString archive) -> QCoro::Task<bool> {
        co_await copyFileAtomically(archive, file);
        co_return true;
    };
}

BackupAction::Obtain fromFile(const QString &file)
{
    // The suggested path is ignored and the test's own file is answered, so the restore reads an
    // archive from outside its work folder. The closure must outlive the task here too.
    return [file](QString) -> QCoro::Task<std::optional<QString>> { co_return file; };
}

// The setting shared by the tests below: a database with cells over it, an empty data folder, a
// folder outside it for archives and staged files, and helpers to fill, empty and compare
// everything. Tests usually take snapshots with rowsOf and treeOf, run the operation and compare
// again.
class BackupActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    BackupActionTest()
    {
        // Only the two messages the tests compare are given a text; every other key falls through
        // to unresolvedMessage.
        installMessageLookup([](const QString &key, const QVariantList &args) {
            if (key == u"backupFromNewerVersion")
                return kNewerVersionText;
            if (key == u"invalidBackupFile")
                return kInvalidBackupText;
            return unresolvedMessage(key, args);
        });
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty path.
        ASSERT_TRUE(outside.isValid());
        // Kept so that TearDown can put it back: the rename function is shared by the process, and
        // a test that makes it fail would otherwise break the tests after it.
        _rename = fileops::renameFunction();
        home = awaitTask(appPath().homeDirPath());
        temp = awaitTask(appPath().tempPath());
        clearDataFolder();
        awaitTask(preferences().setVersion());
        // The settings sections live while someone listens, as the app-state
        // manager does in the app.
        _settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(cells(), configProvider);
    }
    void TearDown() override
    {
        // The saved function returns before the next test can rename anything, even when this one
        // stopped early.
        fileops::renameFunction() = _rename;
        clearDataFolder();
    }

    void clearDataFolder()
    {
        // Runs before and after each test, so files of an earlier one cannot change a comparison.
        // The preferences file is not in the list and stays, which is why tests that need other
        // settings write them explicitly.
        for (const char *name : {"profiles", "scripts", "providers", "restore"})
            QDir(dataFile(QLatin1String(name))).removeRecursively();
        QFile::remove(dataFile(QStringLiteral("backup.zip")));
        for (const QString &left : QDir(temp).entryList({QStringLiteral("backup*")}, QDir::AllEntries | QDir::Hidden))
            QDir(temp + u'/' + left).removeRecursively();
    }

    BackupAction &action() { return *cells().read(backupActionProvider); }

    QString dataFile(const QString &relative) const { return home + u'/' + relative; }

    // Two profiles with their files, a script, a rule of each kind with a
    // disabled mark, a group, a remote and a local rule provider (only the
    // local one's file is kept: a remote one is downloaded again), a custom
    // proxy and its dialer.
    void seed()
    {
        Profile subscription = Profile::normal(QStringLiteral("Subscription"), QStringLiteral("https://sub.example/a"));
        // The first digit of an id tells the kind: 1 for profiles, 2 scripts, 3 rules, 4 groups, 5
        // rule providers, 6 custom proxies. Profile and script files are named after the id, so
        // 101 goes with profiles/101.yaml and 201 with scripts/201.js.
        subscription.id = 101;
        subscription.order = 0;
        subscription.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        Profile custom = Profile::custom(QStringLiteral("Custom"));
        custom.id = 102;
        custom.order = 1;
        for (const Profile &p : {subscription, custom})
            awaitTask(db().profiles.put(toCompanion(p)));
        awaitTask(db().scripts.put(toCompanion(
            Script{.id = 201, .label = QStringLiteral("tidy"),
                   .lastUpdateTime = QDateTime::fromSecsSinceEpoch(1'700'000'000)})));
        awaitTask(db().rules.put(toCompanion(Rule{.id = 301, .profileId = 102, .ruleAction = RuleAction::DOMAIN,
                                                  .content = QStringLiteral("a.example"),
                                                  .ruleTarget = QStringLiteral("DIRECT"),
                                                  .order = QStringLiteral("a0")})));
        // Without a profile id this rule is global, unlike 301, which belongs to profile 102. The
        // mark below disables it for that profile alone.
        awaitTask(db().rules.put(toCompanion(Rule{.id = 302, .ruleAction = RuleAction::DOMAIN_SUFFIX,
                                                  .content = QStringLiteral("b.example"),
                                                  .ruleTarget = QStringLiteral("REJECT"),
                                                  .order = QStringLiteral("a1")})));
        awaitTask(db().disabledRules.put(toCompanion(DisabledRule{.profileId = 102, .ruleId = 302})));
        awaitTask(db().proxyGroups.put(toCompanion(
            ProxyGroup{.profileId = 102, .id = 401, .name = QStringLiteral("Auto"), .order = QStringLiteral("a0")})));
        for (const ClashProvider &p : {remoteProvider, localProvider})
            awaitTask(db().clashProviders.put(toCompanion(p)));
        awaitTask(db().customProxies.put(toCompanion(CustomProxy{
            .id = 601, .definition = JsonMap(Json{{"name", "hk"}, {"type", "socks5"}}),
            .order = QStringLiteral("a0")})));
        awaitTask(db().proxyDialers.put(
            toCompanion(ProxyDialer{.profileId = 102, .proxyId = 601, .target = QStringLiteral("Auto")})));

        put(dataFile(QStringLiteral("profiles/101.yaml")), "mixed-port: 7890\n");
        put(dataFile(QStringLiteral("profiles/102.yaml")), "proxies: []\n");
        put(dataFile(QStringLiteral("scripts/201.js")), "const main = c => c;\n");
        put(dataFile(QStringLiteral("providers/rules/") + localProvider.fileName()), "payload:\n  - a.com\n");
    }

    void clearStore()
    {
        // Rows that carry the ids of others go first and profiles last, so at no point does a row
        // refer to one that is already deleted. A new table belongs before those it refers to.
        for (const char *table : {"proxy_dialers", "custom_proxies", "clash_providers", "disabled_rules", "rules",
                                  "proxy_groups", "scripts", "profiles"})
            execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }

    // Settings that differ from the defaults in every section this test
    // looks at; the passwords are the ones the credential store holds.
    Config settingsWith(const QString &davUri, bool override) const
    {
        Config config = Config::realFromJson(std::nullopt);
        config.appSettingProps.restoreStrategy = override ? RestoreStrategy::override : RestoreStrategy::compatible;
        config.davProps = DAVProps{.uri = davUri, .user = QString::fromUtf8(davtest::kDavUser),
                                   .password = QString::fromUtf8(davtest::kDavPassword)};
        config.networkProps.authentication = {.enable = true, .username = QStringLiteral("me"),
                                              .password = QStringLiteral("listener secret")};
        config.patchClashConfig.externalController = ExternalControllerStatus::open;
        config.patchClashConfig.secret = QStringLiteral("controller secret");
        config.vpnProps.accessControlProps.acceptList = {QStringLiteral("org.example.browser")};
        config.excludeSSIDs = {QStringLiteral("Office")};
        config.themeProps.pureBlack = true;
        config.lookupEndpoints.releaseHost = QStringLiteral("https://releases.example");
        config.lookupEndpoints.ipQualityHosts.ipApiIs = QStringLiteral("https://reputation.example");
        config.lookupEndpoints.outboundIpUrls.cdnTrace = QStringLiteral("https://trace.example/cdn-cgi/trace");
        return config;
    }

    QString archiveOutside() const { return outside.filePath(QStringLiteral("kept.zip")); }

    // Nothing of any operation is left behind.
    void expectNoLeftovers() const
    {
        // Comparing the lists instead of testing for emptiness makes a failure print the names of
        // what was left.
        EXPECT_EQ(QDir(temp).entryList({QStringLiteral("backup*")}, QDir::AllEntries | QDir::Hidden), QStringList{});
        EXPECT_FALSE(exists(dataFile(QStringLiteral("backup.zip"))));
        EXPECT_FALSE(exists(dataFile(QStringLiteral("restore"))));
        EXPECT_FALSE(exists(RestoreSwitch::journalOf(home)));
        EXPECT_FALSE(exists(RestoreSwitch::folderOf(home)));
    }

    const ClashProvider remoteProvider{.id = 501, .label = QStringLiteral("remote"),
                                       .url = QStringLiteral("https://r.example/a")};
    const ClashProvider localProvider{.id = 502, .label = QStringLiteral("local")};
    // Lies apart from the data folder, so archives and staged files kept here do not appear in
    // treeOf(home). It is removed with the fixture.
    QTemporaryDir outside{testenv::homeDir() + QStringLiteral("/outside-XXXXXX")};
    QString home;
    QString temp;

private:
    fileops::RenameFunction _rename;
    // A member of this class goes before the base class does, so the listener is gone before the
    // cells it listens to.
    std::unique_ptr<Heard<cells::Provider<Config>>> _settingsKept;
};

TEST_F(BackupActionTest, ARoundTripThroughWebDavGivesBackEveryRowFileAndSetting)
{
    davtest::ServerProcess server;
    QString skip;
    QString failure;
    // The start reports through two texts: one in `skip` means the server cannot be run here and
    // the test is skipped, one in `failure` means it should have run and the test fails.
    const QString base = davtest::startRclone(server, outside.filePath(QStringLiteral("dav")), skip, failure);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    seed();
    const Config settings = settingsWith(base, true);
    writeConfig(cells(), settings);
    // Rows, files and settings are recorded before the backup; after everything is wiped, these
    // copies are what the restore is measured against.
    const auto rows = rowsOf(path);
    // The settings document is compared as settings, after the restore.
    auto files = treeOf(home);
    files.erase(QStringLiteral("shared_preferences.json"));
    // Read back from the cell and not taken from `settings`, so the later comparison is between
    // two values that both came through the cells.
    const Config before = cells().read(configProvider);

    const DAVClient client(*settings.davProps);
    // The client is captured by value and the closure sits in a named variable, so both outlive
    // the upload that awaitTask runs to its end.
    const BackupAction::Deliver upload = [client](QString archive) -> QCoro::Task<bool> {
        co_await client.upload(archive);
        co_return true;
    };
    EXPECT_TRUE(awaitTask(action().backup(upload)));
    expectNoLeftovers();

    // Everything goes; only the WebDAV server, the passwords and the
    // controller secret stay known (a restore keeps this device's secret).
    clearStore();
    clearDataFolder();
    // Everything not set below stays at its default, so the black theme, the network names and the
    // lookup addresses can only come back from the archive.
    Config wiped = Config::realFromJson(std::nullopt);
    wiped.appSettingProps.restoreStrategy = RestoreStrategy::override;
    wiped.davProps = settings.davProps;
    wiped.networkProps.authentication.password = settings.networkProps.authentication.password;
    wiped.patchClashConfig.externalController = ExternalControllerStatus::open;
    wiped.patchClashConfig.secret = before.patchClashConfig.secret;
    writeConfig(cells(), wiped);

    // Unlike fromFile, this one fills the path the action suggests and answers that same path, as
    // a download does.
    const BackupAction::Obtain download = [client](QString suggested) -> QCoro::Task<std::optional<QString>> {
        co_await client.download(suggested);
        co_return suggested;
    };
    EXPECT_TRUE(awaitTask(action().restore(RestoreOption::all, download)));

    // The restored rows must match value for value, ids and order keys included, since the dump
    // covers every column.
    EXPECT_EQ(rowsOf(path), rows);
    auto restoredFiles = treeOf(home);
    restoredFiles.erase(QStringLiteral("shared_preferences.json"));
    EXPECT_EQ(restoredFiles, files);
    EXPECT_EQ(cells().read(configProvider), before);
    // On disk at once, not a moment later (the passwords stay in the
    // credential store): a kill right after the restore keeps them.
    const std::optional<Json> stored = awaitTask(preferences().getConfigMap());
    ASSERT_TRUE(stored.has_value());
    // The stored document is parsed and written out again, so both sides pass through the same
    // toJson and the layout of the text on disk does not matter.
    EXPECT_EQ(Config::fromJson(*stored).toJson(), before.toJson());
    expectNoLeftovers();
}

TEST_F(BackupActionTest, TheArchiveHoldsAConsistentDatabaseCopyWhileTheAppKeepsWriting)
{
    seed();
    QString archiveMode;
    QString workMode;
    const QString kept = archiveOutside();
    // Runs while the archive still lies in the action's work folder. That folder is gone once the
    // backup ends, so the modes are noted and the archive copied out here, inside the callback.
    const BackupAction::Deliver deliver = [&, kept](QString archive) -> QCoro::Task<bool> {
        archiveMode = QString::number(modeOf(archive), 8);
        workMode = QString::number(modeOf(QFileInfo(archive).absolutePath()), 8);
        // The work folder must sit directly in the temp folder, where expectNoLeftovers looks for
        // it. cleanPath brings both sides to the same spelling.
        EXPECT_EQ(QFileInfo(QFileInfo(archive).absolutePath()).absolutePath(), QDir::cleanPath(temp));
        co_await copyFileAtomically(archive, kept);
        co_return true;
    };

    constexpr int kWrites = 200;
    int written = 0;
    // Database and counter come in as parameters and not as captures, so the coroutine does not
    // depend on the closure; the references must still outlive the task. Ids start at 1000 and end
    // at 1199, clear of the seeded 101 and 102.
    auto writing = [](Database &db, int &count) -> QCoro::Task<> {
        for (int i = 0; i < kWrites; ++i) {
            Profile p = Profile::custom(QStringLiteral("busy %1").arg(i));
            p.id = 1000 + i;
            co_await db.profiles.put(toCompanion(p));
            ++count;
        }
    };
    // A QCoro task starts at once and runs to its first suspension. The remaining writes then take
    // turns with the backup on the event loop, which is what puts the copy under load.
    QCoro::Task<> writer = writing(db(), written);
    EXPECT_TRUE(awaitTask(action().backup(deliver)));
    // The writer has to finish before the test ends, because it refers to the local counter and to
    // the database.
    awaitTask(std::move(writer));

    // Owner-only access, in octal: 600 for the archive and 700 for the folder around it, so no
    // other user of the computer can read the data while it is being packed.
    EXPECT_EQ(archiveMode, QStringLiteral("600"));
    EXPECT_EQ(workMode, QStringLiteral("700"));
    const std::optional<QByteArray> copy = zipEntry(kept, "database.sqlite");
    ASSERT_TRUE(copy);
    const QString copyPath = outside.filePath(QStringLiteral("copy.sqlite"));
    // SQLite opens a database by path, so the extracted bytes go to a file first.
    put(copyPath, *copy);
    SQLite::Database raw(copyPath.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(raw.execAndGet("PRAGMA integrity_check").getString(), "ok");
    // Counts the seeded profiles alone. How many of the busy ones made it into the copy depends on
    // timing, so the test does not fix a number.
    EXPECT_EQ(raw.execAndGet("SELECT COUNT(*) FROM profiles WHERE id IN (101, 102)").getInt64(), 2);
    // All 200 writes went through: the backup neither stopped the writer nor made one of its
    // writes fail.
    EXPECT_EQ(written, kWrites);

    // A missing entry becomes an empty object, whose version then reads -1 and fails the check
    // below, where dereferencing an empty optional would be undefined.
    const Json config = Json::parse(zipEntry(kept, "config.json").value_or("{}").toStdString());
    EXPECT_EQ(config.value("version", -1), 1);
    expectNoLeftovers();
}

TEST_F(BackupActionTest, OnlyProfilesRestoresEveryRowAndFileAndNoSetting)
{
    seed();
    writeConfig(cells(), settingsWith(QStringLiteral("https://dav.example/"), false));
    const auto rows = rowsOf(path);
    const auto files = treeOf(home);
    const BackupAction::Deliver deliver = copyTo(archiveOutside());
    ASSERT_TRUE(awaitTask(action().backup(deliver)));

    clearStore();
    clearDataFolder();
    // Both values differ from the archived ones, true and Office, so a setting that slipped
    // through a restore of profiles only would show in the comparison with `current`.
    Config later = Config::realFromJson(std::nullopt);
    later.themeProps.pureBlack = false;
    later.excludeSSIDs = {QStringLiteral("Home")};
    writeConfig(cells(), later);
    const Config current = cells().read(configProvider);

    const BackupAction::Obtain obtain = fromFile(archiveOutside());
    EXPECT_TRUE(awaitTask(action().restore(RestoreOption::onlyProfiles, obtain)));
    EXPECT_EQ(rowsOf(path), rows);
    EXPECT_EQ(treeOf(home), files);
    EXPECT_EQ(cells().read(configProvider), current);
    expectNoLeftovers();
}

// The lookup services' addresses and the release host are part of the
// settings document, so a backup carries them in `config.json` and a full
// restore brings them back.
TEST_F(BackupActionTest, TheLookupAddressesAndTheReleaseHostTravelWithTheSettings)
{
    seed();
    const Config settings = settingsWith(QStringLiteral("https://dav.example/"), true);
    writeConfig(cells(), settings);
    ASSERT_TRUE(awaitTask(action().backup(copyTo(archiveOutside()))));
    const Json archived = Json::parse(zipEntry(archiveOutside(), "config.json").value_or("{}").toStdString());
    // The whole section is compared as JSON, so an address added to it later is covered without a
    // change here.
    EXPECT_EQ(archived["lookupEndpoints"], settings.lookupEndpoints.toJson());
    // The archive carries no secret: the credentials stay on this computer.
    EXPECT_EQ(archived["patchClashConfig"]["secret"], "");
    EXPECT_EQ(archived["networkProps"]["authentication"]["password"], "");

    Config wiped = Config::realFromJson(std::nullopt);
    wiped.appSettingProps.restoreStrategy = RestoreStrategy::override;
    writeConfig(cells(), wiped);
    // A precondition of the test: with the addresses at their defaults, finding the old ones
    // afterwards proves that the restore brought them.
    ASSERT_EQ(cells().read(lookupEndpointsProvider), LookupEndpoints{});
    EXPECT_TRUE(awaitTask(action().restore(RestoreOption::all, fromFile(archiveOutside()))));
    // Checked through the section's own cell and through the whole document, which must agree
    // after a restore.
    EXPECT_EQ(cells().read(lookupEndpointsProvider), settings.lookupEndpoints);
    EXPECT_EQ(cells().read(configProvider).lookupEndpoints, settings.lookupEndpoints);
    expectNoLeftovers();
}

// Which optional sections the archive brings. The four combinations show that each is decided
// independently of the other.
struct SettingsCase
{
    const char *name;
    bool archiveHasPackages;
    bool archiveHasDav;
};

// Adds the parameter through WithParamInterface, because the base fixture is already a GoogleTest
// test and TestWithParam would bring in a second one.
class BackupSettingsTest : public BackupActionTest, public ::testing::WithParamInterface<SettingsCase>
{
};

TEST_P(BackupSettingsTest, RestoredSettingsKeepTheSectionsTheArchiveLacksAndThePasswords)
{
    const SettingsCase c = GetParam();
    const Config current = settingsWith(QStringLiteral("https://current.example/dav"), false);
    // These are the device's settings before the restore, with an accept list, a WebDAV account
    // and passwords that the archive must not displace.
    writeConfig(cells(), current);

    Config archived = Config::realFromJson(std::nullopt);
    archived.excludeSSIDs = {QStringLiteral("Cafe")};
    archived.vpnProps.ipv6 = true;
    // Set in all four cases, even without a package list. In noPackages the expected section is
    // the current one as a whole, so this flag has to be dropped together with the empty lists.
    archived.vpnProps.accessControlProps.enable = true;
    if (c.archiveHasPackages)
        archived.vpnProps.accessControlProps.rejectList = {QStringLiteral("org.example.game")};
    if (c.archiveHasDav)
        archived.davProps = DAVProps{.uri = QStringLiteral("https://archived.example/"), .user = QStringLiteral("bob")};
    archived.networkProps.authentication = {.enable = true, .username = QStringLiteral("bob")};
    archived.patchClashConfig.externalController = ExternalControllerStatus::open;
    archived.patchClashConfig.secret.clear();
    archived.lookupEndpoints.outboundIpUrls.ipSb = QStringLiteral("https://archived.example/geoip");
    // An older archive may still carry passwords: they are never taken.
    Json document = archived.toJson();
    // Only where the section exists: indexing the JSON would create a davProps object in the other
    // cases, and the archive would no longer lack it.
    if (c.archiveHasDav)
        document["davProps"]["password"] = "archived dav password";
    document["networkProps"]["authentication"]["password"] = "archived listener password";
    document["patchClashConfig"]["secret"] = "archived controller secret";

    // Hands the document to applyRestore directly, without packing an archive. No files are
    // restored, so the staging folder is named but never created.
    MigrationData data;
    data.configMap = JsonMap(document);
    awaitTask(action().applyRestore(data, RestoreOption::all, outside.filePath(QStringLiteral("staging"))));

    const Config restored = cells().read(configProvider);
    EXPECT_EQ(restored.excludeSSIDs, archived.excludeSSIDs);
    EXPECT_TRUE(restored.vpnProps.ipv6);
    // With packages the archive's section wins, reject list and all; without them the current
    // accept list with org.example.browser stays. Sections are taken or kept whole, not merged
    // field by field.
    EXPECT_EQ(restored.vpnProps.accessControlProps, c.archiveHasPackages ? archived.vpnProps.accessControlProps
                                                                          : current.vpnProps.accessControlProps);
    ASSERT_TRUE(restored.davProps);
    // Address and password come from different sides: in packagesAndDav the address is the
    // archived one while the password remains this device's. In noDav both are the current ones.
    EXPECT_EQ(restored.davProps->uri, (c.archiveHasDav ? archived : current).davProps->uri);
    EXPECT_EQ(restored.davProps->password, current.davProps->password);
    EXPECT_EQ(restored.networkProps.authentication.username, QStringLiteral("bob"));
    EXPECT_EQ(restored.networkProps.authentication.password, current.networkProps.authentication.password);
    EXPECT_EQ(restored.patchClashConfig.externalController, ExternalControllerStatus::open);
    EXPECT_EQ(restored.patchClashConfig.secret, current.patchClashConfig.secret);
    EXPECT_EQ(restored.lookupEndpoints, archived.lookupEndpoints);
}

INSTANTIATE_TEST_SUITE_P(Sections, BackupSettingsTest,
                         ::testing::Values(SettingsCase{"packagesAndDav", true, true},
                                           SettingsCase{"noPackages", false, true},
                                           SettingsCase{"noDav", true, false},
                                           SettingsCase{"neither", false, false}),
                         &caseName<SettingsCase>);

// The two points where a restore can break: while its rows are written, or while its files are
// moved in.
struct WayBackCase
{
    const char *name;
    // Fails the database write (a refused label) or the copy of one file.
    bool databaseFails;
};

class BackupWayBackTest : public BackupActionTest, public ::testing::WithParamInterface<WayBackCase>
{
};

TEST_P(BackupWayBackTest, AFailedRestoreLeavesTheDataFolderAsItWas)
{
    seed();
    // Makes the database turn down a profile labelled "refused". It is installed in both cases but
    // takes effect only where the added profile gets that label.
    refuseLabels(QStringLiteral("profiles"));
    const QString staging = outside.filePath(QStringLiteral("staging"));
    // Over an existing file, a new file, and a file in a folder that does
    // not exist yet.
    put(staging + QStringLiteral("/profiles/101.yaml"), "mixed-port: 1\n");
    put(staging + QStringLiteral("/profiles/103.yaml"), "mixed-port: 3\n");
    put(staging + QStringLiteral("/scripts/202.js"), "const main = c => null;\n");
    // Removed after seeding, so 202.js needs a new folder. The snapshot below lacks scripts/, and
    // the way back has to remove that folder as well as the file.
    QDir(dataFile(QStringLiteral("scripts"))).removeRecursively();
    const auto rows = rowsOf(path);
    const auto files = treeOf(home);

    // Profile 101 replaces a seeded row and 103 is new, so undoing the database part means both
    // bringing a row back and taking one out.
    Profile replaced = Profile::custom(QStringLiteral("replaced"));
    replaced.id = 101;
    Profile added = Profile::custom(GetParam().databaseFails ? QStringLiteral("refused") : QStringLiteral("added"));
    added.id = 103;
    MigrationData data;
    data.profiles = {replaced, added};
    data.scripts = {Script{.id = 202, .label = QStringLiteral("new")}};
    if (!GetParam().databaseFails) {
        const QString failing = dataFile(QStringLiteral("scripts/202.js"));
        // Fails only the rename onto scripts/202.js and passes the others on, so the restore can
        // be partly done when it breaks. Just the target is compared, so a rename that moves this
        // file away would still work. The path is captured by value, as the function stays
        // installed until TearDown.
        fileops::renameFunction() = [failing](const QString &from, const QString &to) {
            if (to == failing)
                throw FileSystemException(QStringLiteral("Cannot rename"), to, EIO);
            fileops::renameNow(from, to);
        };
    }

    // The text has to be that of the original cause, which shows that undoing the work does not
    // replace the error the user gets to see.
    const QString text = failureText(action().applyRestore(data, RestoreOption::all, staging));
    EXPECT_TRUE(text.contains(GetParam().databaseFails ? QLatin1String(providertest::refusalText)
                                                       : QLatin1String("Cannot rename")))
        << text.toStdString();
    // Files and rows are both checked in both cases: a failing file must also leave the rows
    // alone, and a failing row the files.
    EXPECT_EQ(treeOf(home), files);
    EXPECT_EQ(rowsOf(path), rows);
}

INSTANTIATE_TEST_SUITE_P(Failures, BackupWayBackTest,
                         ::testing::Values(WayBackCase{"databaseRestore", true}, WayBackCase{"fileCopy", false}),
                         &caseName<WayBackCase>);

// Where a kill stopped a restore's switch; the next start resumes it.
enum class KilledAt { staged, halfSwitched, switched, committed };

// One stopping point and what the next start has to make of it. Only the moment after the commit
// leads forward; the three before it lead back.
struct ResumeCase
{
    const char *name;
    KilledAt moment;
    // Whether the start finds the restored data (else the old).
    bool restored;
};

class RestoreResumeTest : public BackupActionTest, public ::testing::WithParamInterface<ResumeCase>
{
};

TEST_P(RestoreResumeTest, AStartFindsTheOldOrTheRestoredDataWhole)
{
    const ResumeCase c = GetParam();
    seed();
    const QString staging = outside.filePath(QStringLiteral("staging"));
    // Over an existing file, and a new file in a folder that does not exist.
    put(staging + QStringLiteral("/profiles/101.yaml"), "mixed-port: 1\n");
    put(staging + QStringLiteral("/scripts/202.js"), "const main = c => null;\n");
    QDir(dataFile(QStringLiteral("scripts"))).removeRecursively();
    const auto files = treeOf(home);
    // Read from disk and not from the cells, because resume works on the stored preferences. It
    // may be empty, and an empty one must then stay empty.
    const std::optional<Json> oldSettings = awaitTask(preferences().getConfigMap());
    Config settings = Config::realFromJson(std::nullopt);
    settings.themeProps.pureBlack = true;
    const QString settingsText = QString::fromStdString(settings.toJson().dump());

    // Paths relative to both the staging folder and the data folder; the same names are used below
    // the switch's own folder.
    const QStringList entries{QStringLiteral("profiles/101.yaml"), QStringLiteral("scripts/202.js")};
    // When prepare returns, the new files are already in place, and the old 101.yaml lies under
    // replaced/ in the switch's folder. The branches below move files by hand to rebuild earlier
    // moments; `switched` is this state as it stands and needs no branch.
    RestoreSwitch plan = awaitTask(RestoreSwitch::prepare(home, staging, entries, settingsText));
    ASSERT_TRUE(exists(RestoreSwitch::journalOf(home)));
    if (c.moment == KilledAt::staged) {
        // Before the switch: the files wait in the folder beside the data.
        for (const QString &entry : entries)
            QFile::rename(dataFile(entry), RestoreSwitch::folderOf(home) + QStringLiteral("/files/") + entry);
        // Only this entry had an old file to put back; scripts/202.js is new. Its folder, made by
        // prepare, is still there, and the resume has to remove it for the trees to match.
        QFile::rename(RestoreSwitch::folderOf(home) + QStringLiteral("/replaced/profiles/101.yaml"),
                      dataFile(QStringLiteral("profiles/101.yaml")));
    } else if (c.moment == KilledAt::halfSwitched) {
        // Between the two renames of the first entry: the old file aside,
        // the new one not yet in.
        QFile::rename(dataFile(entries[0]), RestoreSwitch::folderOf(home) + QStringLiteral("/files/") + entries[0]);
    } else if (c.moment == KilledAt::committed) {
        // Copied out first, so the transaction's lambda holds its own value and does not refer to
        // the plan.
        const QString id = plan.id;
        // The mark goes into the database under the plan's id and is committed with a transaction.
        // It is the only difference from `switched`, so its presence is what decides between
        // finishing the switch and undoing it.
        awaitTask(db().transaction([id](SqlExecutor &tx) { return RestoreSwitch::mark(tx, id); }));
    }

    awaitTask(RestoreSwitch::resume(home, db(), preferences()));
    // Journal and folder go in either direction, so a further start finds nothing left to resume.
    EXPECT_FALSE(exists(RestoreSwitch::journalOf(home)));
    EXPECT_FALSE(exists(RestoreSwitch::folderOf(home)));
    const std::optional<Json> stored = awaitTask(preferences().getConfigMap());
    if (!c.restored) {
        EXPECT_EQ(treeOf(home), files);
        // Two optionals compare equal when both are empty, so this also holds if no settings had
        // been stored before.
        EXPECT_EQ(stored, oldSettings);
        return;
    }
    EXPECT_EQ(contentOf(dataFile(entries[0])), "mixed-port: 1\n");
    EXPECT_EQ(contentOf(dataFile(entries[1])), "const main = c => null;\n");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(Config::fromJson(*stored).themeProps.pureBlack);
    // The mark goes with the journal: the rows are the schema's alone.
    EXPECT_FALSE(rowsOf(path).contains("restore_switch"));
}

INSTANTIATE_TEST_SUITE_P(Moments, RestoreResumeTest,
                         ::testing::Values(ResumeCase{"staged", KilledAt::staged, false},
                                           ResumeCase{"halfSwitched", KilledAt::halfSwitched, false},
                                           ResumeCase{"switched", KilledAt::switched, false},
                                           ResumeCase{"committed", KilledAt::committed, true}),
                         &caseName<ResumeCase>);

// Covers the three fates of a provider's files: the address changed, the content was replaced, or
// nothing changed. In each case the compiled .mrs file beside the rules must go or stay with the
// text it was made from.
TEST_F(BackupActionTest, ProviderFilesThatNoLongerMatchAreRemoved)
{
    seed();
    const ClashProvider kept{.id = 503, .label = QStringLiteral("kept"), .url = QStringLiteral("https://k.example/")};
    awaitTask(db().clashProviders.put(toCompanion(kept)));
    const QString rules = dataFile(QStringLiteral("providers/rules/"));
    // Gives each provider a rules file and a compiled one, though only the local provider will
    // have a file in the staging folder.
    for (const ClashProvider &p : {remoteProvider, localProvider, kept}) {
        put(rules + p.fileName(), "payload: []\n");
        put(rules + p.fileName() + QStringLiteral(".mrs"), "compiled");
    }
    const QString staging = outside.filePath(QStringLiteral("staging"));
    put(staging + QStringLiteral("/providers/rules/") + localProvider.fileName(), "payload:\n  - restored.com\n");

    // Same id, other address: the file name follows from the provider's definition, so files under
    // the old name belong to nothing any more.
    const ClashProvider moved =
        remoteProvider.copyWith([](ClashProvider &p) { p.url = QStringLiteral("https://r.example/b"); });
    MigrationData data;
    data.clashProviders = {moved, localProvider, kept};
    awaitTask(action().applyRestore(data, RestoreOption::onlyProfiles, staging));

    EXPECT_FALSE(exists(rules + remoteProvider.fileName()));
    EXPECT_FALSE(exists(rules + remoteProvider.fileName() + QStringLiteral(".mrs")));
    // The staged text replaces the old one, and the .mrs file checked next would still describe
    // the old rules, so it has to be gone.
    EXPECT_EQ(contentOf(rules + localProvider.fileName()), "payload:\n  - restored.com\n");
    EXPECT_FALSE(exists(rules + localProvider.fileName() + QStringLiteral(".mrs")));
    // This provider is unchanged and nothing was staged for it, so both files survive and need no
    // new download.
    EXPECT_TRUE(exists(rules + kept.fileName()));
    EXPECT_TRUE(exists(rules + kept.fileName() + QStringLiteral(".mrs")));
}

TEST_F(BackupActionTest, RestoredAgeSecretKeysReachTheCredentialStore)
{
    Profile encrypted = Profile::normal(QStringLiteral("Sealed"), QStringLiteral("https://sub.example/sealed"));
    encrypted.id = 104;
    encrypted.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-1TESTKEY");
    MigrationData data;
    data.profiles = {encrypted};
    awaitTask(action().applyRestore(data, RestoreOption::onlyProfiles, outside.filePath(QStringLiteral("staging"))));

    // The key arrives inside the profile but is stored apart from it, under the profile's id.
    EXPECT_EQ(awaitTask(keys.get(104)), encrypted.ageSecretKey);
    // The row itself never holds the key.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_TRUE(raw.execAndGet("SELECT age_secret_key FROM profiles WHERE id = 104").isNull());
}

// The ways an operation can end without a result: two bad archives, a restore called off, and a
// backup whose delivery fails.
enum class Source { newerVersion, damaged, cancelled, failedDelivery };

struct RefusalCase
{
    const char *name;
    Source source;
    // The failure's text; empty when the operation answers false.
    QString text;
};

class BackupRefusalTest : public BackupActionTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Whatever ends the operation, rows, files and settings must be as before, except for the
// leftovers of the older layout, which are expected to go.
TEST_P(BackupRefusalTest, NothingChangesAndNothingIsLeftBehind)
{
    const RefusalCase c = GetParam();
    seed();
    writeConfig(cells(), settingsWith(QStringLiteral("https://dav.example/"), true));
    const QString archive = archiveOutside();
    // The other two sources need no archive: one cancels before a file is chosen, the other fails
    // while making a backup.
    if (c.source == Source::newerVersion) {
        // A hundred zero bytes are no database. The refusal expected is still the one about the
        // newer version, so the version has to be judged before the database is opened.
        put(outside.filePath(QStringLiteral("db.sqlite")), QByteArray(100, '\0'));
        // Version 2 is one above the 1 that a backup writes today.
        writeBackupArchiveNow(archive, JsonMap(Json{{"version", 2}}), outside.filePath(QStringLiteral("db.sqlite")), {},
                              home);
    } else if (c.source == Source::damaged) {
        put(archive, "this is no archive");
    }
    // Leftovers of the older layout go whatever happens.
    put(dataFile(QStringLiteral("backup.zip")), "old");
    put(dataFile(QStringLiteral("restore/staged.yaml")), "old");
    // Recorded with the leftovers in place, so the expected tree is derived from this one further
    // down by taking them out.
    const auto rows = rowsOf(path);
    const auto files = treeOf(home);
    const Config settings = cells().read(configProvider);

    if (c.source == Source::failedDelivery) {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception then travels inside the task, as a failed upload's would, and is not thrown by
        // the call itself.
        const BackupAction::Deliver refuse = [](QString) -> QCoro::Task<bool> {
            throw MessageException(QStringLiteral("the server is gone"));
            co_return true;
        };
        EXPECT_EQ(failureText(action().backup(refuse)), c.text);
    } else if (c.source == Source::cancelled) {
        // No path means the user closed the dialog. That is not an error: the restore answers
        // false and throws nothing.
        const BackupAction::Obtain cancel = [](QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        EXPECT_FALSE(awaitTask(action().restore(RestoreOption::all, cancel)));
    } else {
        const BackupAction::Obtain obtain = fromFile(archive);
        EXPECT_EQ(failureText(action().restore(RestoreOption::all, obtain)), c.text);
    }

    expectNoLeftovers();
    // Three keys go, since treeOf lists the restore folder and the file in it separately. Anything
    // else missing or added fails the comparison.
    auto without = files;
    without.erase(QStringLiteral("backup.zip"));
    without.erase(QStringLiteral("restore/"));
    without.erase(QStringLiteral("restore/staged.yaml"));
    EXPECT_EQ(treeOf(home), without);
    EXPECT_EQ(rowsOf(path), rows);
    EXPECT_EQ(cells().read(configProvider), settings);
}

// The cancelled case has no text, as its branch checks for false and never reads one.
INSTANTIATE_TEST_SUITE_P(Sources, BackupRefusalTest,
                         ::testing::Values(RefusalCase{"newerVersion", Source::newerVersion, kNewerVersionText},
                                           RefusalCase{"damaged", Source::damaged, kInvalidBackupText},
                                           RefusalCase{"cancelled", Source::cancelled, {}},
                                           RefusalCase{"failedDelivery", Source::failedDelivery,
                                                       QStringLiteral("the server is gone")}),
                         &caseName<RefusalCase>);

} // namespace backupactiontest
