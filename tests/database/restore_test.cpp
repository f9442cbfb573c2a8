/*
 * Checks that restoring a set of profiles and the rows that hang on them either succeeds as a
 * whole or changes nothing. An override replaces what is stored, while a merge overwrites the rows
 * it names and keeps the others. Most tests seed a small store, run one restore, and compare the
 * result through separate SQLite connections, often as a dump of every schema table before and
 * after. Rows without an owner are purged inside the same transaction, and a failed restore must
 * leave the credential store untouched as well. Parameterized suites repeat a test for both modes,
 * for each kind of orphan and for each kind of failure.
 */
#include "app/database/database_restore.h"
#include "app/database/profiles_dao.h"
#include "tests/database/database_test_support.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

using namespace dbtest;

namespace {

// Everything one restore writes.
struct DataSet
{
    // A list that a test leaves out stays empty, so each data set names just the tables that
    // matter to it.
    QList<Profile> profiles;
    QList<Script> scripts;
    QList<Rule> rules;
    QList<DisabledRule> marks;
    QList<ProxyGroup> groups;
    QList<ClashProvider> providers;
    QList<CustomProxy> proxies;
    QList<ProxyDialer> dialers;
};

// Every row of every table, rowid first, NULL told apart from text.
using StoreDump = std::map<std::string, std::vector<std::string>>;

// An empty key stands for a profile that comes without one.
Profile profile(qint64 id, std::optional<qint64> order = std::nullopt, const QString &label = QStringLiteral("P"),
                const QString &key = {})
{
    Profile p = Profile::custom(label);
    p.id = id;
    p.order = order;
    p.ageSecretKey = key;
    return p;
}

// Without a profile id the rule is global.
Rule rule(qint64 id, std::optional<qint64> profileId, const QString &content = QStringLiteral("a.com"))
{
    return Rule{.id = id, .profileId = profileId, .ruleAction = RuleAction::DOMAIN, .content = content,
                .ruleTarget = QStringLiteral("DIRECT")};
}

ProxyGroup group(qint64 id, std::optional<qint64> profileId, const QString &name = QStringLiteral("G"))
{
    return ProxyGroup{.profileId = profileId, .id = id, .name = name};
}

CustomProxy proxy(qint64 id, const QString &name = QStringLiteral("p"))
{
    // The name goes into the definition, so an overwritten proxy can be told from a seeded one,
    // whose definition is an empty object.
    return CustomProxy{.id = id, .definition = JsonMap(Json{{"name", name.toStdString()}})};
}

ProxyDialer dialer(qint64 profileId, qint64 proxyId)
{
    return ProxyDialer{.profileId = profileId, .proxyId = proxyId, .target = QStringLiteral("G")};
}

Script script(qint64 id, const QString &label = QStringLiteral("s"))
{
    return Script{.id = id, .label = label, .lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1700000000000)};
}

ClashProvider provider(qint64 id, const QString &label = QStringLiteral("r"))
{
    return ClashProvider{.id = id, .label = label, .url = QStringLiteral("https://example.com/") + label};
}

// Adds a seeded store, one call for a restore in either mode, and readers that open the file on
// their own connection, so the checks see what was committed and not what the database object
// holds in memory.
class RestoreTest : public DatabaseWithKeysTest
{
protected:
    // Profiles 1 ("A") and 2 ("B"), each with a rule, a mark switching off
    // the global rule 900, a group and a dialer link to its own custom
    // proxy; one script and one rule provider.
    void seedStore()
    {
        Database &d = db();
        // Orders 5 and 6 leave room on both sides, so a merge can place a profile before or after
        // the seeded ones.
        awaitTask(d.profiles.put(profileRow(1, QStringLiteral("A")).copyWith([](RawProfile &r) { r.order = 5; })));
        awaitTask(d.profiles.put(profileRow(2, QStringLiteral("B")).copyWith([](RawProfile &r) { r.order = 6; })));
        awaitTask(d.scripts.put(RawScript{.id = 10, .label = QStringLiteral("s10"),
                                          .lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1600000000000)}));
        for (auto [id, owner] : {std::pair<qint64, std::optional<qint64>>{100, 1}, {200, 2}, {900, std::nullopt}})
            awaitTask(d.rules.put(ruleRow(id, owner, QStringLiteral("a0"))));
        // The ids follow from the owner: profile 1 gets group 101 and proxy 50, profile 2 gets
        // group 201 and proxy 51.
        for (qint64 owner : {1, 2}) {
            awaitTask(d.disabledRules.put(RawDisabledRule{.profileId = owner, .ruleId = 900}));
            awaitTask(d.proxyGroups.put(RawProxyGroup{.id = owner * 100 + 1, .profileId = owner,
                                                      .name = QStringLiteral("G%1").arg(owner),
                                                      .type = QStringLiteral("select")}));
            awaitTask(d.customProxies.put(RawCustomProxy{.id = 49 + owner, .definition = OrderedMap<QString, Json>{}}));
            awaitTask(d.proxyDialers.put(
                RawProxyDialer{.profileId = owner, .proxyId = 49 + owner, .target = QStringLiteral("G")}));
        }
        awaitTask(d.clashProviders.put(RawClashProvider{.id = 70, .kind = ProviderKind::rule,
                                                        .label = QStringLiteral("r70"),
                                                        .url = QStringLiteral("https://example.com/r70")}));
    }

    void restore(const DataSet &data, bool isOverride)
    {
        // Custom proxies and dialer links travel in the options, the other lists as arguments. The
        // keys are passed along because the restore also writes to the credential store.
        awaitTask(db().restore(data.profiles, data.scripts, data.rules, data.marks, data.groups, data.providers, keys,
                               RestoreOptions{.customProxies = data.proxies,
                                              .isOverride = isOverride,
                                              .proxyDialers = data.dialers}));
    }

    // Runs SQL past the database object, foreign keys off (SQLite's default).
    void rawExec(const char *sql)
    {
        // SQLite keeps the foreign key switch per connection, so this one can insert an orphan
        // although the database object enforces the keys on its own.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec(sql);
    }

    StoreDump dump()
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        StoreDump out;
        // The tables come from the schema list, so a table added there is compared without a
        // change here. A table created outside the schema does not appear in the dump.
        for (const dbschema::SchemaEntity &entity : Database::allSchemaEntities()) {
            if (entity.kind != dbschema::EntityKind::table)
                continue;
            const std::string table = entity.name.toStdString();
            std::vector<std::string> &rows = out[table];
            // With the rowid in front, a row that was deleted and written again under another
            // rowid shows up as a change even if its columns are equal.
            SQLite::Statement q(raw, "SELECT rowid, * FROM \"" + table + "\" ORDER BY rowid");
            while (q.executeStep()) {
                std::string row;
                for (int i = 0; i < q.getColumnCount(); ++i) {
                    const SQLite::Column value = q.getColumn(i);
                    // Text is quoted and NULL is not, so a column holding the word NULL differs
                    // from an empty column.
                    row += (value.isNull() ? std::string("NULL") : "'" + value.getString() + "'") + ' ';
                }
                rows.push_back(row);
            }
        }
        return out;
    }

    // "first/second" for every row of a table keyed by two ids, sorted.
    QStringList links(const char *table, const char *first, const char *second)
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        // Table and column names cannot be bound as parameters, so they are joined into the text.
        // The sort goes by the two selected columns.
        SQLite::Statement q(raw, std::string("SELECT ") + first + ", " + second + " FROM " + table + " ORDER BY 1, 2");
        QStringList out;
        while (q.executeStep())
            out.append(QStringLiteral("%1/%2").arg(q.getColumn(0).getInt64()).arg(q.getColumn(1).getInt64()));
        return out;
    }

    // An absent row gives an empty string, so a test has to compare with text that is not empty to
    // show that the row exists.
    QString textAt(const char *table, const char *column, qint64 id)
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(raw, std::string("SELECT ") + column + " FROM " + table + " WHERE id = ?");
        q.bind(1, static_cast<int64_t>(id));
        return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
    }

    // Asks the preferences and not the keys object, so a key that had been remembered there
    // without being saved would not count.
    QString storedKey(qint64 id) { return awaitTask(prefs->getAgeSecretKey(id)); }

    QList<Profile> storedProfiles() { return awaitTask(ProfilesDao(db(), keys).query().get()); }
};

// Keeps the order of the list, so tests can check the sorting as well as the ids.
QList<qint64> idsOf(const QList<Profile> &profiles)
{
    QList<qint64> out;
    for (const Profile &p : profiles)
        out.append(p.id);
    return out;
}

// The caller's own statements are part of the restore's transaction: a
// record of what was restored never outlives the rows, nor they it.
TEST_F(RestoreTest, StatementsAlongsideCommitAndFailWithTheRows)
{
    struct Case
    {
        const char *name;
        bool failAfterwards;
    };
    seedStore();
    // The failing case runs first and must leave no trace, so the second case starts from the same
    // seeded store.
    for (const Case &c : {Case{"rolled back", true}, Case{"committed", false}}) {
        SCOPED_TRACE(c.name);
        const StoreDump before = dump();
        RestoreOptions options;
        // The captured flag lives in the closure and not in the coroutine frame, and it is read
        // after two suspensions. The function object therefore has to stay alive until the
        // coroutine has finished.
        options.alongside = [fail = c.failAfterwards](const SqlExecutor &tx) -> QCoro::Task<> {
            QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS noted (what TEXT)");
            co_await tx.customStatement(std::move(create));
            QString insert = QStringLiteral("INSERT INTO noted (what) VALUES ('restored')");
            co_await tx.customStatement(std::move(insert));
            // Throws when the rows and both statements have already run, so the rollback has to
            // undo the new table along with the rest.
            if (fail)
                throw std::runtime_error("refused after the rows");
        };
        const auto run = [&] {
            // Moves the options away, so run can be called once per case; the loop builds new ones
            // each time.
            awaitTask(db().restore({profile(3)}, {}, {rule(300, 3)}, {}, {}, {}, keys, std::move(options)));
        };
        // A separate connection sees the restore's changes once they are committed, so it tells a
        // commit from work still open in the transaction.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        if (c.failAfterwards) {
            EXPECT_THROW(run(), std::runtime_error);
            EXPECT_EQ(dump(), before);
            // Needs its own check, because the dump covers the schema's tables and this one is not
            // among them.
            EXPECT_FALSE(raw.tableExists("noted"));
        } else {
            run();
            EXPECT_EQ(textAt("rules", "content", 300), QStringLiteral("a.com"));
            EXPECT_EQ(raw.execAndGet("SELECT what FROM noted").getString(), "restored");
        }
    }
}

// The parameter is the override switch: true replaces the store, false merges into it.
class RestoreModeTest : public RestoreTest, public ::testing::WithParamInterface<bool>
{
};

// Gives the test names a readable ending in place of the parameter's index. GoogleTest accepts
// letters, digits and underscores here.
std::string modeName(const ::testing::TestParamInfo<bool> &info)
{
    return info.param ? "Override" : "Merge";
}

TEST_P(RestoreModeTest, NothingToRestoreLeavesTheStoreAlone)
{
    seedStore();
    // An orphan that only an opened restore would purge.
    rawExec("INSERT INTO rules (id, profile_id, rule_action) VALUES (500, 99, 'DOMAIN')");
    const StoreDump before = dump();
    // An override with empty lists must not be taken as an order to replace everything with
    // nothing. The orphan inserted above shows that the purge did not run either.
    restore({}, GetParam());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(credentials->changeCount(), 0);
}

// Profile 1 comes back without a key, profile 3 with one; profile 2 is left
// out (an override deletes it).
TEST_P(RestoreModeTest, KeysAreStoredButNeverErased)
{
    seedStore();
    awaitTask(keys.save(1, QStringLiteral("AGE-1")));
    awaitTask(keys.save(2, QStringLiteral("AGE-2")));
    restore({.profiles = {profile(1), profile(3, std::nullopt, QStringLiteral("C"), QStringLiteral("AGE-3"))}},
            GetParam());
    // An empty key in a restored profile means that no key came with it, not that the stored one
    // is to be erased.
    EXPECT_EQ(storedKey(1), QStringLiteral("AGE-1"));
    // In an override the key goes because its profile is deleted. A merge keeps both.
    EXPECT_EQ(storedKey(2), GetParam() ? QString() : QStringLiteral("AGE-2"));
    EXPECT_EQ(storedKey(3), QStringLiteral("AGE-3"));
}

// Runs both tests above once with false and once with true.
INSTANTIATE_TEST_SUITE_P(Restore, RestoreModeTest, ::testing::Bool(), modeName);

TEST_F(RestoreTest, OverrideReplacesEveryTable)
{
    seedStore();
    // The orders 9 and 4 would put profile 3 first. The override ignores them and numbers the
    // profiles by their place in the list.
    restore({.profiles = {profile(1, 9, QStringLiteral("A2")), profile(3, 4, QStringLiteral("C"))},
             .scripts = {script(11)},
             .rules = {rule(300, 3), rule(100, 1, QStringLiteral("b.com")), rule(901, std::nullopt)},
             .marks = {{.profileId = 3, .ruleId = 901}},
             .groups = {group(301, 3)},
             .providers = {provider(71)},
             .proxies = {proxy(52)},
             .dialers = {dialer(3, 52)}},
            true);

    const QList<Profile> profiles = storedProfiles();
    ASSERT_EQ(idsOf(profiles), (QList<qint64>{1, 3}));
    EXPECT_EQ(profiles.at(0).order, 0);
    EXPECT_EQ(profiles.at(1).order, 1);
    EXPECT_EQ(profiles.at(0).label, QStringLiteral("A2"));
    // Rule 100 is named in the restore and stays with new content, while the seeded rules 200 and
    // 900 go, the global one included.
    EXPECT_EQ(ids(db(), QStringLiteral("rules")), (QList<qint64>{100, 300, 901}));
    // The seeded marks of profiles 1 and 2 are gone, although profile 1 itself was restored.
    EXPECT_EQ(links("disabled_rules", "profile_id", "rule_id"), QStringList{QStringLiteral("3/901")});
    EXPECT_EQ(ids(db(), QStringLiteral("proxy_groups")), QList<qint64>{301});
    EXPECT_EQ(ids(db(), QStringLiteral("custom_proxies")), QList<qint64>{52});
    EXPECT_EQ(links("proxy_dialers", "profile_id", "proxy_id"), QStringList{QStringLiteral("3/52")});
    EXPECT_EQ(ids(db(), QStringLiteral("scripts")), QList<qint64>{11});
    EXPECT_EQ(ids(db(), QStringLiteral("clash_providers")), QList<qint64>{71});
}

TEST_F(RestoreTest, MergeOverwritesWhatItNamesAndKeepsTheRest)
{
    seedStore();
    // Each list names one row that is stored and one that is new, apart from the marks and links,
    // which are new. Profile 3 comes with order 4, profile 2 still has 6 and profile 1 comes with
    // 7, which gives 3, 2, 1.
    restore({.profiles = {profile(1, 7, QStringLiteral("A2")), profile(3, 4, QStringLiteral("C"))},
             .scripts = {script(10, QStringLiteral("s10b")), script(11)},
             .rules = {rule(100, 1, QStringLiteral("b.com")), rule(300, 3)},
             .marks = {{.profileId = 3, .ruleId = 900}},
             .groups = {group(101, 1, QStringLiteral("G1b")), group(301, 3)},
             .providers = {provider(70, QStringLiteral("r70b")), provider(71)},
             .proxies = {proxy(50, QStringLiteral("p50b")), proxy(52)},
             .dialers = {dialer(3, 52)}},
            false);

    // Each profile keeps the order it came with.
    EXPECT_EQ(idsOf(storedProfiles()), (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(textAt("profiles", "label", 1), QStringLiteral("A2"));
    EXPECT_EQ(ids(db(), QStringLiteral("rules")), (QList<qint64>{100, 200, 300, 900}));
    EXPECT_EQ(textAt("rules", "content", 100), QStringLiteral("b.com"));
    // Profile 1 was overwritten and still has its mark on rule 900, as it still has its link to
    // proxy 50 below. Overwriting an owner must not count as deleting it.
    EXPECT_EQ(links("disabled_rules", "profile_id", "rule_id"),
              (QStringList{QStringLiteral("1/900"), QStringLiteral("2/900"), QStringLiteral("3/900")}));
    EXPECT_EQ(ids(db(), QStringLiteral("proxy_groups")), (QList<qint64>{101, 201, 301}));
    EXPECT_EQ(textAt("proxy_groups", "name", 101), QStringLiteral("G1b"));
    EXPECT_EQ(ids(db(), QStringLiteral("custom_proxies")), (QList<qint64>{50, 51, 52}));
    // The seeded definition was an empty object, so this text can have come from the restore
    // alone.
    EXPECT_EQ(textAt("custom_proxies", "definition", 50), QStringLiteral(R"({"name":"p50b"})"));
    EXPECT_EQ(links("proxy_dialers", "profile_id", "proxy_id"),
              (QStringList{QStringLiteral("1/50"), QStringLiteral("2/51"), QStringLiteral("3/52")}));
    EXPECT_EQ(ids(db(), QStringLiteral("scripts")), (QList<qint64>{10, 11}));
    EXPECT_EQ(textAt("scripts", "label", 10), QStringLiteral("s10b"));
    EXPECT_EQ(ids(db(), QStringLiteral("clash_providers")), (QList<qint64>{70, 71}));
    EXPECT_EQ(textAt("clash_providers", "label", 70), QStringLiteral("r70b"));
}

TEST_F(RestoreTest, SixListFormMergesWithoutTouchingProxiesOrLinks)
{
    seedStore();
    // Without options the restore merges: profiles 1 and 2 stay next to the new profile 3.
    awaitTask(db().restore({profile(3)}, {}, {rule(300, 3)}, {}, {}, {}, keys));
    EXPECT_EQ(ids(db(), QStringLiteral("profiles")), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(ids(db(), QStringLiteral("rules")), (QList<qint64>{100, 200, 300, 900}));
    // Proxies and links that were not passed are left alone, not treated as empty lists that
    // replace the stored ones.
    EXPECT_EQ(ids(db(), QStringLiteral("custom_proxies")), (QList<qint64>{50, 51}));
    EXPECT_EQ(links("proxy_dialers", "profile_id", "proxy_id"),
              (QStringList{QStringLiteral("1/50"), QStringLiteral("2/51")}));
}

// With no profile left, "NOT IN (profile ids)" holds for a NULL owner too:
// global rules must be spared explicitly.
TEST_F(RestoreTest, GlobalRulesOutliveEveryProfile)
{
    seedStore();
    // One rule is enough to make this a real restore, unlike a call with nothing in it, so the
    // override goes on to delete both profiles.
    restore({.rules = {rule(901, std::nullopt)}}, true);
    EXPECT_EQ(rawCount("profiles"), 0);
    // The seeded global rule 900 goes because the override replaces the table. Rule 901 has no
    // owner either and must pass the purge.
    EXPECT_EQ(ids(db(), QStringLiteral("rules")), QList<qint64>{901});
    // Counts cannot be negative, so a sum of zero means that all three tables are empty.
    EXPECT_EQ(rawCount("proxy_groups") + rawCount("disabled_rules") + rawCount("proxy_dialers"), 0);
}

// The purge tests against what the batch wrote, not what was stored before.
TEST_F(RestoreTest, RowsNamingOwnersOfTheSameRestoreStay)
{
    // The store is not seeded here, so profile 3, rule 901 and proxy 52 exist nowhere but in this
    // restore. A purge that looked for owners before they were written would drop every row that
    // names them.
    restore({.profiles = {profile(3)},
             .rules = {rule(300, 3), rule(901, std::nullopt)},
             .marks = {{.profileId = 3, .ruleId = 901}},
             .groups = {group(301, 3)},
             .proxies = {proxy(52)},
             .dialers = {dialer(3, 52)}},
            false);
    EXPECT_EQ(ids(db(), QStringLiteral("rules")), (QList<qint64>{300, 901}));
    EXPECT_EQ(links("disabled_rules", "profile_id", "rule_id"), QStringList{QStringLiteral("3/901")});
    EXPECT_EQ(ids(db(), QStringLiteral("proxy_groups")), QList<qint64>{301});
    EXPECT_EQ(links("proxy_dialers", "profile_id", "proxy_id"), QStringList{QStringLiteral("3/52")});
}

// A merge of rows whose owner exists neither in the store nor in the
// restore: the foreign keys wait for the commit, the purge drops the rows
// before it, and the store ends as it was.
struct OrphanCase
{
    // Also serves as the name of the test, so it must consist of characters GoogleTest accepts
    // there.
    const char *name;
    DataSet data;
};

// GoogleTest finds this through the type's namespace and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const OrphanCase &c, std::ostream *out)
{
    *out << c.name;
}

class RestoreOrphanTest : public RestoreTest, public ::testing::WithParamInterface<OrphanCase>
{
};

TEST_P(RestoreOrphanTest, MergedOrphansAreGoneAfterTheCommit)
{
    seedStore();
    const StoreDump before = dump();
    // The rows break foreign keys when they are written. The restore must get past that and drop
    // them, not fail.
    ASSERT_NO_THROW(restore(GetParam().data, false));
    EXPECT_EQ(dump(), before);
}

// The store has profiles 1 and 2, the global rule 900 and proxies 50 and 51, so 99, 777 and 77
// name nothing. In the first case the mark looks valid at first, since profile 1 is stored and
// rule 500 comes with the restore. It becomes an orphan when rule 500 is dropped for its unknown
// profile 99, so a purge has to catch marks whose rule it has just removed.
INSTANTIATE_TEST_SUITE_P(
    Restore, RestoreOrphanTest,
    ::testing::Values(
        OrphanCase{"RuleOfAnUnknownProfileAndItsMark",
                   {.rules = {rule(500, 99)}, .marks = {{.profileId = 1, .ruleId = 500}}}},
        OrphanCase{"MarkOfAnUnknownProfile", {.marks = {{.profileId = 99, .ruleId = 900}}}},
        OrphanCase{"MarkOfAnUnknownRule", {.marks = {{.profileId = 1, .ruleId = 777}}}},
        OrphanCase{"GroupOfAnUnknownProfile", {.groups = {group(500, 99)}}},
        OrphanCase{"LinkToAnUnknownProxy", {.dialers = {dialer(1, 77)}}},
        OrphanCase{"LinkOfAnUnknownProfile", {.dialers = {dialer(99, 50)}}}),
    [](const ::testing::TestParamInfo<OrphanCase> &info) { return std::string(info.param.name); });

// An override that fails keeps nothing: not the deletions, not the rows
// written before the failing one, not the keys.
struct FailureCase
{
    const char *name;
    // Runs after the seeding and before the dump is taken, so what it changes does not count as a
    // change by the restore.
    std::function<void(Database &)> arrange;
    // Added to the end of otherwise valid lists, so good rows come before the one that fails.
    QList<Rule> extraRules;
    QList<ProxyGroup> extraGroups;
    // Receives the caught error and rethrows it to check its type.
    std::function<void(std::exception_ptr)> expectError;
};

void expectSqliteCode(std::exception_ptr error, int code)
{
    try {
        std::rethrow_exception(error);
    } catch (const SQLite::Exception &e) {
        // The low byte holds SQLite's primary code, and extended codes add detail above it. A
        // constraint raised by a trigger may arrive as 1811, which is 7 * 256 + 19, and the mask
        // leaves 19, SQLITE_CONSTRAINT.
        EXPECT_EQ(e.getErrorCode() & 0xff, code) << e.what();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "unexpected error: " << e.what();
    }
}

// Each rule carries 2000 characters, so 200 of them need about 400,000, far more than the few
// seeded rows can free. The ids start at 1000, clear of the others used here.
QList<Rule> bulkyRules(qint64 owner, int count)
{
    QList<Rule> out;
    for (int i = 0; i < count; ++i)
        out.append(rule(1000 + i, owner, QString(2000, u'x')));
    return out;
}

void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class RestoreFailureTest : public RestoreTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(RestoreFailureTest, FailedOverrideKeepsThePreviousStore)
{
    seedStore();
    // The override leaves out profile 2, so a restore that went through would delete this key.
    awaitTask(keys.save(2, QStringLiteral("AGE-2")));
    const FailureCase &failure = GetParam();
    failure.arrange(db());
    const StoreDump before = dump();
    // Saving the key above was itself a change, so the count is taken here and compared
    // afterwards.
    const int keyChanges = credentials->changeCount();

    // Valid as it stands and touching each main table, so the failure can come only from what the
    // case adds or arranges. Profile 3 brings a key that must not reach the credential store.
    DataSet data{.profiles = {profile(1), profile(3, std::nullopt, QStringLiteral("C"), QStringLiteral("AGE-3"))},
                 .scripts = {script(11)},
                 .rules = {rule(300, 3)},
                 .groups = {group(301, 3)},
                 .providers = {provider(71)},
                 .proxies = {proxy(52)},
                 .dialers = {dialer(3, 52)}};
    data.rules += failure.extraRules;
    data.groups += failure.extraGroups;
    std::exception_ptr error;
    try {
        restore(data, true);
    } catch (...) {
        error = std::current_exception();
    }
    // Stops the test here if nothing was thrown, because expectError would rethrow a null
    // exception pointer, which is undefined.
    ASSERT_TRUE(error) << "the restore went through";
    failure.expectError(error);

    EXPECT_EQ(dump(), before);
    // Comparing the number of changes also catches a key that was written or removed and then put
    // back, which the values below would not show.
    EXPECT_EQ(credentials->changeCount(), keyChanges);
    EXPECT_EQ(storedKey(2), QStringLiteral("AGE-2"));
    EXPECT_EQ(storedKey(3), QString());
}

// The first two cases fail inside SQLite while rows are written, the last one in the program's own
// check for a profile id.
INSTANTIATE_TEST_SUITE_P(
    Restore, RestoreFailureTest,
    ::testing::Values(
        // The poisoned group comes after the profiles, scripts and rules of
        // the batch; the trigger refuses it as a check constraint would.
        FailureCase{"RowRefusedByAConstraint",
                    [](Database &d) {
                        // The condition on the name lets the valid group 301 through and stops the
                        // one added after it. RAISE with ABORT is reported as a constraint error.
                        awaitTask(d.customStatement(QStringLiteral(
                            "CREATE TRIGGER refuse_poison BEFORE INSERT ON proxy_groups WHEN NEW.name = 'poison' "
                            "BEGIN SELECT RAISE(ABORT, 'poisoned group'); END")));
                    },
                    {},
                    {group(302, 3, QStringLiteral("poison"))},
                    [](std::exception_ptr e) { expectSqliteCode(e, SQLITE_CONSTRAINT); }},
        // No page beyond those the file has.
        FailureCase{"DiskFull",
                    [](Database &d) {
                        // Counts the pages after the seeding, so the limit set below leaves no
                        // room for the file to grow.
                        const QList<SqlRow> pages =
                            awaitTask(d.customSelect(QStringLiteral("PRAGMA page_count"), {}, {}).get());
                        const qint64 count = *pages.first().at(0).integer();
                        const QString limit = QStringLiteral("PRAGMA max_page_count = %1").arg(count);
                        awaitTask(d.customSelect(limit, {}, {}).get());
                    },
                    bulkyRules(3, 200),
                    {},
                    [](std::exception_ptr e) { expectSqliteCode(e, SQLITE_FULL); }},
        FailureCase{"GroupWithoutProfile", [](Database &) {}, {}, {group(302, std::nullopt)},
                    [](std::exception_ptr e) { EXPECT_THROW(std::rethrow_exception(e), MissingProfileIdError); }}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
