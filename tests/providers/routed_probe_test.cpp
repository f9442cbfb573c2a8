// The routed-probe machinery with a probe function of the test's own, over
// the real route tracker, which follows a recording core on a manual clock.

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/routed_probe.h"
#include "tests/core/gated_core_handler.h"
#include "tests/providers/probe_cells_test_support.h"
#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

namespace routedprobetest {

// The route the tests start from: core epoch 4, picks version 9, G1 on P and G2 on Q. Tests that
// report a change repeat the parts they want to keep.
constexpr char snapshotAnswer[] = R"({"core-epoch": 4, "picks-version": 9, "picks": {"G1": "P", "G2": "Q"}})";

using Answers = OrderedMap<QString, ProbeAnswer<int>>;

// Counts and records its calls; answers with `answer` (by default the call's
// number as the value, which counts as usable above 0), after `gate` opens
// when one is set, or fails while `failing` names the key.
class FakeProbe : public RoutedProbe<QString, int>
{
public:
    // The route is kept as it was when the probe started, so a test can tell a call made before a
    // route change from one made after it.
    struct Call
    {
        QString key;
        RouteState route;
    };

    [[nodiscard]] int callsOf(const QString &key) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.key == key; }));
    }

    QList<Call> calls;
    std::function<Answers(const QString &key, const RouteState &route, int number)> answer;
    providertest::Gate *gate = nullptr;
    QString failing;

protected:
    // Key and route are taken by value because the coroutine can be suspended at the gate long
    // after the caller's arguments are gone.
    QCoro::Task<Answers> probe(QString key, RouteState route) override
    {
        calls.append({key, route});
        // Numbered before the gate, so numbers follow the order in which probes start, whatever
        // order they finish in. Tests use the value to tell which call an entry came from.
        const int number = int(calls.size());
        if (gate)
            co_await *gate;
        if (key == failing)
            throw CoreMethodException(QString::fromLatin1("transport_error"),
                                      QString::fromLatin1("Core transport failed"));
        // Gets the route the probe started with, even if the tracker has moved on while the gate
        // was closed.
        if (answer)
            co_return answer(key, route, number);
        Answers answers;
        // No chain is given, so the freshness of a default answer depends on the picks version as
        // well as the epochs.
        answers.insert(key, ProbeAnswer<int>{.value = number});
        co_return answers;
    }
    // A missing value and 0 are both unusable, which lets a test provide an answer that must not
    // be stored as a result.
    [[nodiscard]] bool isSuccess(const std::optional<int> &value) const override { return value && *value > 0; }
};

const cells::NotifierProvider<FakeProbe> fakeProbeProvider{"fakeProbeProvider", cells::Lifetime::keepAlive};

using Entry = ProbeEntry<int>;

class RoutedProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Serves the first `watchRoute` call. Later ones come back empty, so the route stays as it
        // is until a test changes it through the tracker.
        core->answer(snapshotAnswer);
        cells().notifier(initProvider).setValue(true);
        cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    }

    cells::ProviderContainer &cells() { return *_cells; }
    FakeProbe &probe() { return cells().notifier(fakeProbeProvider); }
    RouteTracker &tracker() { return cells().notifier(routeTrackerProvider); }
    [[nodiscard]] Entry entry(const QString &key) { return cells().read(fakeProbeProvider).entryOf(key); }
    void setVisible(bool visible) { cells().notifier(appVisibleProvider).setValue(visible); }
    // A route change as the core reports it.
    void routeChanged(qint64 coreEpoch, qint64 picksVersion, OrderedMap<QString, QString> picks)
    {
        // Goes straight to the tracker: no `watchRoute` call is counted, and the entries can be
        // checked as soon as this returns, before new probes have run.
        tracker().applySnapshot(
            RouteSnapshot{.coreEpoch = coreEpoch, .picksVersion = picksVersion, .picks = std::move(picks)});
    }
    void settle() { probecellstest::settleCells(); }
    [[nodiscard]] int coreCalls(const QString &prefix) const
    {
        return int(std::count_if(core->sent.begin(), core->sent.end(),
                                 [&](const QString &line) { return line.startsWith(prefix); }));
    }

    // Before the cells: a held probe resumes into a disposed cell.
    providertest::Gate gate;
    cells::ManualClock clock;
    std::shared_ptr<coretest::GatedCoreHandler> core = std::make_shared<coretest::GatedCoreHandler>();
    CoreController controller{core, core};
    LogCapture log;

private:
    std::unique_ptr<cells::ProviderContainer> _cells = std::make_unique<cells::ProviderContainer>(
        QList<cells::Override>{coreHandlerProvider.overrideWithValue(&controller)}, &clock);
};

TEST_F(RoutedProbeTest, WatchersAreCountedAndTheLastOneDropsTheQueuedRequestAndItsPlaceholder)
{
    probe().watch("a");
    // Watching the same key twice counts two watchers but starts one probe.
    probe().watch("a");
    settle();
    EXPECT_EQ(probe().calls.size(), 1);
    EXPECT_EQ(coreCalls("watchRoute true"), 1) << "one attach for the cell";
    const Entry first = entry("a");
    EXPECT_EQ(first.phase, ProbePhase::fresh);
    EXPECT_EQ(first.value, 1);
    // Epoch 4 and version 9 come from the snapshot, and host epoch 1 from it being the first one.
    EXPECT_EQ(first.stamp, (RouteStamp{.coreEpoch = 4, .picksVersion = 9, .hostEpoch = 1}));

    // Hidden, a route change leaves the key queued behind a placeholder.
    setVisible(false);
    settle();
    // The entry's stamp says host epoch 1 and the route now says 2, so the entry is stale. While
    // hidden it cannot be probed, and unlike a refresh, the change also removes the old value.
    tracker().bumpHostEpoch();
    settle();
    EXPECT_EQ(entry("a"), (Entry{.phase = ProbePhase::probing}));
    probe().unwatch("a");
    settle();
    EXPECT_EQ(entry("a").phase, ProbePhase::probing) << "still watched once";
    // Counted here rather than assumed to be zero, so that only a release caused by the last
    // unwatch is measured.
    const int releases = coreCalls("watchRoute false");
    probe().unwatch("a");
    settle();
    EXPECT_EQ(entry("a").phase, ProbePhase::empty);
    EXPECT_EQ(coreCalls("watchRoute false"), releases + 1) << "the last watched key detaches the tracker";

    // Had the request stayed queued, becoming visible would start a second probe.
    setVisible(true);
    settle();
    EXPECT_EQ(probe().calls.size(), 1) << "the dropped request stays dropped";
}

TEST_F(RoutedProbeTest, AFreshEntryIsNotProbedAgainWhenWatchedAgain)
{
    probe().watch("a");
    settle();
    // Dropping the last watcher releases the route but keeps what the tracker learnt. Epochs and
    // picks version still match the stamp, so watching again finds the entry fresh.
    probe().unwatch("a");
    settle();
    ASSERT_EQ(entry("a").phase, ProbePhase::fresh);
    probe().watch("a");
    settle();
    EXPECT_EQ(probe().calls.size(), 1);
}

TEST_F(RoutedProbeTest, ARefreshProbesAnUnwatchedKeyAndKeepsItsValueVisible)
{
    // Another key keeps the route followed.
    probe().watch("b");
    // "b" is probed first and gets value 1, "a" gets 2. The refresh is therefore call 3, which is
    // the value expected at the end.
    probe().watch("a");
    settle();
    probe().unwatch("a");
    settle();
    ASSERT_EQ(probe().calls.size(), 2);

    // Set after the first two probes, so that it holds just the refresh and the probing phase can
    // be observed.
    probe().gate = &gate;
    probe().refresh({"a"});
    settle();
    ASSERT_EQ(probe().callsOf("a"), 2);
    EXPECT_EQ(entry("a"), (Entry{.phase = ProbePhase::probing, .value = 2})) << "the old value stays visible";
    // The first refresh is still held at the gate, so this one must join it instead of adding a
    // call.
    probe().refresh({"a"});
    settle();
    EXPECT_EQ(probe().callsOf("a"), 2) << "a running probe is not started again";

    gate.open();
    settle();
    EXPECT_EQ(entry("a").phase, ProbePhase::fresh);
    EXPECT_EQ(entry("a").value, 3);
}

TEST_F(RoutedProbeTest, WhileHiddenAWatchedKeyWaitsAndIsProbedOnceVisibleWithALiveRoute)
{
    setVisible(false);
    // While hidden, the key waits and the route is not even subscribed to.
    probe().watch("a");
    settle();
    EXPECT_TRUE(probe().calls.isEmpty());
    EXPECT_EQ(coreCalls("watchRoute true"), 0);

    setVisible(true);
    settle();
    ASSERT_EQ(probe().calls.size(), 1);
    // The probe started after the subscription was answered, not merely once the app was visible:
    // its copy of the route is already live.
    EXPECT_TRUE(probe().calls.first().route.live);
    EXPECT_EQ(entry("a").phase, ProbePhase::fresh);
}

TEST_F(RoutedProbeTest, ACoreEpochChangeDuringAProbeRestartsItAndDropsTheOldAnswer)
{
    // Both the first probe and its replacement wait at this gate, so they finish only after the
    // route has changed.
    probe().gate = &gate;
    probe().watch("a");
    settle();
    ASSERT_EQ(probe().calls.size(), 1);

    // Picks and version are repeated unchanged, which leaves the core epoch, 4 to 5, as the only
    // reason to restart.
    routeChanged(5, 9, {{"G1", "P"}, {"G2", "Q"}});
    settle();
    ASSERT_EQ(probe().calls.size(), 2);
    EXPECT_EQ(probe().calls.last().route.coreEpoch, 5);

    // Releases both calls. Call 1 ran under epoch 4 and is dropped; call 2 ran under epoch 5, so
    // value 2 is kept.
    gate.open();
    settle();
    EXPECT_EQ(entry("a").phase, ProbePhase::fresh);
    EXPECT_EQ(entry("a").value, 2) << "the first answer was ignored";
    EXPECT_EQ(entry("a").stamp->coreEpoch, 5);
}

TEST_F(RoutedProbeTest, APicksOnlyChangeInvalidatesTheEntriesWhoseChainItTouches)
{
    // Each key leaves through the group its name gives, or through none.
    const QStringList keys{"viaG1", "viaG2", "viaNothing"};
    probe().answer = [](const QString &key, const RouteState &route, int number) {
        // Cuts off "via": "viaG1" gives G1, which picks P, so the chain is P, G1. "viaNothing"
        // gives a name the picks do not have, and its chain stays empty.
        const QString group = key.mid(3);
        QList<QString> chains;
        if (const QString *member = route.picks.find(group))
            chains = {*member, group};
        Answers answers;
        answers.insert(key, ProbeAnswer<int>{.value = number, .chains = chains});
        return answers;
    };
    for (const QString &key : keys)
        probe().watch(key);
    settle();
    ASSERT_EQ(probe().calls.size(), 3);

    struct Step
    {
        const char *name;
        qint64 picksVersion;
        OrderedMap<QString, QString> picks;
        QStringList invalidated;
    };
    // The first step moves the version from 9 to 10 with the same picks. Chains P, G1 and Q, G2
    // still hold, so just the entry without a chain goes stale. In the second step G1 picks P2,
    // which breaks the chain P, G1 as well.
    const Step steps[] = {
        {"the version moves, no pick changes", 10, {{"G1", "P"}, {"G2", "Q"}}, {"viaNothing"}},
        {"G1 picks another member", 11, {{"G1", "P2"}, {"G2", "Q"}}, {"viaG1", "viaNothing"}},
    };
    for (const Step &step : steps) {
        routeChanged(4, step.picksVersion, step.picks);
        // Checked before settling, while the invalidated entries still wait for their new answer.
        // After `settle()` they have been probed under the new route and are fresh again, ready
        // for the next step.
        for (const QString &key : keys)
            EXPECT_EQ(entry(key).phase, step.invalidated.contains(key) ? ProbePhase::probing : ProbePhase::fresh)
                << step.name << ": " << key.toStdString();
        settle();
        for (const QString &key : keys)
            EXPECT_EQ(entry(key).phase, ProbePhase::fresh) << step.name << ": " << key.toStdString();
    }
    // Its chain held through both steps, so the first probe was enough.
    EXPECT_EQ(probe().callsOf("viaG2"), 1);
}

TEST_F(RoutedProbeTest, ASecondStaleAnswerUnderTheSameRouteFailsInsteadOfLooping)
{
    // The core answers from a route the tracker has not heard of.
    probe().answer = [](const QString &key, const RouteState &route, int number) {
        Answers answers;
        // The answer claims core epoch 5 while the tracker stays at 4, so it is stale on arrival,
        // however often the probe is repeated.
        answers.insert(key, ProbeAnswer<int>{.value = number, .coreEpoch = route.coreEpoch + 1});
        return answers;
    };
    probe().watch("a");
    settle();
    // The first stale answer earns one retry. The second, with the route unchanged, ends in a
    // failed entry: the value is withheld, but the stamp keeps the epoch the answer reported.
    EXPECT_EQ(probe().calls.size(), 2);
    const Entry failed = entry("a");
    EXPECT_EQ(failed.phase, ProbePhase::failed);
    EXPECT_EQ(failed.value, std::nullopt);
    EXPECT_EQ(failed.stamp->coreEpoch, 5);
    // The tracker lags behind both answers: it asks the core again each time.
    EXPECT_EQ(coreCalls("watchRoute true"), 3);
}

TEST_F(RoutedProbeTest, AfterAResumeOnlyFailedWatchedEntriesAreProbedAgain)
{
    probe().failing = "bad";
    probe().watch("good");
    probe().watch("bad");
    settle();
    EXPECT_EQ(entry("good").phase, ProbePhase::fresh);
    EXPECT_EQ(entry("bad").phase, ProbePhase::failed);
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const QString &line) {
        return line.startsWith("[APP] probe failed: ");
    })) << log.lines().join('\n').toStdString();

    // Lets the next probe of "bad" succeed. Nothing starts it until the resume below.
    probe().failing.clear();
    // A resume leaves epochs and picks alone, so "good" still matches its stamp and is not probed
    // again, while the failed entry gets a new attempt.
    tracker().markResumed();
    settle();
    EXPECT_EQ(probe().callsOf("good"), 1);
    EXPECT_EQ(probe().callsOf("bad"), 2);
    EXPECT_EQ(entry("bad").phase, ProbePhase::fresh);
}

TEST_F(RoutedProbeTest, OneProbeFillsTheFurtherKeysItAnswersFor)
{
    probe().answer = [](const QString &key, const RouteState &, int number) {
        Answers answers;
        // Each answer has its own chain: G1 leaves through P, while P is its own exit. The entry
        // for P must be stamped with its own chain, not with that of the key that was probed.
        answers.insert(key, ProbeAnswer<int>{.value = number, .chains = {"P", "G1"}});
        answers.insert("P", ProbeAnswer<int>{.value = number, .chains = {"P"}});
        // The value 0 does not pass `isSuccess`, so for a key nobody asked about no entry is made.
        answers.insert("unusable", ProbeAnswer<int>{.value = 0});
        return answers;
    };
    probe().watch("G1");
    settle();
    // Already filled by the probe of G1 and still fresh, so watching it starts no second call.
    probe().watch("P");
    settle();
    EXPECT_EQ(probe().calls.size(), 1);
    EXPECT_EQ(entry("P").phase, ProbePhase::fresh);
    EXPECT_EQ(entry("P").stamp->chains, QList<QString>{"P"});
    EXPECT_EQ(entry("unusable").phase, ProbePhase::empty);
}

} // namespace routedprobetest
