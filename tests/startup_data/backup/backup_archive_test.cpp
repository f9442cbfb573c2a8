/*
 * Checks the round trip of a backup: writing settings, a database copy and data files into a ZIP
 * archive, and reading an archive back into rows and staged files. The free helpers build and
 * inspect archives directly with libzip, so the writer is judged without the reader, and the
 * reader can be given archives of unusual shape. The basic fixture supplies temporary folders and
 * hand-made archives or databases, and the fixture derived from it adds a full set of rows, data
 * files and a snapshot. Tests that read pass through the staging folder, then compare its files,
 * the returned rows or the kind of failure.
 */
#include "app/startup_data/backup/backup_archive.h"
#include "app/startup_data/backup/backup_entries.h"
#include "app/common/files/file_ops.h"
#include "app/database/database.h"
#include "app/database/model_mapping.h"
#include "app/models/config.h"
#include "app/foundation/records/format_exception.h"
#include "tests/database/old_schema_fixtures.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

namespace {

using namespace filetest;

// One entry of a hand-made archive.
struct ZipEntry
{
    QString name;
    QByteArray content;
    // Unix type and permission bits; 0 leaves the entry without them.
    quint32 mode = 0;
};

// ASSERT macros return from the function they stand in, so this one has to return void, and a
// failure ends the helper but not the calling test. ZIP_TRUNCATE drops an archive already at the
// path, which lets a test reuse one file name for several cases.
void writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(zip) << error;
    for (const ZipEntry &entry : entries) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it as late as
        // zip_close(), so the entries must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(zip, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(zip);
        // The upper 16 bits of the external attributes carry the Unix mode: S_IFREG | 0755 is
        // 0x81ED and is stored as 0x81ED0000.
        if (entry.mode)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, entry.mode << 16);
    }
    // The archive is put together and written here, so a path that cannot be written may show up
    // no earlier than this call.
    ASSERT_EQ(zip_close(zip), 0);
}

// What an archive holds, entry by entry in its order.
struct ReadEntry
{
    QString name;
    QByteArray content;
    quint32 mode = 0;
    time_t modified = 0;
};

// Goes by index, so the list keeps the stored order. Since it returns a value it cannot use
// ASSERT; an archive that does not open is recorded as a failure and gives an empty list, so
// callers check the size before they index.
QList<ReadEntry> readZip(const QString &path)
{
    QList<ReadEntry> out;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) {
        ADD_FAILURE() << "not a readable archive: " << error;
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        // stat.size is the unpacked size, so the buffer has room for the whole entry and one read
        // can fill it in place.
        ReadEntry entry{QString::fromUtf8(stat.name), QByteArray(qsizetype(stat.size), '\0')};
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(file, entry.content.data(), stat.size);
        zip_fclose(file);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &system, &attributes);
        // Undoes the shift made in writeZip(): 0x81A40000 gives 0x81A4, which is S_IFREG | 0644.
        entry.mode = attributes >> 16;
        entry.modified = stat.mtime;
        out.append(entry);
    }
    // Closes the archive without writing anything back.
    zip_discard(zip);
    return out;
}

QByteArray configText(const Json &document)
{
    return QByteArray::fromStdString(document.dump());
}

// Every path below `root`, relative to it, folders with a trailing "/".
QStringList treeBelow(const QString &root)
{
    QStringList out;
    // Hidden and System make dot files, pipes and dangling links show up too, so a test that
    // expects a short list also proves that none of these were created.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.append(QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
    }
    // Folder iteration has no fixed order, and sorting makes the result comparable with a literal
    // list. A folder stands before its content, as "work/" is a prefix of "work/staging/".
    out.sort();
    return out;
}

// Turns an expected exception into a value that EXPECT_EQ can compare. Another exception is
// recorded and passed on; if nothing is thrown there is no value to return, so the helper records
// that and throws, which ends the test.
template <class T>
BackupFailure backupFailureOf(T &&action)
{
    try {
        action();
    } catch (const BackupException &e) {
        return e.failure();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "expected a backup failure, got " << e.what();
        throw;
    }
    ADD_FAILURE() << "expected a backup failure";
    throw std::logic_error("no failure");
}

// A data folder, a work folder with the database copy, and a staging
// folder, side by side in one outer folder.
class BackupArchiveTest : public ::testing::Test
{
protected:
    // Waits for the reading task to end. A failure of the task is thrown here, which
    // backupFailureOf() and the EXPECT_THROW checks rely on.
    MigrationData read(const QString &archive, BackupLimits limits = {})
    {
        return awaitTask(readBackupArchive(archive, staging, limits));
    }

    BackupFailure failureReading(const QString &archive, BackupLimits limits = {})
    {
        return backupFailureOf([&] { read(archive, limits); });
    }

    // A version-1 archive: the settings, the given database file (none:
    // no entry) and further entries.
    QString archiveWith(std::optional<QByteArray> database, QList<ZipEntry> more = {},
                        const Json &settings = Json{{"version", 1}})
    {
        QList<ZipEntry> entries{{QStringLiteral("config.json"), configText(settings)}};
        // Without a value there is no database entry at all, which is a different case from an
        // entry with empty or broken content.
        if (database)
            entries.append({QStringLiteral("database.sqlite"), *database});
        entries.append(more);
        // Each call writes the same file, so an archive has to be read before the next one is
        // made.
        const QString path = outer.filePath(QStringLiteral("made.zip"));
        writeZip(path, entries);
        return path;
    }

    // A database file made by `sql` on a fresh file.
    QByteArray databaseFrom(const std::string &sql)
    {
        // The counter gives each call its own file. On a reused one the SQL would meet the tables
        // of the call before.
        const QString path = outer.filePath(QStringLiteral("fixture-%1.sqlite").arg(++_fixtures));
        {
            // The inner scope closes the connection before the file is read as bytes, so that
            // SQLite has finished with it.
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            raw.exec(sql);
        }
        return contentOf(path);
    }

    // Removes itself with all its content when the fixture ends. The paths below are built from
    // it, so it must be declared before them.
    QTemporaryDir outer{testenv::homeDir() + QStringLiteral("/backup-XXXXXX")};
    // Just a path: the basic fixture does not create the folder, and a test can check that reading
    // has not created it either.
    QString home = outer.filePath(QStringLiteral("data"));
    QString work = outer.filePath(QStringLiteral("work"));
    // Lies inside the work folder, so an entry that climbs one level out of staging would land in
    // `work`, where treeBelow() on the outer folder finds it.
    QString staging = outer.filePath(QStringLiteral("work/staging"));

private:
    int _fixtures = 0;
};

// Rows of every kind, written into a database copy in the work folder.
class BackupDataSetTest : public BackupArchiveTest
{
protected:
    void SetUp() override
    {
        Profile first = Profile::custom(QStringLiteral("First"));
        first.id = 101;
        first.order = 0;
        Profile second = Profile::custom(QStringLiteral("Second"));
        second.id = 102;
        second.order = 1;
        // The database keeps whole seconds.
        first.lastUpdateDate = second.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        data.profiles = {first, second};
        data.scripts = {Script{.id = 201, .label = QStringLiteral("tidy"),
                               .lastUpdateTime = QDateTime::fromSecsSinceEpoch(1'700'000'000), .order = 0}};
        // Stored out of order: read back by order key, absent keys last.
        const Rule late{.id = 301, .profileId = 101, .ruleAction = RuleAction::DOMAIN,
                        .content = QStringLiteral("late.example"), .ruleTarget = QStringLiteral("DIRECT"),
                        .order = QStringLiteral("a1")};
        const Rule unordered{.id = 302, .ruleAction = RuleAction::DOMAIN_SUFFIX, .content = QStringLiteral("x.example"),
                             .ruleTarget = QStringLiteral("REJECT")};
        const Rule early{.id = 303, .ruleAction = RuleAction::DOMAIN, .content = QStringLiteral("early.example"),
                         .ruleTarget = QStringLiteral("DIRECT"), .order = QStringLiteral("a0")};
        // Inserted with the keys a1, none, a0 and expected back as a0, a1, none. A reader that
        // gave the rows in insertion order or by id (301, 302, 303) would fail.
        writtenRules = {late, unordered, early};
        data.rules = {early, late, unordered};
        data.disabledRules = {DisabledRule{.profileId = 102, .ruleId = 303}};
        const ProxyGroup groupB{.profileId = 101, .id = 402, .name = QStringLiteral("B"),
                                .order = QStringLiteral("a1")};
        const ProxyGroup groupA{.profileId = 101, .id = 401, .name = QStringLiteral("A"),
                                .order = QStringLiteral("a0")};
        // Also inserted against its order keys, so the expected A, B cannot come from insertion
        // order.
        writtenGroups = {groupB, groupA};
        data.proxyGroups = {groupA, groupB};
        // One provider has a url and the other has none. Only the one without, 502, counts as a
        // data file of the backup, and only it gets a file below.
        data.clashProviders = {
            ClashProvider{.id = 501, .label = QStringLiteral("remote"), .url = QStringLiteral("https://r.example/a")},
            ClashProvider{.id = 502, .label = QStringLiteral("local")},
        };
        data.customProxies = {CustomProxy{.id = 601,
                                          .definition = JsonMap(Json{{"name", "hk"}, {"type", "socks5"}}),
                                          .order = QStringLiteral("a0")}};
        data.proxyDialers = {ProxyDialer{.profileId = 101, .proxyId = 601, .target = QStringLiteral("A")}};

        snapshot = work + QStringLiteral("/snapshot.sqlite");
        writeSnapshot();
        put(home + QStringLiteral("/profiles/101.yaml"), "mixed-port: 7890\n");
        put(home + QStringLiteral("/profiles/102.yaml"), "proxies: []\n");
        put(home + QStringLiteral("/scripts/201.js"), "const main = c => c;\n");
        put(home + QStringLiteral("/providers/rules/") + data.clashProviders[1].fileName(), "payload:\n  - a.com\n");
        // Starts from the defaults of Config. The version is added by hand because the reader
        // takes a document without one for a legacy document.
        settings = Config{}.toJson();
        settings["version"] = 1;
    }

    void writeSnapshot()
    {
        // Goes through the real Database, so the snapshot has the current schema. Rows are put
        // after those they name: the disabled mark for rule 303 and profile 102 follows both of
        // them.
        Database db(DatabaseConnection::file(snapshot));
        for (const Profile &p : data.profiles)
            awaitTask(db.profiles.put(toCompanion(p)));
        for (const Script &s : data.scripts)
            awaitTask(db.scripts.put(toCompanion(s)));
        for (const Rule &r : writtenRules)
            awaitTask(db.rules.put(toCompanion(r)));
        for (const DisabledRule &d : data.disabledRules)
            awaitTask(db.disabledRules.put(toCompanion(d)));
        for (const ProxyGroup &g : writtenGroups)
            awaitTask(db.proxyGroups.put(toCompanion(g)));
        for (const ClashProvider &c : data.clashProviders)
            awaitTask(db.clashProviders.put(toCompanion(c)));
        for (const CustomProxy &c : data.customProxies)
            awaitTask(db.customProxies.put(toCompanion(c)));
        for (const ProxyDialer &d : data.proxyDialers)
            awaitTask(db.proxyDialers.put(toCompanion(d)));
        // The archive takes the snapshot as a plain file, so the database must be closed before
        // its bytes are read.
        awaitTask(db.close());
    }

    QString writeArchive(const QStringList &entries)
    {
        // The archive is written beside the snapshot in the work folder, so a listing of that
        // folder shows whatever the writer leaves behind.
        const QString archive = work + QStringLiteral("/backup.zip");
        awaitTask(backupTask({archive, JsonMap(settings), snapshot, entries, home}));
        return archive;
    }

    // The rows as reading should return them. `writtenRules` and `writtenGroups` hold the same
    // rows in the order they are inserted, so a row changed in one place must be changed in the
    // other.
    MigrationData data;
    QList<Rule> writtenRules;
    QList<ProxyGroup> writtenGroups;
    QString snapshot;
    Json settings;
};

TEST_F(BackupDataSetTest, TheArchiveHoldsSettingsDatabaseAndTheDataFilesInOrder)
{
    // Profile 103 has no file; a file already at the archive's path is replaced.
    put(work + QStringLiteral("/backup.zip"), "an older archive");
    ::chmod(QFile::encodeName(home + QStringLiteral("/profiles/102.yaml")).constData(), 0640);
    // ZIP keeps classic timestamps in steps of two seconds. This time is an even second, so it
    // comes back exactly and can be compared for equality below.
    setModified(home + QStringLiteral("/profiles/102.yaml"), 1'600'000'000);
    // The ids are given as 101, 103, 102 and the archive keeps that order instead of sorting. 103
    // is listed here and left out by the writer, as it has no file.
    const QStringList entries = BackupEntries::of({101, 103, 102}, data.clashProviders, {201});
    const QString archive = writeArchive(entries);

    // The file name is the MD5 of the id, "@" and the url, which is empty here. Working it out
    // from the text "502@" makes a change in ClashProvider::fileName() fail this test, where
    // calling that method would hide it.
    const QString providerName =
        QString::fromLatin1(QCryptographicHash::hash("502@", QCryptographicHash::Md5).toHex());
    const QList<ReadEntry> read = readZip(archive);
    QStringList names;
    for (const ReadEntry &entry : read)
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("config.json"), QStringLiteral("database.sqlite"),
                                  QStringLiteral("profiles/101.yaml"), QStringLiteral("profiles/102.yaml"),
                                  QStringLiteral("scripts/201.js"), QStringLiteral("providers/rules/") + providerName}));
    // Ends the test before the indexing below when entries are missing.
    ASSERT_EQ(read.size(), 6);
    EXPECT_EQ(Json::parse(read[0].content.toStdString()), settings);
    // The settings have no file of their own to take a mode from, and their entry gets 0644. The
    // profile entry further down keeps the 0640 set on its file.
    EXPECT_EQ(read[0].mode, quint32(S_IFREG | 0644));
    EXPECT_EQ(read[1].content, contentOf(snapshot));
    EXPECT_EQ(read[3].content, QByteArray("proxies: []\n"));
    EXPECT_EQ(read[3].mode, quint32(S_IFREG | 0640));
    EXPECT_EQ(read[3].modified, 1'600'000'000);

    // The archive itself is for its owner alone, whatever modes its entries carry.
    EXPECT_EQ(modeOf(archive), 0600);
    // Nothing is left beside it of how it was made.
    EXPECT_EQ(treeBelow(work), (QStringList{QStringLiteral("backup.zip"), QStringLiteral("snapshot.sqlite")}));
}

TEST_F(BackupDataSetTest, AWriteThatFailsLeavesNoArchive)
{
    // The missing database makes the write fail. The listing afterwards shows that neither the
    // archive nor a half-written temporary file remains.
    const QString archive = work + QStringLiteral("/backup.zip");
    EXPECT_THROW(awaitTask(writeBackupArchive(archive, JsonMap(settings), work + QStringLiteral("/missing.sqlite"),
                                              {}, home)),
                 FileSystemException);
    EXPECT_EQ(treeBelow(work), QStringList{QStringLiteral("snapshot.sqlite")});
}

TEST_F(BackupDataSetTest, ReadingTheArchiveGivesTheRowsAndStagesTheFiles)
{
    // The entry names are derived from the same rows the database holds, so each file in the
    // archive belongs to a row that comes back.
    const QString archive = writeArchive(BackupEntries::ofData(data));
    const MigrationData restored = awaitTask(restoreTask({archive, staging}));

    // Must stop the test when empty, since the next line dereferences it.
    ASSERT_TRUE(restored.configMap);
    EXPECT_EQ(restored.configMap->json(), settings);
    EXPECT_EQ(restored.profiles, data.profiles);
    EXPECT_EQ(restored.scripts, data.scripts);
    EXPECT_EQ(restored.rules, data.rules);
    EXPECT_EQ(restored.disabledRules, data.disabledRules);
    EXPECT_EQ(restored.proxyGroups, data.proxyGroups);
    EXPECT_EQ(restored.clashProviders, data.clashProviders);
    EXPECT_EQ(restored.customProxies, data.customProxies);
    EXPECT_EQ(restored.proxyDialers, data.proxyDialers);

    // Derived from the restored rows, not the original ones, so this also proves that ids and
    // provider names still lead to the staged files. The four are two profiles, one script and the
    // provider without a url.
    const QStringList entries = BackupEntries::ofData(restored);
    EXPECT_EQ(entries.size(), 4);
    for (const QString &entry : entries) {
        EXPECT_EQ(contentOf(BackupEntries::resolve(staging, entry)), contentOf(BackupEntries::resolve(home, entry)))
            << entry.toStdString();
        // Staged files are for their owner alone, whatever mode the archive entry holds.
        EXPECT_EQ(modeOf(BackupEntries::resolve(staging, entry)), 0600);
    }
}

TEST(BackupEntriesNames, FollowTheDataFolderLayout)
{
    const ClashProvider local{.id = 7, .label = QStringLiteral("l")};
    const ClashProvider remote{.id = 8, .label = QStringLiteral("r"), .url = QStringLiteral("https://r.example")};
    const QString localName = QString::fromLatin1(QCryptographicHash::hash("7@", QCryptographicHash::Md5).toHex());
    // Groups come as profiles, scripts, providers, and ids keep the order given: 2 before 1. The
    // remote provider is left out, although it is listed first.
    EXPECT_EQ(BackupEntries::of({2, 1}, {remote, local}, {5}),
              (QStringList{QStringLiteral("profiles/2.yaml"), QStringLiteral("profiles/1.yaml"),
                           QStringLiteral("scripts/5.js"), QStringLiteral("providers/rules/") + localName}));
    EXPECT_EQ(BackupEntries::of({}, {remote}, {}), QStringList());

    // The entry name used below has a doubled slash, so each row shows that resolving gives single
    // slashes, both for a root that ends in "/" and for "/" itself.
    const std::pair<const char *, const char *> resolved[] = {
        {"/data", "/data/profiles/1.yaml"},
        {"/data/", "/data/profiles/1.yaml"},
        {"/", "/profiles/1.yaml"},
    };
    for (const auto &[root, expected] : resolved)
        EXPECT_EQ(BackupEntries::resolve(QString::fromUtf8(root), QStringLiteral("profiles//1.yaml")),
                  QString::fromUtf8(expected));
}

TEST_F(BackupArchiveTest, TheSettingsVersionDecidesHowTheRestIsRead)
{
    // A database copy that reading would refuse as invalid: the version
    // must decide first.
    const QByteArray tooShort(10, 'x');
    struct Case
    {
        const char *name;
        QByteArray config;
        BackupFailure failure;
    };
    // 18446744073709551615 is the largest unsigned 64-bit number and would turn into -1 as a
    // signed one, so it must not be narrowed before the comparison. 1e400 is beyond the range of a
    // double, which nlohmann reports with another exception type than a syntax error; both have to
    // come out as invalid.
    const Case cases[] = {
        {"newer", R"({"version": 2})", BackupFailure::newerVersion},
        {"far newer", R"({"version": 18446744073709551615})", BackupFailure::newerVersion},
        {"text", R"({"version": "1"})", BackupFailure::invalid},
        {"fraction", R"({"version": 1.5})", BackupFailure::invalid},
        {"not JSON", "{version: 1}", BackupFailure::invalid},
        {"not an object", "[1]", BackupFailure::invalid},
        {"cut short", R"({"version": 1, "davProps": {"password": "secret)", BackupFailure::invalid},
        {"a number out of range", R"({"version": 1, "size": 1e400})", BackupFailure::invalid},
        {"a negative number out of range", R"({"version": 1, "size": -1e400})", BackupFailure::invalid},
        {"a version out of range", R"({"version": 1e400})", BackupFailure::invalid},
        {"nested too deep", QByteArray(R"({"version": 1, "a": )") + QByteArray(5000, '[') + QByteArray(5000, ']') + "}",
         BackupFailure::invalid},
    };
    for (const Case &c : cases) {
        const QString archive = outer.filePath(QStringLiteral("case.zip"));
        // With the ten-byte database in each archive, the two newerVersion rows pass only if the
        // version is judged first.
        writeZip(archive, {{QStringLiteral("config.json"), c.config}, {QStringLiteral("database.sqlite"), tooShort}});
        EXPECT_EQ(failureReading(archive), c.failure) << c.name;
    }

    // An archive without config.json is refused even though it can be opened and holds a profile.
    const QString withoutConfig = outer.filePath(QStringLiteral("without.zip"));
    writeZip(withoutConfig, {{QStringLiteral("profiles/1.yaml"), "a: 1\n"}});
    EXPECT_EQ(failureReading(withoutConfig), BackupFailure::invalid);

    // The byte 0xE9 followed by a quote is not valid UTF-8. This ends in a FormatException and not
    // in a BackupException, so failureReading() cannot be used here.
    const QString notUtf8 = outer.filePath(QStringLiteral("latin1.zip"));
    writeZip(notUtf8, {{QStringLiteral("config.json"), "{\"label\": \"caf\xe9\"}"}});
    EXPECT_THROW(read(notUtf8), FormatException);
}

TEST_F(BackupArchiveTest, WithoutAVersionTheLegacyDocumentIsConvertedInStaging)
{
    // The settings passed here replace the default of archiveWith() and have no version, which
    // selects the legacy conversion. The profile file is stored under its legacy id, "old".
    const QString archive = archiveWith(
        std::nullopt, {{QStringLiteral("profiles/old.yaml"), "mixed-port: 7890\n"}},
        Json::parse(R"({"profiles": [{"id": "old", "label": "Old", "autoUpdateDuration": 1000}],
                        "scripts": [{"id": "s1", "label": "one", "content": "const main = c => c;"}]})"));
    const MigrationData data = read(archive);
    ASSERT_EQ(data.profiles.size(), 1);
    ASSERT_EQ(data.scripts.size(), 1);
    EXPECT_EQ(data.profiles.first().label, QStringLiteral("Old"));
    // The file is looked up by the new id, so the conversion must have carried it over from its
    // legacy name. The script had no file in the archive; its text comes out of the document.
    EXPECT_EQ(contentOf(BackupEntries::resolve(staging, BackupEntries::profile(data.profiles.first().id))),
              QByteArray("mixed-port: 7890\n"));
    EXPECT_EQ(contentOf(BackupEntries::resolve(staging, BackupEntries::script(data.scripts.first().id))),
              QByteArray("const main = c => c;"));
    // Nothing was written to the data folder, so the conversion worked in staging alone.
    EXPECT_FALSE(exists(home));
}

TEST_F(BackupArchiveTest, TheDatabaseCopyIsCheckedThenUpgradedInStaging)
{
    const MigrationData noDatabase = read(archiveWith(std::nullopt));
    ASSERT_TRUE(noDatabase.configMap);
    EXPECT_EQ(noDatabase.configMap->json(), Json({{"version", 1}}));
    // Comparing the whole result with one that has only settings shows that each list of rows is
    // empty, without naming the lists one by one.
    MigrationData settingsOnly;
    settingsOnly.configMap = JsonMap(Json{{"version", 1}});
    EXPECT_EQ(noDatabase, settingsOnly);

    EXPECT_EQ(failureReading(archiveWith(QByteArray(10, '\0'))), BackupFailure::invalid);

    const QByteArray newer = databaseFrom(oldschema::userVersion(21));
    EXPECT_EQ(failureReading(archiveWith(newer)), BackupFailure::newerVersion);
    // The refused copy is in staging byte for byte as archived, which shows that its version is
    // checked before an upgrade writes to it.
    EXPECT_EQ(contentOf(staging + QStringLiteral("/database.sqlite")), newer);

    // An older build kept the age secret key in the row; it stays with the profile.
    const QByteArray older = databaseFrom(oldschema::version19() + R"(
        INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update,
                              selected_map, unfold_set, age_secret_key)
        VALUES (1, 'file', 'Home', '', 'standard', 0, 0, '{}', '[]', 'AGE-SECRET-KEY-1OLD');
        INSERT INTO rules (id, profile_id, rule_action, content, rule_target, "order")
        VALUES (20, 1, 'DOMAIN', 'a.example', 'DIRECT', 'a0');
        INSERT INTO custom_proxies VALUES (30, '{"name":"hk","type":"socks5"}', 'a0');
    )");
    const MigrationData upgraded = read(archiveWith(older));
    ASSERT_EQ(upgraded.profiles.size(), 1);
    EXPECT_EQ(upgraded.profiles.first().label, QStringLiteral("Home"));
    EXPECT_EQ(upgraded.profiles.first().ageSecretKey, QStringLiteral("AGE-SECRET-KEY-1OLD"));
    ASSERT_EQ(upgraded.rules.size(), 1);
    EXPECT_EQ(upgraded.rules.first().content, QStringLiteral("a.example"));
    EXPECT_EQ(upgraded.customProxies.size(), 1);
    // A separate read-only connection looks at the file itself, so the version seen is the one the
    // upgrade left on disk.
    SQLite::Database staged((staging + QStringLiteral("/database.sqlite")).toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(staged.execAndGet("PRAGMA user_version").getInt(), Database::schemaVersion);

    // Not a database at all: SQLite's own failure.
    try {
        // The outcome differs from the ten-byte file above: that one is refused as a
        // BackupFailure, while this one must end in some other exception. Handlers are tried in
        // order, so the one that reports BackupException has to stand before the general one that
        // accepts the rest.
        read(archiveWith(QByteArray(4096, '\0')));
        ADD_FAILURE() << "a file that is not a database was read";
    } catch (const BackupException &e) {
        ADD_FAILURE() << e.what();
    } catch (const std::exception &) {
    }
}

TEST_F(BackupArchiveTest, EntriesStayInsideTheStagingFolder)
{
    const QString archive = archiveWith(
        std::nullopt, {
                          {QStringLiteral("/abs"), "absolute"},
                          {QStringLiteral("../x"), "parent"},
                          {QStringLiteral("a/../../x"), "climbing"},
                          {QStringLiteral("profiles\\1.yaml"), "backslashes"},
                          {QStringLiteral("./scripts/./2.js"), "dotted"},
                          {QStringLiteral("empty/"), ""},
                          {QStringLiteral("link"), "/etc/passwd", S_IFLNK | 0777},
                          {QStringLiteral("fifo"), "", S_IFIFO | 0644},
                          {QStringLiteral("plain"), "unix file", S_IFREG | 0755},
                      });
    // Must succeed: entries that cannot be staged are skipped and do not make the whole archive
    // invalid.
    read(archive);
    // Lists the outer folder, not just staging, so an escaped file is seen: "../x" and "a/../../x"
    // would both become work/x. The absolute name, the empty folder, the link and the pipe leave
    // nothing, while the backslash and dotted names are staged at their normalized paths.
    EXPECT_EQ(treeBelow(outer.path()),
              (QStringList{QStringLiteral("made.zip"), QStringLiteral("work/"), QStringLiteral("work/staging/"),
                           QStringLiteral("work/staging/config.json"), QStringLiteral("work/staging/plain"),
                           QStringLiteral("work/staging/profiles/"), QStringLiteral("work/staging/profiles/1.yaml"),
                           QStringLiteral("work/staging/scripts/"), QStringLiteral("work/staging/scripts/2.js")}));
    EXPECT_EQ(contentOf(staging + QStringLiteral("/profiles/1.yaml")), QByteArray("backslashes"));
    // The entry asks for 0755, but its permission bits are not carried over.
    EXPECT_EQ(modeOf(staging + QStringLiteral("/plain")), 0600);
}

TEST(BackupStagedEntryPath, RefusesNamesThatLeaveTheFolder)
{
    const QString root = QStringLiteral("/tmp/stage");
    // Backslashes count as separators, so "\abs" is absolute. Names that come down to the folder
    // itself are refused, as there is no file to write. "../stage/x" and "/tmp/stage/x" are
    // refused although both would end inside the root: leaving it on the way or being absolute is
    // enough.
    const std::pair<const char *, const char *> cases[] = {
        {"config.json", "/tmp/stage/config.json"},
        {"a//b/./c", "/tmp/stage/a/b/c"},
        {"a/../b", "/tmp/stage/b"},
        {"a\\..\\b", "/tmp/stage/b"},
        {"", nullptr},
        {".", nullptr},
        {"a/..", nullptr},
        {"..", nullptr},
        {"../stage/x", nullptr},
        {"\\abs", nullptr},
        {"/tmp/stage/x", nullptr},
    };
    for (const auto &[name, expected] : cases) {
        const auto staged = backup_archive_detail::_stagedEntryPath(root, QString::fromUtf8(name));
        // A null expectation stands for a refused name and is compared as an empty optional.
        EXPECT_EQ(staged, expected ? std::optional(QString::fromUtf8(expected)) : std::nullopt) << name;
    }
}

TEST_F(BackupArchiveTest, ANonArchiveIsInvalidAndStagesNothing)
{
    const QString notZip = outer.filePath(QStringLiteral("notes.zip"));
    put(notZip, "these are not the bytes of a ZIP file");
    EXPECT_EQ(failureReading(notZip), BackupFailure::invalid);
    // The staging folder is created even for a file that turns out not to be an archive, but it
    // stays empty.
    EXPECT_TRUE(QFileInfo(staging).isDir());
    EXPECT_EQ(treeBelow(staging), QStringList());

    // A file that is not there is a file system error and not an invalid backup.
    EXPECT_THROW(read(outer.filePath(QStringLiteral("absent.zip"))), FileSystemException);
}

TEST_F(BackupArchiveTest, ArchivesPastTheLimitsAreInvalid)
{
    // The total is 1572864 + 1024 = 1573888 bytes; the extra 1024 leave room for config.json,
    // which counts like the other entries.
    const BackupLimits limits{.maxEntries = 4, .maxEntryBytes = 1 << 20, .maxTotalBytes = (3 << 19) + 1024};
    // Zeros pack down to very little, so these archives are small on disk and can exceed the
    // limits only by their unpacked size.
    const QByteArray bomb(4 << 20, '\0');
    const QByteArray half(1 << 20, '\0');
    struct Case
    {
        const char *name;
        QList<ZipEntry> entries;
        bool passes;
    };
    // The first case has 13 + 1048576 + 524288 = 1572877 bytes in three entries, and its largest
    // entry is exactly at the limit, which is therefore still allowed. Four extra entries make
    // five with config.json, one too many. Two entries of 1048576 each pass alone but exceed the
    // total together.
    const Case cases[] = {
        {"at the limits", {{QStringLiteral("a"), half}, {QStringLiteral("b"), QByteArray(1 << 19, '\0')}}, true},
        {"too many entries",
         {{QStringLiteral("a"), "1"}, {QStringLiteral("b"), "2"}, {QStringLiteral("c"), "3"}, {QStringLiteral("d"), "4"}},
         false},
        {"one entry too large", {{QStringLiteral("bomb"), bomb}}, false},
        {"too much in all", {{QStringLiteral("a"), half}, {QStringLiteral("b"), half}}, false},
    };
    for (const Case &c : cases) {
        // The case that passes leaves files in staging. Without this the check for an empty folder
        // would fail in the cases after it.
        QDir(staging).removeRecursively();
        const QString archive = archiveWith(std::nullopt, c.entries);
        if (c.passes) {
            EXPECT_NO_THROW(read(archive, limits)) << c.name;
            continue;
        }
        EXPECT_EQ(failureReading(archive, limits), BackupFailure::invalid) << c.name;
        // Not even config.json may remain, although it is the first entry and within the limits.
        EXPECT_EQ(treeBelow(staging), QStringList()) << c.name;
    }
}

} // namespace
