/*
 * Drives the database object against a real SQLite file and checks what callers may rely on:
 * upserts, error passing, skipped rows, statement order, watched queries, batches and
 * transactions. Each test gets its own file from the fixture and sends statements through typed
 * tables or raw SQL, blocking on the returned task with awaitTask. Watchers hear of commits
 * through queued events, so a test has to call settle before it looks at what a watcher collected.
 * Results are then read back through labelsOf, ids or rawCount.
 */
#include "tests/database/database_test_support.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

using namespace dbtest;

namespace {

using DatabaseObjectTest = DatabaseTest;

RawScript scriptRow(qint64 id, const QString &label)
{
    return RawScript{.id = id, .label = label, .lastUpdateTime = QDateTime::fromSecsSinceEpoch(100)};
}

// Two round trips through the worker, each followed by the events it left
// queued: the change notices of earlier commits are heard after the first,
// and the re-runs they caused have delivered after the second.
void settle(Database &db)
{
    for (int i = 0; i < 2; ++i) {
        (void)awaitTask(db.iconRecords.count().get());
        QCoreApplication::sendPostedEvents();
    }
}

QStringList labelsOf(Database &db)
{
    QStringList out;
    for (const RawScript &s : awaitTask(db.scripts.readableRows({}, {[](const ScriptsTable &t) { return t.id.asc(); }}).get()))
        out.append(s.label);
    return out;
}

TEST_F(DatabaseObjectTest, PutUpsertsTheGivenColumns)
{
    Database &d = db();
    // put returns the id of the row it wrote, here 1. The script id 5 is stored so that the next
    // put, whose row leaves that field null, has something to preserve.
    EXPECT_EQ(awaitTask(d.profiles.put(profileRow(1).copyWith([](RawProfile &p) { p.scriptId = 5; }))), 1);
    // A null field of a row record is not written: the stored value stays.
    awaitTask(d.profiles.put(profileRow(1, QStringLiteral("renamed"))));
    RawProfile stored = awaitTask(d.profiles.readableRows().get()).first();
    EXPECT_EQ(stored.label, QStringLiteral("renamed"));
    EXPECT_EQ(stored.scriptId, 5);

    // A companion with the field present as null writes NULL.
    const ProfilesCompanion full = ProfilesCompanion::insert(ProfileType::custom, QStringLiteral("c"), QString(),
                                                             ExtendType::script, 1, false, OrderedMap<QString, QString>{},
                                                             OrderedSet<QString>{})
                                       .copyWith([](ProfilesCompanion &c) {
                                           c.id = 1;
                                           // Assigning nullopt makes the field present and null,
                                           // which overwrites the stored 5. A default-made Value,
                                           // as given to the id further down, is absent instead.
                                           c.scriptId = std::nullopt;
                                       });
    EXPECT_EQ(awaitTask(d.profiles.put(full)), 1);
    stored = awaitTask(d.profiles.readableRows().get()).first();
    EXPECT_EQ(stored.scriptId, std::nullopt);
    EXPECT_EQ(stored.extendType, ExtendType::script);

    // Without an id, the row takes the next row id.
    EXPECT_EQ(awaitTask(d.profiles.put(full.copyWith([](ProfilesCompanion &c) { c.id = Value<qint64>(); }))), 2);
}

TEST_F(DatabaseObjectTest, StatementFailuresReachTheCallerUnchanged)
{
    awaitTask(db().scripts.insert(scriptRow(1, QStringLiteral("a"))));
    try {
        // insert is a plain insert, unlike put: a repeated key is an error and does not replace
        // the row.
        awaitTask(db().scripts.insert(scriptRow(1, QStringLiteral("b"))));
        ADD_FAILURE() << "a second row with the same key was inserted";
    } catch (const SQLite::Exception &e) {
        // The extended code separates a primary key clash from other constraint failures, so this
        // passes only if the SQLite exception arrives with its own code and not wrapped in another
        // type.
        EXPECT_EQ(e.getExtendedErrorCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    EXPECT_EQ(labelsOf(db()), QStringList{"a"});
}

TEST_F(DatabaseObjectTest, ReadableQueriesSkipUnreadableRows)
{
    Database &d = db();
    // Raw SQL gets past the typed table, which could not produce row 2: its definition is a JSON
    // array where an object is expected.
    for (const auto &[id, definition] : {std::pair{1, "{\"name\":\"a\"}"}, {2, "[1]"}, {3, "{\"name\":\"c\"}"}})
        awaitTask(d.customStatement(QStringLiteral("INSERT INTO custom_proxies (id, definition) VALUES (?, ?)"),
                                    {id, definition}));
    const auto query = d.customProxies.readable([](const RawCustomProxy &p) { return p.id; }, {},
                                                {[](const CustomProxiesTable &t) { return t.id.asc(); }});
    // One query object is run twice, and the log is captured afresh each time: the bad row is
    // skipped and logged once per read, not remembered from the first.
    for (int read = 0; read < 2; ++read) {
        LogCapture log;
        EXPECT_EQ(awaitTask(query.get()), (QList<qint64>{1, 3}));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QLatin1String("[APP] Skipped unreadable custom_proxies row: ")));
    }
    // Nothing is written back: the damaged row stays as it was.
    const auto raw = awaitTask(d.customSelect(QStringLiteral("SELECT definition FROM custom_proxies WHERE id = ?"), {2},
                                              {QStringLiteral("custom_proxies")})
                                   .get());
    EXPECT_EQ(raw.first().at(0), SqlValue("[1]"));
}

TEST_F(DatabaseObjectTest, GetSingleOrNull)
{
    Database &d = db();
    awaitTask(d.iconSets.put(RawIconSet{.id = 1, .name = QStringLiteral("a"), .icons = QList<IconSetIcon>{}}));
    awaitTask(d.iconSets.put(RawIconSet{.id = 2, .name = QStringLiteral("b"), .icons = QList<IconSetIcon>{}}));
    awaitTask(d.customStatement(QStringLiteral("INSERT INTO icon_sets (id, name, url, icons) VALUES (3, 'c', '', 'x')")));
    // The filter also matches id 2 whatever the name. So "a" finds rows 1 and 2, which is more
    // than one and throws, while "b" finds row 2 alone and yields 2.
    const auto byName = [&](const char *name) {
        return d.iconSets.readable([](const RawIconSet &s) { return s.id; },
                                   [name](const IconSetsTable &t) { return t.name.equals(name) || t.id.equals(2); });
    };
    LogCapture log;
    EXPECT_THROW(awaitTask(byName("a").getSingleOrNull()), MessageException);
    EXPECT_EQ(awaitTask(byName("b").getSingleOrNull()), 2);
    const auto onlyUnreadable = d.iconSets.readable([](const RawIconSet &s) { return s.id; },
                                                    [](const IconSetsTable &t) { return t.id.equals(3); });
    // The one matching row is skipped as unreadable, and what remains is an empty result: null,
    // not an error.
    EXPECT_EQ(awaitTask(onlyUnreadable.getSingleOrNull()), std::nullopt);
}

TEST_F(DatabaseObjectTest, StatementsRunInSubmissionOrder)
{
    Database &d = db();
    // The four tasks start as they are made and none is awaited before the next is sent, so the
    // order of running rests on the database alone.
    std::vector<QCoro::Task<qint64>> sent;
    sent.push_back(d.scripts.put(scriptRow(1, QStringLiteral("first"))));
    sent.push_back(d.scripts.remove([](const ScriptsTable &t) { return t.id.equals(1); }));
    sent.push_back(d.scripts.put(scriptRow(1, QStringLiteral("last"))));
    sent.push_back(d.scripts.put(scriptRow(2, QStringLiteral("other"))));
    const QList<qint64> results = [&] {
        QList<qint64> out;
        for (auto &task : sent)
            out.append(awaitTask(std::move(task)));
        return out;
    }();
    // put gives the row id and remove gives the number of rows removed: id 1, then 1 row, then id
    // 1, then id 2. A remove that ran after the second put would leave the label "other" alone.
    EXPECT_EQ(results, (QList<qint64>{1, 1, 1, 2}));
    EXPECT_EQ(labelsOf(d), (QStringList{"last", "other"}));
}

TEST_F(DatabaseObjectTest, WatchedQueryEmitsAfterCommitsToItsTablesOnly)
{
    Database &d = db();
    QObject owner;
    QList<QList<qint64>> seen;
    d.rules.readable([](const RawRule &r) { return r.id; }, {}, {[](const RulesTable &t) { return t.id.asc(); }})
        .watch(&owner, [&](QList<qint64> ids) { seen.append(ids); });
    settle(d);
    // A watch delivers its first result without any commit, here an empty list because the table
    // has no rows.
    EXPECT_EQ(seen, (QList<QList<qint64>>{{}}));

    awaitTask(d.scripts.put(scriptRow(1, QStringLiteral("s"))));
    settle(d);
    EXPECT_EQ(seen.size(), 1);

    awaitTask(d.rules.put(ruleRow(7, std::nullopt)));
    settle(d);
    EXPECT_EQ(seen, (QList<QList<qint64>>{{}, {7}}));

    // A batch is one commit: one more emission with all of it.
    awaitTask(d.batch([&](Batch &b) {
        for (qint64 id : {8, 9})
            b.add(d.rules.insertStatement(ruleRow(id, std::nullopt)));
    }));
    settle(d);
    EXPECT_EQ(seen.last(), (QList<qint64>{7, 8, 9}));
    const qsizetype emissions = seen.size();

    // A rolled-back write is no change; a watch ends with its owner.
    EXPECT_ANY_THROW(awaitTask(d.batch([&](Batch &b) {
        b.add(d.rules.insertStatement(ruleRow(10, std::nullopt)));
        // Key 7 is already there, so the batch fails on its second statement and row 10 goes with
        // it; the last check of this test shows 11 but no 10.
        b.add(d.rules.insertStatement(ruleRow(7, std::nullopt)));
    })));
    settle(d);
    EXPECT_EQ(seen.size(), emissions);

    auto *stopped = new QObject;
    int stoppedEmissions = 0;
    d.rules.count().watch(stopped, [&](QList<qint64>) { ++stoppedEmissions; });
    settle(d);
    delete stopped;
    awaitTask(d.rules.put(ruleRow(11, std::nullopt)));
    settle(d);
    // The one emission is the initial count; the put of row 11 came after the owner was gone.
    EXPECT_EQ(stoppedEmissions, 1);
    EXPECT_EQ(seen.last(), (QList<qint64>{7, 8, 9, 11}));
}

// Statements made as the batch runs go in their place among the others, and
// one that fails (here a repeated key) undoes the whole batch.
TEST_F(DatabaseObjectTest, StatementsMadeAsTheBatchRuns)
{
    Database &d = db();
    const auto made = [&d](QList<qint64> ids) {
        // ids is captured by value because the returned function is called after made has returned
        // and its parameter is gone.
        return [&d, ids](qsizetype i) { return d.scripts.insertStatement(scriptRow(ids.at(i), QStringLiteral("m%1").arg(ids.at(i)))); };
    };
    Batch batch;
    batch.add(d.scripts.insertStatement(scriptRow(1, QStringLiteral("first"))));
    // With a count of 0 the function must not be called: ids is empty and at(0) would be out of
    // range.
    batch.addEach(0, made({}));
    batch.addEach(2, made({2, 3}));
    batch.add(d.scripts.insertStatement(scriptRow(4, QStringLiteral("last"))));
    EXPECT_EQ(batch.size(), 4);
    awaitTask(d.runBatch(batch));
    EXPECT_EQ(labelsOf(d), (QStringList{"first", "m2", "m3", "last"}));

    Batch failing;
    failing.add(d.scripts.insertStatement(scriptRow(5, QStringLiteral("undone"))));
    // Index 0 inserts row 6 and index 1 repeats key 1, so rows 5 and 6 have been written when the
    // failure comes and must both vanish.
    failing.addEach(2, made({6, 1}));
    EXPECT_THROW(awaitTask(d.runBatch(failing)), SQLite::Exception);
    EXPECT_EQ(labelsOf(d), (QStringList{"first", "m2", "m3", "last"}));
}

// Texts are bound as UTF-8: whatever the text, it reads back the same, and
// the empty text stays a text.
TEST_F(DatabaseObjectTest, TextsReadBackAsWritten)
{
    Database &d = db();
    // Each text strains the conversion differently: a null QString, ASCII, characters of two,
    // three and four UTF-8 bytes, a NUL at the front that would end a C string, and 5000 two-byte
    // characters, 10,000 bytes in all.
    const QStringList texts{QString(), QStringLiteral("plain"), QString::fromUtf8("caf\u00e9 \u65e5\u672c \U0001F600"),
                            QString(QChar(u'\0')) + QStringLiteral("after nul"), QString(5000, u'\u00e9')};
    for (qsizetype i = 0; i < texts.size(); ++i)
        awaitTask(d.customStatement(QStringLiteral("INSERT INTO custom_proxies (id, definition) VALUES (?, ?)"),
                                    {qint64(i + 1), texts.at(i)}));
    // typeof reports the storage class SQLite gave the value, so a text bound as a blob would show
    // up even where the contents look equal.
    const auto rows = awaitTask(
        d.customSelect(QStringLiteral("SELECT definition, typeof(definition) FROM custom_proxies ORDER BY id"), {}, {}).get());
    ASSERT_EQ(rows.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(*rows.at(i).at(0).text(), texts.at(i)) << i;
        EXPECT_EQ(*rows.at(i).at(1).text(), QStringLiteral("text")) << i;
    }
}

TEST_F(DatabaseObjectTest, FailedTransactionLeavesNothingBehind)
{
    Database &d = db();
    awaitTask(d.scripts.put(scriptRow(1, QStringLiteral("kept"))));
    QObject owner;
    int emissions = 0;
    d.scripts.count().watch(&owner, [&](QList<qint64>) { ++emissions; });
    settle(d);

    const RawScript added = scriptRow(2, QStringLiteral("new"));
    const RawScript changed = scriptRow(1, QStringLiteral("changed"));
    // The coroutine reads its captures through this lambda object, so the lambda needs a name that
    // lives until the task is done.
    const auto failing = [&](SqlExecutor &tx) -> QCoro::Task<> {
        // Bound to tx, so its statements belong to the transaction; a statement sent through d
        // would wait until the transaction has ended.
        const ScriptsTable scripts(tx);
        co_await scripts.put(added);
        co_await scripts.put(changed);
        throw MessageException(QStringLiteral("stop"));
    };
    EXPECT_THROW(awaitTask(d.transaction(failing)), MessageException);
    // A commit that the database refuses rolls back as well.
    const auto orphan = [&](SqlExecutor &tx) -> QCoro::Task<> {
        // Outside the co_await expressions: GCC 12 mishandles lambdas (and
        // so QStringLiteral) there.
        const QString deferKeys = QStringLiteral("PRAGMA defer_foreign_keys = ON");
        const QString insertGroup =
            QStringLiteral("INSERT INTO proxy_groups (id, profile_id, name, type) VALUES (1, 99, 'g', 's')");
        const QStringList writes{QStringLiteral("proxy_groups")};
        const RawScript script = scriptRow(3, QStringLiteral("new"));
        // Profile 99 does not exist, so the group breaks its foreign key. With the check deferred
        // the insert itself succeeds and SQLite refuses at COMMIT; without this line the insert
        // would fail and the refused commit would go untested.
        co_await tx.customStatement(deferKeys);
        co_await tx.customStatement(insertGroup, {}, writes);
        co_await ScriptsTable(tx).put(script);
    };
    EXPECT_THROW(awaitTask(d.transaction(orphan)), SQLite::Exception);
    settle(d);

    EXPECT_EQ(labelsOf(d), QStringList{"kept"});
    EXPECT_EQ(rawCount("proxy_groups"), 0);
    EXPECT_EQ(emissions, 1);

    const auto committed = [&](SqlExecutor &tx) -> QCoro::Task<> {
        const ScriptsTable scripts(tx);
        co_await scripts.put(added);
        co_await scripts.put(changed);
    };
    awaitTask(d.transaction(committed));
    settle(d);
    EXPECT_EQ(labelsOf(d), (QStringList{"changed", "new"}));
    // Two writes in one commit give one more emission, 1 + 1 = 2, not one per statement.
    EXPECT_EQ(emissions, 2);
}

TEST_F(DatabaseObjectTest, FailedBatchInsideATransactionUndoesOnlyItself)
{
    Database &d = db();
    const RawScript kept = scriptRow(1, QStringLiteral("kept"));
    const RawScript undone = scriptRow(2, QStringLiteral("undone"));
    bool batchFailed = false;
    const auto body = [&](SqlExecutor &tx) -> QCoro::Task<> {
        const ScriptsTable scripts(tx);
        co_await scripts.put(kept);
        Batch batch;
        batch.add(scripts.insertStatement(undone));
        // Key 1 was written just before by the open transaction, so this insert fails after row 2
        // has gone in.
        batch.add(scripts.insertStatement(kept));
        try {
            // The failure is caught inside the body. Left to escape, it would fail the whole
            // transaction and take row 1 with it.
            co_await tx.runBatch(std::move(batch));
        } catch (const SQLite::Exception &) {
            batchFailed = true;
        }
    };
    awaitTask(d.transaction(body));
    EXPECT_TRUE(batchFailed);
    EXPECT_EQ(labelsOf(d), QStringList{"kept"});
}

TEST_F(DatabaseObjectTest, TransactionHoldsTheDatabaseUntilItEnds)
{
    Database &d = db();
    std::optional<qint64> seenOutside;
    const auto countOutside = [&]() -> QCoro::Task<> {
        const QList<qint64> counts = co_await d.scripts.count().get();
        seenOutside = counts.first();
    };
    const RawScript first = scriptRow(1, QStringLiteral("a"));
    const RawScript second = scriptRow(2, QStringLiteral("b"));
    const auto body = [&](SqlExecutor &tx) -> QCoro::Task<> {
        const ScriptsTable scripts(tx);
        co_await scripts.put(first);
        // Started but not awaited: it cannot finish before the transaction ends, so waiting for it
        // here would block the body for good.
        countOutside();
        co_await scripts.put(second);
        const QList<qint64> inside = co_await scripts.count().get();
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which a coroutine does
        // not allow.
        EXPECT_EQ(inside, QList<qint64>{2});
        EXPECT_FALSE(seenOutside.has_value());
    };
    awaitTask(d.transaction(body));
    settle(d);
    // 2 and not 1: the outside count was asked for after the first put but ran once both rows were
    // committed.
    EXPECT_EQ(seenOutside, 2);
}

TEST_F(DatabaseObjectTest, DeleteInChunksOfNineHundredKeys)
{
    Database &d = db();
    const struct
    {
        qsizetype keys;
        // Keys are split 900 to a statement, with the rest in a last one: 901 gives 900 + 1, 1801
        // gives 900 + 900 + 1, and no keys give no statement.
        qsizetype statements;
    } cases[] = {{0, 0}, {900, 1}, {901, 2}, {1801, 3}};
    for (const auto &c : cases) {
        QList<qint64> keys;
        for (qint64 i = 1; i <= c.keys; ++i)
            keys.append(i);
        Batch batch;
        d.rules.deleteInChunks(batch, keys, [](const RulesTable &t, const QList<qint64> &chunk) { return t.id.isIn(chunk); });
        EXPECT_EQ(batch.size(), c.statements) << c.keys << " keys";
    }

    // One row more than the keys cover: 1 to 1801 are deleted in three statements and 1802 has to
    // stay.
    awaitTask(d.batch([&](Batch &b) {
        for (qint64 id = 1; id <= 1802; ++id)
            b.add(d.rules.insertStatement(ruleRow(id, std::nullopt)));
    }));
    QList<qint64> keys;
    for (qint64 id = 1; id <= 1801; ++id)
        keys.append(id);
    awaitTask(d.batch([&](Batch &b) {
        d.rules.deleteInChunks(b, keys, [](const RulesTable &t, const QList<qint64> &chunk) { return t.id.isIn(chunk); });
    }));
    EXPECT_EQ(ids(d, QStringLiteral("rules")), QList<qint64>{1802});
}

TEST_F(DatabaseObjectTest, SetAllReplacesRows)
{
    Database &d = db();
    const auto seed = [&] {
        awaitTask(d.scripts.remove([](const ScriptsTable &) { return SqlExpr::constant(true); }));
        for (qint64 id : {1, 2, 4})
            awaitTask(d.scripts.put(scriptRow(id, QStringLiteral("old"))));
    };
    // Row 2 replaces a stored row and row 3 is new, which leaves 1 and 4 as the rows not written.
    const QList<RawScript> written = {scriptRow(2, QStringLiteral("two")), scriptRow(3, QStringLiteral("three"))};
    const auto notWritten = [](const ScriptsTable &t) { return t.id.isNotIn(QList<qint64>{2, 3}); };
    const auto everything = [](const ScriptsTable &) { return SqlExpr::constant(true); };
    const struct
    {
        const char *name;
        QList<RawScript> rows;
        ScriptsTable::Filter stale;
        // Says whether the stale rows are deleted before the upserts or after them. With a filter
        // that matches everything, deleting first leaves "two" and "three", and deleting last
        // leaves nothing.
        bool preDelete;
        QStringList labels;
    } cases[] = {
        {"no rows, everything stale", {}, everything, false, {}},
        {"no rows, the unwritten stale", {}, [](const ScriptsTable &t) { return t.id.isNotIn(QList<qint64>{}); }, false, {}},
        {"upserts, then the unwritten go", written, notWritten, false, {"two", "three"}},
        {"everything goes, then the upserts", written, everything, true, {"two", "three"}},
        {"upserts, then everything goes", written, everything, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        awaitTask(d.batch([&](Batch &b) { d.scripts.setAll(b, c.rows, c.stale, c.preDelete); }));
        EXPECT_EQ(labelsOf(d), c.labels);
    }
}

TEST_F(DatabaseObjectTest, ClosedDatabaseRefusesStatements)
{
    awaitTask(db().scripts.put(scriptRow(1, QStringLiteral("a"))));
    awaitTask(db().close());
    EXPECT_THROW(awaitTask(db().scripts.count().get()), MessageException);
    // Counted straight from the file, because the closed object no longer answers; the row put
    // before close was kept.
    EXPECT_EQ(rawCount("scripts"), 1);
}

} // namespace
