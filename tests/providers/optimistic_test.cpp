/*
 * Checks how a cell shows a change before it is written, and how it gets back in line with the
 * database afterwards. A scripts cell is built on the optimistic mixin with a live query, a
 * one-shot read and gated writes; a shared probe counts the traffic, and gates let a test choose
 * the order in which writes and reads finish. Results of the live query are held back while a
 * write is in flight. A held-back result or a failed write leads to one re-read after the last
 * write has settled. Gates are passed as raw pointers and must outlive the tasks waiting on them.
 */
#include "app/foundation/base/collection_helpers.h"
#include "app/database/scripts_dao.h"
#include "app/providers/optimistic.h"
#include "tests/platform/cells/cells_test_support.h"
#include "tests/providers/providers_test_support.h"

using namespace providertest;

namespace {

// What a test sees of a cell's traffic with its query.
struct ScriptsProbe
{
    // Results of the live query, admitted or not.
    int deliveries = 0;
    // One-shot reads begun, and finished.
    int reads = 0;
    // Lags behind `reads` while a read waits on its gate, and for good when a read fails.
    int readsDone = 0;
    // While set, one-shot reads wait on it.
    Gate *readGate = nullptr;
    // One-shot reads fail (after the gate).
    bool failReads = false;
};

// A script list over the scripts table with one operation, put.
class ProbedScripts : public OptimisticMixin<QList<Script>>
{
public:
    ProbedScripts() = default;
    explicit ProbedScripts(ScriptsProbe *probe)
        : _probe(probe)
    {
    }

    QCoro::Task<QList<Script>> build(cells::Ref &ref) override
    {
        // Kept for the writes, which need the database after build has returned. It is null until
        // then, so a write must not run on a cell that was never built.
        _db = ref.read(optimisticStoreProvider).database;
        const NonNullSelectable<Script> query = ScriptsDao(*_db).query();
        // The lambdas below take this copy instead of the cell, because a read may finish after
        // the cell has been disposed of.
        ScriptsProbe *probe = _probe;
        return settled(
            ref,
            [query, probe](QObject *context, std::function<void(QList<Script>)> onData,
                           std::function<void(std::exception_ptr)> onError) {
                // Counts a result before the mixin decides whether to show it, so a test can tell
                // that a held-back update has arrived.
                auto counted = [probe, onData = std::move(onData)](QList<Script> scripts) {
                    ++probe->deliveries;
                    onData(std::move(scripts));
                };
                return query.watch(context, std::move(counted), std::move(onError));
            },
            [query, probe] { return probedRead(query, probe); });
    }

    // Shows the script in its place (new ones first) and writes it, once
    // `gate` opens when there is one.
    void put(const Script &script, Gate *gate = nullptr) { optimistic(withScript(script), write(script, gate)); }
    [[nodiscard]] QCoro::Task<> putAsync(const Script &script, Gate *gate = nullptr)
    {
        return optimisticAsync(withScript(script), write(script, gate));
    }

private:
    [[nodiscard]] QList<Script> withScript(const Script &script) const
    {
        // Matches by id. A new script goes to the front, so putting script 2 into {one} shows
        // {two, one}, while the tests expect the query's rows in id order, {one, two}. The order
        // thus tells which of the two lists is on show.
        return ListExt::copyAndPut(value(), script, [&](const Script &s) { return s.id == script.id; });
    }
    [[nodiscard]] optimistic::Write write(const Script &script, Gate *gate) const
    {
        // Captures the database, the script and the gate by value and not the cell, so the write
        // does not depend on the cell still being there.
        return [db = _db, script, gate] { return gatedPut(db, script, gate); };
    }
    // Takes the script by value because the coroutine may be suspended on the gate long after the
    // caller's reference has gone.
    static QCoro::Task<> gatedPut(const Database *db, Script script, Gate *gate)
    {
        if (gate)
            co_await *gate;
        const ScriptsDao dao(*db);
        const QList<ScriptsCompanion> rows{toCompanion(script)};
        co_await dao.putAll(rows);
    }
    static QCoro::Task<QList<Script>> probedRead(NonNullSelectable<Script> query, ScriptsProbe *probe)
    {
        ++probe->reads;
        // The pointer is read once, as the read begins. Clearing `readGate` later frees the reads
        // to come, while one already waiting still needs its gate opened.
        if (probe->readGate)
            co_await *probe->readGate;
        // Looked at after the gate, so a test can decide on the failure while the read is held.
        if (probe->failReads)
            throw std::runtime_error("read refused by the test");
        QList<Script> scripts = co_await query.get();
        // Counted before the list is handed back, so the cell may show the result slightly later.
        // Tests that compare labels therefore also wait for the labels.
        ++probe->readsDone;
        co_return scripts;
    }

    static inline ScriptsProbe unprobed;
    // Points at a shared dummy by default, so the counting code needs no null check.
    ScriptsProbe *_probe = &unprobed;
    const Database *_db = nullptr;
};

const cells::AsyncNotifierProvider<ProbedScripts> probedScriptsProvider{"probedScriptsProvider"};

QStringList scriptLabels(const QList<Script> &scripts)
{
    QStringList out;
    for (const Script &s : scripts)
        out.append(s.label);
    return out;
}

class OptimisticWritesTest : public CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        storeScript(script(1, QStringLiteral("one")));
        // The labels the tests expect the table to refuse are "refused", "refused-a" and
        // "refused-b".
        refuseLabels(QStringLiteral("scripts"));
    }

    static Script script(qint64 id, const QString &label)
    {
        return Script{.id = id, .label = label, .lastUpdateTime = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)};
    }
    // Straight into the table, past the cell.
    void storeScript(const Script &s)
    {
        const ScriptsDao dao(db());
        const QList<ScriptsCompanion> rows{toCompanion(s)};
        awaitTask(dao.putAll(rows));
    }

    // The cell, watched from now on; every state it takes goes to `history`.
    ProbedScripts &cell()
    {
        // Each build of the cell gets a new notifier with the same probe, so the counts run on
        // when the cell is disposed of and built again.
        auto &container =
            cells({probedScriptsProvider.overrideWith([this] { return std::make_shared<ProbedScripts>(&probe); })});
        // Subscribes once however often a test calls this. The subscription also keeps the cell
        // alive: closing it lets the cell be disposed of.
        if (!watching.isActive()) {
            watching = container.listen(
                probedScriptsProvider,
                [this](const cells::AsyncValue<QList<Script>> &state) {
                    // An empty list is recorded as an empty string, which some tests look for.
                    history.append(state.isLoading() ? QStringLiteral("loading")
                                                     : scriptLabels(state.valueOr({})).join(u','));
                },
                {.fireImmediately = true});
        }
        return cells().notifier(probedScriptsProvider);
    }
    ProbedScripts &loadedCell()
    {
        ProbedScripts &c = cell();
        EXPECT_TRUE(spinUntil([&] { return !cells().read(probedScriptsProvider).isLoading(); }));
        // Drops the loading state and the first result, so that history holds only what the test
        // itself causes.
        history.clear();
        return c;
    }
    [[nodiscard]] QStringList labels() { return scriptLabels(cells().notifier(probedScriptsProvider).value()); }
    // Waits for the live query's next result.
    void awaitDelivery(int before)
    {
        // `before` must be taken ahead of the store that triggers the update; taken after it, the
        // count might already include that update and the wait would be for another.
        ASSERT_TRUE(spinUntil([&] { return probe.deliveries > before; }));
    }

    // Writes "two" while "five" is stored past the cell, so that the write's
    // settling starts a re-read, left waiting on `readGate`.
    void holdAReRead(ProbedScripts &scripts, Gate &readGate)
    {
        probe.readGate = &readGate;
        Gate writeGate;
        // Held at its gate so that it is still in flight when the update with "five" arrives. That
        // update is then held back, and this is what makes the settling write start a re-read.
        QCoro::Task<> write = scripts.putAsync(script(2, QStringLiteral("two")), &writeGate);
        const int before = probe.deliveries;
        storeScript(script(5, QStringLiteral("five")));
        awaitDelivery(before);
        writeGate.open();
        // Awaiting the write here keeps the local `writeGate` alive for as long as the write needs
        // it. On return the re-read has begun and waits on `readGate`.
        awaitTask(std::move(write));
    }

    ScriptsProbe probe;
    cells::Subscription watching;
    QStringList history;
};

struct FailureCase
{
    const char *name;
    bool awaited;
};

// Runs the same refused write both ways: awaited, where the failure goes to the caller alone, and
// fire-and-forget, where it becomes one notice and one log line.
class FailedWriteTest : public OptimisticWritesTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailedWriteTest, PutsThePreviousValueBackAndReportsOnceAsAsked)
{
    ProbedScripts &scripts = loadedCell();
    const Script refused = script(2, QStringLiteral("refused"));
    Gate gate;
    std::optional<QCoro::Task<>> task;
    if (GetParam().awaited)
        task.emplace(scripts.putAsync(refused, &gate));
    else
        scripts.put(refused, &gate);
    // The gate is still closed, so this list cannot have come from the database.
    EXPECT_EQ(labels(), (QStringList{"refused", "one"})) << "shown before the write";
    gate.open();
    if (task) {
        EXPECT_TRUE(isRefusal(failureOf(std::move(*task)))) << "the caller gets the write's failure";
        EXPECT_EQ(labels(), QStringList{"one"}) << "rolled back before the caller hears of it";
        EXPECT_TRUE(notices.notices().isEmpty());
        EXPECT_TRUE(writeFailures().isEmpty());
    } else {
        ASSERT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
        EXPECT_EQ(notices.notices(), (QList<RecordingDialogs::Notice>{
                                         {"Failed to save the change; it has been rolled back", MessageLevel::error}}));
        ASSERT_EQ(writeFailures().size(), 1);
        EXPECT_TRUE(writeFailures().first().contains(QLatin1String(refusalText)))
            << writeFailures().first().toStdString();
    }
    // The refused write changed no row, so this read is owed to the failure itself and not to a
    // held-back update.
    EXPECT_EQ(probe.reads, 1) << "a failure brings the cell in line with the database once";
    ASSERT_TRUE(spinUntil([&] { return probe.readsDone == 1; }));
    // The re-read finds the same list as the rollback restored, and no third state is expected.
    EXPECT_EQ(history, (QStringList{"refused,one", "one"}));
}

INSTANTIATE_TEST_SUITE_P(Optimistic, FailedWriteTest,
                         ::testing::Values(FailureCase{"FireAndForget", false}, FailureCase{"Awaited", true}),
                         [](const auto &info) { return std::string(info.param.name); });

class NewerValueTest : public OptimisticWritesTest, public ::testing::WithParamInterface<bool>
{
};

// A fails after B was shown: B stays. When B fails too, B's previous value
// (A's, never stored) comes back, and the re-read then shows the database.
TEST_P(NewerValueTest, AFailedWriteDoesNotUndoANewerValue)
{
    const bool laterFails = GetParam();
    const QString bLabel = laterFails ? QStringLiteral("refused-b") : QStringLiteral("b");
    ProbedScripts &scripts = loadedCell();
    Gate first;
    Gate second;
    // A takes {one} as its previous value and B takes {refused-a, one}, so the two rollbacks lead
    // to different lists.
    QCoro::Task<> a = scripts.putAsync(script(2, QStringLiteral("refused-a")), &first);
    QCoro::Task<> b = scripts.putAsync(script(3, bLabel), &second);

    first.open();
    EXPECT_TRUE(isRefusal(failureOf(std::move(a))));
    // A's rollback is skipped because the list on show is B's by now; "refused-a" stays visible
    // although it was never stored.
    EXPECT_EQ(labels(), (QStringList{bLabel, "refused-a", "one"}));
    EXPECT_EQ(probe.reads, 0) << "a write is still in flight";

    second.open();
    EXPECT_EQ(isRefusal(failureOf(std::move(b))), laterFails);
    // One re-read serves both writes, however many of them failed.
    EXPECT_EQ(probe.reads, 1);
    ASSERT_TRUE(spinUntil([&] { return probe.readsDone == 1; }));
    // If both fail, B's rollback brings back "refused-a,one" and the re-read corrects it to "one".
    // If only A fails, B stays until the re-read gives the stored rows in their own order,
    // "one,b".
    const QStringList expected =
        laterFails ? QStringList{"refused-a,one", "refused-b,refused-a,one", "refused-a,one", "one"}
                   : QStringList{"refused-a,one", "b,refused-a,one", "one,b"};
    EXPECT_TRUE(spinUntil([&] { return history.size() >= expected.size(); }));
    EXPECT_EQ(history, expected);
}

INSTANTIATE_TEST_SUITE_P(Optimistic, NewerValueTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "BothFail" : "OnlyTheFirstFails"); });

struct HeldBackCase
{
    const char *name;
    // Writes held in flight together, rows stored past the cell meanwhile, and the re-reads
    // expected in all.
    int writes;
    int updates;
    int reads;
};

class HeldBackTest : public OptimisticWritesTest, public ::testing::WithParamInterface<HeldBackCase>
{
};

// Updates of the live query while writes are in flight are not shown; one
// re-read follows once the last write has settled, none without an update.
TEST_P(HeldBackTest, UpdatesDuringWritesWaitForOneReRead)
{
    const HeldBackCase c = GetParam();
    ProbedScripts &scripts = loadedCell();
    // The writes keep raw pointers to their gates, so each gate has its own allocation and stays
    // put when the vector grows.
    std::vector<std::unique_ptr<Gate>> gates;
    std::vector<QCoro::Task<>> writes;
    QStringList shown{"one"};
    QStringList stored{"one"};
    for (int i = 0; i < c.writes; ++i) {
        const QString label = QStringLiteral("w%1").arg(i);
        gates.push_back(std::make_unique<Gate>());
        writes.push_back(scripts.putAsync(script(2 + i, label), gates.back().get()));
        // New scripts are shown first but stored in id order. Two writes and one update give a
        // shown list of w1, w0, one and a stored list of one, w0, w1, u0.
        shown.prepend(label);
        stored.append(label);
    }
    for (int i = 0; i < c.updates; ++i) {
        const int before = probe.deliveries;
        storeScript(script(10 + i, QStringLiteral("u%1").arg(i)));
        // Each update must have reached the cell before the next step, or the check below would
        // pass without anything having been held back.
        awaitDelivery(before);
        stored.append(QStringLiteral("u%1").arg(i));
    }
    EXPECT_EQ(labels(), shown) << "held back";

    for (int i = 0; i < c.writes; ++i) {
        // With two writes this also runs after the first has settled, when the update is still
        // held back for the second.
        EXPECT_EQ(probe.reads, 0) << "writes still in flight";
        gates.at(i)->open();
        awaitTask(std::move(writes.at(i)));
    }
    EXPECT_EQ(probe.reads, c.reads);
    // With no re-read expected, the change from {w0, one} to {one, w0} has to come from the live
    // query, whose result is let through after the write.
    EXPECT_TRUE(spinUntil([&] { return probe.readsDone == c.reads && labels() == stored; }))
        << labels().join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Optimistic, HeldBackTest,
                         ::testing::Values(HeldBackCase{"NoUpdateNoReRead", 1, 0, 0},
                                           HeldBackCase{"UpdatesDuringOneWrite", 1, 2, 1},
                                           HeldBackCase{"AnUpdateDuringTwoWrites", 2, 1, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OptimisticWritesTest, AReReadOvertakenByANewWriteWaitsForItToSettle)
{
    ProbedScripts &scripts = loadedCell();
    Gate readGate;
    holdAReRead(scripts, readGate);
    ASSERT_EQ(probe.reads, 1);

    Gate secondWrite;
    QCoro::Task<> b = scripts.putAsync(script(3, QStringLiteral("three")), &secondWrite);
    const QStringList shown = labels();
    // Cleared before the gate opens: the read already waiting goes on, and the second read must
    // not stop at a gate.
    probe.readGate = nullptr;
    readGate.open();
    ASSERT_TRUE(spinUntil([&] { return probe.readsDone == 1; }));
    EXPECT_EQ(labels(), shown) << "the read came back during a write";

    secondWrite.open();
    awaitTask(std::move(b));
    // The first re-read came back while "three" was in flight and its result was dropped, so a
    // second one is needed to show "five".
    EXPECT_EQ(probe.reads, 2);
    const QStringList stored{"one", "two", "three", "five"};
    EXPECT_TRUE(spinUntil([&] { return probe.readsDone == 2 && labels() == stored; }))
        << labels().join(u',').toStdString();
}

TEST_F(OptimisticWritesTest, AReReadFinishingAfterDisposalChangesNothing)
{
    ReportCapture reports;
    ProbedScripts &scripts = loadedCell();
    Gate readGate;
    holdAReRead(scripts, readGate);
    ASSERT_EQ(probe.reads, 1);

    // Removes the cell's listener; the cell is gone only after the event loop has turned.
    watching.close();
    turnEventLoop();
    ASSERT_FALSE(cells().exists(probedScriptsProvider));
    probe.readGate = nullptr;
    readGate.open();
    // The read still counts itself, as it works on the probe and not on the disposed cell.
    ASSERT_TRUE(spinUntil([&] { return probe.readsDone == 1; }));
    EXPECT_TRUE(reports.reports().isEmpty()) << reports.reports().join(u'\n').toStdString();

    // Builds a new cell, whose first result holds both rows stored before the disposal.
    EXPECT_EQ(scriptLabels(awaitTask(cells().future(probedScriptsProvider))), (QStringList{"one", "two", "five"}));
}

// The cell keeps what it shows (no empty list, no failure); the next update
// of the live query, let through since no write is in flight, brings it in
// line.
TEST_F(OptimisticWritesTest, AFailedReReadIsLoggedAndChangesNothing)
{
    ProbedScripts &scripts = loadedCell();
    Gate readGate;
    holdAReRead(scripts, readGate);
    // The read has already begun and is held, so the flag takes effect once its gate opens.
    probe.failReads = true;
    readGate.open();
    const QString warning = QStringLiteral("[APP] Database read-back failed: read refused by the test");
    ASSERT_TRUE(spinUntil([&] { return log.lines().contains(warning); }));
    EXPECT_FALSE(history.contains(QString())) << history.join(u' ').toStdString();
    EXPECT_FALSE(cells().read(probedScriptsProvider).hasError());
    EXPECT_TRUE(notices.notices().isEmpty());

    // Besides "six", this update brings "five", which the failed re-read should have shown.
    storeScript(script(6, QStringLiteral("six")));
    EXPECT_TRUE(spinUntil([&] { return labels() == QStringList{"one", "two", "five", "six"}; }))
        << labels().join(u',').toStdString();
}

// The write takes the empty list as its previous value; the first result
// of the query, held back meanwhile, comes with the re-read.
TEST_F(OptimisticWritesTest, AWriteDuringLoadingRollsBackToEmptyData)
{
    // Uses cell() and not loadedCell(), since the write has to start before the first result is
    // in.
    ProbedScripts &scripts = cell();
    ASSERT_TRUE(cells().read(probedScriptsProvider).isLoading());
    history.clear();
    Gate gate;
    scripts.put(script(2, QStringLiteral("refused")), &gate);
    EXPECT_EQ(labels(), QStringList{"refused"});
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return probe.readsDone == 1 && !notices.notices().isEmpty(); }));
    // The empty string in the middle is the rollback to the empty list; "one" comes with the
    // re-read.
    EXPECT_EQ(history, (QStringList{"refused", "", "one"}));
    // The failure and the held-back first result together cost a single read.
    EXPECT_EQ(probe.reads, 1);
}

} // namespace
