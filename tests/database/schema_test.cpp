/*
 * Pins down the schema on disk and how a database file is opened, upgraded or refused according to
 * its stored version. Tests prepare or inspect the file with a raw SQLite connection and go
 * through Database for the behaviour under test. Opening happens with the first awaited statement,
 * so even a simple count creates or upgrades the file, and a failure to open shows up there. The
 * fixture's database is closed before its file is read from outside, and the next call to db()
 * opens the same file again. The later tests leave the file aside and check constraints, defaults,
 * cascades and key comparison through the tables.
 */
#include "tests/database/database_test_support.h"
#include "app/database/sql_connection.h"
#include "tests/support/file_test_support.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

using namespace dbtest;

namespace {

// One row of sqlite_master. The defaulted comparison lets whole vectors be compared, and the
// stream operator makes GoogleTest print a readable entry on a mismatch.
struct SchemaEntry
{
    std::string type;
    std::string name;
    std::string table;
    std::string sql;
    bool operator==(const SchemaEntry &) const = default;
};

std::ostream &operator<<(std::ostream &out, const SchemaEntry &e)
{
    return out << e.type << " " << e.name << " on " << e.table << ": " << e.sql;
}

// The application's entities in the order they were made.
std::vector<SchemaEntry> storedSchema(const QString &path)
{
    // Read-only, so that looking at the file cannot change it or create a missing one.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    // Names beginning with sqlite_ belong to SQLite itself, such as the automatic index behind the
    // text key of icon_records. The rowid order is the order of creation.
    SQLite::Statement query(raw, "SELECT type, name, tbl_name, sql FROM sqlite_master "
                                 "WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
    std::vector<SchemaEntry> out;
    while (query.executeStep())
        out.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(), query.getColumn(2).getString(),
                       query.getColumn(3).getString()});
    return out;
}

// Compared as exact text and in this order, so a changed space, quote or column position fails
// just like a missing column. Adjacent raw strings join into one statement. Tables come after the
// ones they refer to, and the indexes follow at the end. A single INTEGER primary key is an alias
// of the rowid, which is why rows can be inserted without an id. The column script_id has no
// REFERENCES clause, unlike the profile, rule and proxy references.
const std::vector<SchemaEntry> expectedSchema = {
    {"table", "profiles", "profiles",
     R"(CREATE TABLE "profiles" ("id" INTEGER NOT NULL, "type" TEXT NOT NULL, "label" TEXT NOT NULL, )"
     R"("current_group_name" TEXT NULL, "url" TEXT NOT NULL, "age_secret_key" TEXT NULL, )"
     R"("last_update_date" INTEGER NULL, "extend_type" TEXT NOT NULL, "script_id" INTEGER NULL, )"
     R"("match_target" TEXT NULL, "auto_update_duration_millis" INTEGER NOT NULL, "subscription_info" TEXT NULL, )"
     R"("auto_update" INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)), "selected_map" TEXT NOT NULL, )"
     R"("unfold_set" TEXT NOT NULL, "order" INTEGER NULL, "overrides" TEXT NULL, PRIMARY KEY ("id")))"},
    {"table", "scripts", "scripts",
     R"(CREATE TABLE "scripts" ("id" INTEGER NOT NULL, "label" TEXT NOT NULL, "last_update_time" INTEGER NOT NULL, )"
     R"("url" TEXT NULL, "order" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"table", "rules", "rules",
     R"(CREATE TABLE "rules" ("id" INTEGER NOT NULL, )"
     R"("profile_id" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, "rule_action" TEXT NOT NULL, )"
     R"("content" TEXT NULL, "rule_target" TEXT NULL, "rule_provider" TEXT NULL, "sub_rule" TEXT NULL, )"
     R"("no_resolve" INTEGER NOT NULL DEFAULT 0 CHECK ("no_resolve" IN (0, 1)), )"
     R"("src" INTEGER NOT NULL DEFAULT 0 CHECK ("src" IN (0, 1)), "order" TEXT NULL, PRIMARY KEY ("id")))"},
    {"table", "disabled_rules", "disabled_rules",
     R"(CREATE TABLE "disabled_rules" ("profile_id" INTEGER NOT NULL REFERENCES profiles (id) ON DELETE CASCADE, )"
     R"("rule_id" INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE, PRIMARY KEY ("profile_id", "rule_id")))"},
    {"table", "proxy_groups", "proxy_groups",
     R"(CREATE TABLE "proxy_groups" ("id" INTEGER NOT NULL, )"
     R"("profile_id" INTEGER NOT NULL REFERENCES profiles (id) ON DELETE CASCADE, "name" TEXT NOT NULL, )"
     R"("type" TEXT NOT NULL, "proxies" TEXT NULL, "use" TEXT NULL, "definition" TEXT NOT NULL DEFAULT '{}', )"
     R"("order" TEXT NULL, PRIMARY KEY ("id")))"},
    {"table", "icon_records", "icon_records",
     R"(CREATE TABLE "icon_records" ("url" TEXT NOT NULL, "last_accessed" INTEGER NOT NULL, PRIMARY KEY ("url")))"},
    {"table", "icon_sets", "icon_sets",
     R"(CREATE TABLE "icon_sets" ("id" INTEGER NOT NULL, "name" TEXT NOT NULL, "url" TEXT NOT NULL, )"
     R"("icons" TEXT NOT NULL, "last_update_time" INTEGER NULL, "order" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"table", "clash_providers", "clash_providers",
     R"(CREATE TABLE "clash_providers" ("id" INTEGER NOT NULL, "kind" TEXT NOT NULL, "label" TEXT NOT NULL, )"
     R"("url" TEXT NOT NULL, "behavior" TEXT NULL, "format" TEXT NULL, "order" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"table", "custom_proxies", "custom_proxies",
     R"(CREATE TABLE "custom_proxies" ("id" INTEGER NOT NULL, "definition" TEXT NOT NULL, "order" TEXT NULL, )"
     R"("empty_options" TEXT NULL, PRIMARY KEY ("id")))"},
    {"table", "proxy_dialers", "proxy_dialers",
     R"(CREATE TABLE "proxy_dialers" ("profile_id" INTEGER NOT NULL REFERENCES profiles (id) ON DELETE CASCADE, )"
     R"("proxy_id" INTEGER NOT NULL REFERENCES custom_proxies (id) ON DELETE CASCADE, "target" TEXT NOT NULL, )"
     R"(PRIMARY KEY ("profile_id", "proxy_id")))"},
    {"index", "idx_rule_target", "rules", "CREATE INDEX idx_rule_target ON rules (rule_target)"},
    {"index", "idx_rules_profile_order", "rules",
     R"(CREATE INDEX idx_rules_profile_order ON rules (profile_id, "order"))"},
    {"index", "idx_proxy_groups_profile_order", "proxy_groups",
     R"(CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, "order"))"},
    {"index", "last_accessed_url", "icon_records", "CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"},
};

using SchemaTest = DatabaseTest;

TEST_F(SchemaTest, FreshFileHasExactlyTheSchemaAtVersion20AndIsOwnerOnly)
{
    // This first statement is what creates the file and its schema.
    EXPECT_EQ(awaitTask(db().profiles.count().get()), QList<qint64>{0});
    closeDb();

    EXPECT_EQ(storedSchema(path), expectedSchema);
    EXPECT_EQ(dbtest::storedVersion(path), 20);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(filetest::modeOf(path), 0600);
}

TEST_F(SchemaTest, FileAtVersion20OpensWithoutCreatingOrUpgrading)
{
    awaitTask(db().profiles.put(profileRow(1)));
    closeDb();
    // Taken from the file as the first opening left it, to be compared after a second opening.
    const auto before = storedSchema(path);

    // The row written before closing is still there, so the second opening did not start afresh.
    EXPECT_EQ(ids(db(), QStringLiteral("profiles")), QList<qint64>{1});
    closeDb();
    EXPECT_EQ(storedSchema(path), before);
    EXPECT_EQ(dbtest::storedVersion(path), 20);
}

TEST_F(SchemaTest, NewerFileIsRefusedAndLeftUntouched)
{
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // One version above the current 20. The inner block closes this connection before the
        // database under test opens the file.
        raw.exec("CREATE TABLE later (x INTEGER); INSERT INTO later VALUES (1); PRAGMA user_version = 21");
    }
    // A digest of the file also catches changes that the schema and version would not show.
    const QByteArray digest = fileDigest();

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            awaitTask(db().profiles.count().get());
            ADD_FAILURE() << "a newer file was opened";
        } catch (const MessageException &e) {
            // The failure is kept: every later statement gives the same one.
            EXPECT_TRUE(e.message().contains(QLatin1String("schema version 21")));
        }
    }
    closeDb();

    EXPECT_EQ(fileDigest(), digest);
    EXPECT_EQ(dbtest::storedVersion(path), 21);
    // A leftover rollback journal would mean that a write transaction had been started and not
    // finished.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
}

TEST_F(SchemaTest, OlderFileRunsTheUpgradeInOneTransaction)
{
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Version 17 lies below 20, so opening the file calls onUpgrade.
        raw.exec("CREATE TABLE old (x INTEGER); PRAGMA user_version = 17");
    }
    // Starts from the default strategy and replaces only the upgrade step. The table is created
    // before the throw, so the failing variant has something to roll back. The reference to from
    // is kept in the strategy, so that variable must outlive the database.
    const auto migration = [](bool fails, std::optional<int> &from) {
        MigrationStrategy strategy = defaultMigration();
        strategy.onUpgrade = [fails, &from](SqlConnection &connection, int fromVersion) {
            from = fromVersion;
            connection.exec(QStringLiteral("CREATE TABLE added (y INTEGER)"));
            if (fails)
                throw MessageException(QStringLiteral("upgrade failed"));
        };
        return strategy;
    };
    const auto tables = [&] {
        std::vector<std::string> names;
        for (const auto &entry : storedSchema(path))
            names.push_back(entry.name);
        return names;
    };

    std::optional<int> from;
    {
        // The block ends the failing database before the file is read, and the second database
        // below then starts on the same file.
        Database failing(DatabaseConnection::file(path), migration(true, from));
        EXPECT_THROW(awaitTask(failing.customStatement(QStringLiteral("SELECT 1"))), MessageException);
    }
    // The step did run and was given the stored version, so the unchanged file below is the result
    // of a rollback.
    EXPECT_EQ(from, 17);
    EXPECT_EQ(tables(), std::vector<std::string>{"old"});
    // The version is rolled back together with the table, so a later opening tries the upgrade
    // again.
    EXPECT_EQ(dbtest::storedVersion(path), 17);

    {
        Database upgrading(DatabaseConnection::file(path), migration(false, from));
        // Foreign keys are on once it is open.
        const auto rows = awaitTask(upgrading.customSelect(QStringLiteral("PRAGMA foreign_keys"), {}, {}).get());
        EXPECT_EQ(rows.first().at(0), SqlValue(1));
    }
    EXPECT_EQ(tables(), (std::vector<std::string>{"old", "added"}));
    // The replaced step never sets the version itself; it is raised to 20 around it.
    EXPECT_EQ(dbtest::storedVersion(path), 20);
}

TEST_F(SchemaTest, FailedPathLookupFailsEveryStatement)
{
    // The database is given a task that looks up the path in place of a path, and that task fails.
    Database broken(DatabaseConnection([]() -> QCoro::Task<QString> {
        throw MessageException(QStringLiteral("no support folder"));
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself and not come out of the awaited task.
        co_return QString();
    }));
    // The second attempt shows that the failed lookup is not taken for an open database.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(awaitTask(broken.profiles.count().get()), MessageException);
}

// args are bound to the question marks of sql in order.
struct ConstraintCase
{
    const char *name;
    const char *sql;
    QList<SqlValue> args;
};

TEST_F(SchemaTest, ConstraintViolationsFailWithSQLiteErrors)
{
    // These rows give the cases something valid to refer to and a pair to repeat, so each
    // statement breaks just the one constraint it is named after.
    awaitTask(db().profiles.put(profileRow(1)));
    awaitTask(db().rules.put(ruleRow(10, 1)));
    awaitTask(db().disabledRules.insert(RawDisabledRule{.profileId = 1, .ruleId = 10}));

    // The boolean columns accept 0 and 1, so 2 is the nearest value that fails. The missing
    // parents use id 99, which no row has; in the dialer case profile 1 does exist, so the missing
    // proxy alone is at fault.
    const QList<ConstraintCase> cases = {
        {"boolean auto_update",
         R"(INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update,
            selected_map, unfold_set) VALUES (2, 'file', 'x', '', 'standard', 0, ?, '{}', '[]'))",
         {2}},
        {"boolean no_resolve", R"(INSERT INTO rules (id, rule_action, no_resolve) VALUES (11, 'DOMAIN', ?))", {2}},
        {"boolean src", R"(INSERT INTO rules (id, rule_action, src) VALUES (12, 'DOMAIN', ?))", {2}},
        {"required label", R"(INSERT INTO scripts (id, last_update_time) VALUES (1, ?))", {0}},
        {"repeated disabled pair", R"(INSERT INTO disabled_rules (profile_id, rule_id) VALUES (?, ?))", {1, 10}},
        {"rule of a missing profile", R"(INSERT INTO rules (id, profile_id, rule_action) VALUES (13, ?, 'DOMAIN'))",
         {99}},
        {"dialer of a missing proxy", R"(INSERT INTO proxy_dialers (profile_id, proxy_id, target) VALUES (1, ?, 'x'))",
         {99}},
    };
    for (const auto &c : cases) {
        // Adds the case name to a failure message, since all cases share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_THROW(awaitTask(db().customStatement(QString::fromUtf8(c.sql), c.args)), SQLite::Exception);
    }
    // None of the refused rules 11, 12 and 13 was stored.
    EXPECT_EQ(ids(db(), QStringLiteral("rules")), QList<qint64>{10});
}

TEST_F(SchemaTest, ColumnsLeftOutTakeTheirDefaults)
{
    // The id is set by hand because the proxy group below refers to profile 1.
    awaitTask(db().profiles.insert(ProfilesCompanion::insert(ProfileType::url, QStringLiteral("p"), QStringLiteral("u"),
                                                             ExtendType::standard, 1, true,
                                                             OrderedMap<QString, QString>{}, OrderedSet<QString>{})
                                       .copyWith([](ProfilesCompanion &c) { c.id = 1; })));
    awaitTask(db().rules.insert(RulesCompanion::insert(RuleAction::MATCH)));
    // No id is given, so SQLite picks one; the query below checks that the returned value is that
    // id.
    const qint64 groupId =
        awaitTask(db().proxyGroups.insert(ProxyGroupsCompanion::insert(1, QStringLiteral("g"), QStringLiteral("select"))));

    // Each subquery reads a table that holds one row, which brings the five values together in a
    // single result row.
    const auto rows = awaitTask(db().customSelect(QStringLiteral(R"(SELECT
        (SELECT no_resolve FROM rules), (SELECT src FROM rules),
        (SELECT definition FROM proxy_groups), (SELECT id FROM proxy_groups),
        (SELECT "order" IS NULL FROM profiles))"),
                                                  {}, {})
                                    .get());
    ASSERT_EQ(rows.size(), 1);
    const SqlRow &row = rows.first();
    EXPECT_EQ(row.at(0), SqlValue(0));
    EXPECT_EQ(row.at(1), SqlValue(0));
    EXPECT_EQ(row.at(2), SqlValue(QStringLiteral("{}")));
    EXPECT_EQ(row.at(3), SqlValue(groupId));
    // The expression IS NULL yields 1, so the column that was left out holds NULL and not 0.
    EXPECT_EQ(row.at(4), SqlValue(1));
}

TEST_F(SchemaTest, DeletesCascadeThroughForeignKeys)
{
    Database &d = db();
    for (qint64 id : {1, 2})
        awaitTask(d.profiles.put(profileRow(id)));
    awaitTask(d.scripts.put(RawScript{.id = 5, .label = QStringLiteral("s"), .lastUpdateTime = QDateTime::currentDateTime()}));
    // Points profile 2 at script 5, for the last check of the test.
    awaitTask(d.profiles.put(profileRow(2).copyWith([](RawProfile &p) { p.scriptId = 5; })));
    awaitTask(d.rules.put(ruleRow(100, std::nullopt)));
    awaitTask(d.rules.put(ruleRow(101, 1)));
    awaitTask(d.rules.put(ruleRow(201, 2)));
    // Profile 1 marks global rule 100, and profile 2 marks both that rule and its own rule 201.
    // Sharing rule 100 shows whether deleting one profile leaves the other's mark.
    for (auto [profile, rule] : {std::pair{1, 100}, {2, 100}, {2, 201}})
        awaitTask(d.disabledRules.put(RawDisabledRule{.profileId = profile, .ruleId = rule}));
    for (qint64 profile : {1, 2})
        awaitTask(d.proxyGroups.put(RawProxyGroup{.id = profile * 10, .profileId = profile,
                                                   .name = QStringLiteral("g"), .type = QStringLiteral("select")}));
    awaitTask(d.customProxies.put(RawCustomProxy{.id = 7, .definition = OrderedMap<QString, Json>{}}));
    awaitTask(d.customProxies.put(RawCustomProxy{.id = 8, .definition = OrderedMap<QString, Json>{}}));
    // Proxy 7 is used by both profiles and proxy 8 by profile 2 alone.
    for (auto [profile, proxy] : {std::pair{1, 7}, {2, 7}, {2, 8}})
        awaitTask(d.proxyDialers.put(RawProxyDialer{.profileId = profile, .proxyId = proxy, .target = QStringLiteral("t")}));

    EXPECT_EQ(awaitTask(d.deleteProfile(1)), 1);
    // Nothing is left to delete the second time, so the count is 0 and no error is raised.
    EXPECT_EQ(awaitTask(d.deleteProfile(1)), 0);
    EXPECT_EQ(ids(d, QStringLiteral("profiles")), (QList<qint64>{2}));
    // Rule 101 went with profile 1; the global rule has no profile and stays.
    EXPECT_EQ(ids(d, QStringLiteral("rules")), (QList<qint64>{100, 201}));
    // What remains are the marks of profile 2; the mark (1, 100) is gone while rule 100 itself
    // still exists.
    EXPECT_EQ(ids(d, QStringLiteral("disabled_rules"), QStringLiteral("rule_id")), (QList<qint64>{100, 201}));
    EXPECT_EQ(ids(d, QStringLiteral("proxy_groups")), (QList<qint64>{20}));
    EXPECT_EQ(ids(d, QStringLiteral("proxy_dialers"), QStringLiteral("proxy_id")), (QList<qint64>{7, 8}));

    // The other side of the reference: deleting the rule removes the mark of profile 2 on it.
    awaitTask(d.rules.remove([](const RulesTable &t) { return t.id.equals(100); }));
    EXPECT_EQ(ids(d, QStringLiteral("disabled_rules"), QStringLiteral("rule_id")), (QList<qint64>{201}));
    // Likewise the dialer (2, 7) goes with its proxy, and (2, 8) stays.
    awaitTask(d.customProxies.remove([](const CustomProxiesTable &t) { return t.id.equals(7); }));
    EXPECT_EQ(ids(d, QStringLiteral("proxy_dialers"), QStringLiteral("proxy_id")), (QList<qint64>{8}));
    awaitTask(d.scripts.remove([](const ScriptsTable &t) { return t.id.equals(5); }));
    // Without a foreign key on script_id, deleting the script leaves the profile with its old
    // number.
    EXPECT_EQ(awaitTask(d.profiles.readableRows().get()).first().scriptId, 5);
}

TEST_F(SchemaTest, IconRecordUrlsAreCaseSensitiveKeys)
{
    // The two addresses differ in the case of one letter. Under a key that ignores case the second
    // insert would fail as a duplicate.
    for (const char *url : {"https://a/x.png", "https://a/X.png"})
        awaitTask(db().iconRecords.insert(IconRecord{.url = QString::fromUtf8(url), .lastAccessed = 1}));
    const auto found = awaitTask(
        db().iconRecords.readableRows([](const IconRecordsTable &t) { return t.url.equals("https://a/X.png"); }).get());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().url, QStringLiteral("https://a/X.png"));
    EXPECT_EQ(awaitTask(db().iconRecords.count().get()), QList<qint64>{2});
}

TEST_F(SchemaTest, AFileFromOutsideOpensDefensively)
{
    // defensive tells which outcome to expect from the migration next to it.
    struct Case
    {
        const char *name;
        MigrationStrategy migration;
        bool defensive;
    };
    const Case cases[] = {
        {"own store", defaultMigration(), false},
        {"file from outside", untrustedFileMigration(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new file, named after the case.
        const QString file = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".sqlite"));
        Database d(DatabaseConnection::file(file), c.migration);
        const auto trusted = awaitTask(d.customSelect(QStringLiteral("PRAGMA trusted_schema"), {}, {}).get());
        ASSERT_EQ(trusted.size(), 1);
        // Under trusted_schema 0, SQLite restricts which functions and virtual tables the schema
        // itself may use, for instance in views and triggers.
        EXPECT_EQ(*trusted.first().at(0).integer(), c.defensive ? 0 : 1);
        // Defensive mode refuses writes to the schema table even when asked for them.
        awaitTask(d.customStatement(QStringLiteral("PRAGMA writable_schema = ON")));
        // Sets the text to itself, so where the write is allowed the schema stays as it was.
        const QString rewrite = QStringLiteral("UPDATE sqlite_master SET sql = sql WHERE name = 'profiles'");
        if (c.defensive)
            EXPECT_ANY_THROW(awaitTask(d.customStatement(rewrite)));
        else
            EXPECT_NO_THROW(awaitTask(d.customStatement(rewrite)));
        // Closing is awaited, so that the file is released before the next case begins.
        awaitTask(d.close());
    }
}

} // namespace
