/*
 * Checks how the route tracker follows the core: when it subscribes, how it retries, and when its
 * state counts as synced, live or proxied. A recording core handler lists the commands sent and
 * gives the prepared answers, while a manual clock drives the retry delays. A test changes a cell
 * or calls the tracker, lets the work settle, then reads the state or counts the `watchRoute`
 * calls. One table test covers, without a tracker, how a `RouteState` judges the stamp of an
 * earlier result.
 */
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/route_tracker.h"
#include "app/providers/settings_cells.h"
#include "tests/core/gated_core_handler.h"
#include "tests/providers/providers_test_support.h"

#include "platform/cells/microtask.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {


// Becomes core epoch 4, picks version 9 and one choice, G1 to P. An answer set on the core serves
// one call; calls without one come back empty and are retried.
constexpr char snapshotAnswer[] = R"({"core-epoch": 4, "picks-version": 9, "picks": {"G1": "P"}})";

class RouteTrackerTest : public ::testing::Test
{
protected:
    // The tracker asks nothing until the core is connected, so both cells are set before any test
    // attaches.
    void SetUp() override
    {
        cells().notifier(initProvider).setValue(true);
        cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    }

    cells::ProviderContainer &cells() { return *_cells; }
    RouteTracker &tracker() { return cells().notifier(routeTrackerProvider); }
    RouteState state() { return cells().read(routeTrackerProvider); }
    void setStatus(CoreStatus status) { cells().notifier(coreStatusProvider).setValue(status); }
    // Lets spawned work and microtasks finish.
    void settle()
    {
        // Microtasks can post work and posted work can queue microtasks, so one pass of each is
        // not enough. The loop ends when a pass leaves no microtask behind.
        do {
            cells::drainMicrotasks();
            EXPECT_TRUE(settlePosted());
        } while (cells::pendingMicrotasks() > 0);
    }
    // Matches the start of the recorded line, so whatever follows the prefix does not affect the
    // count.
    [[nodiscard]] int calls(const QString &prefix) const
    {
        return int(std::count_if(core->sent.begin(), core->sent.end(),
                                 [&](const QString &line) { return line.startsWith(prefix); }));
    }
    [[nodiscard]] int subscribes() const { return calls(QStringLiteral("watchRoute true")); }
    [[nodiscard]] int releases() const { return calls(QStringLiteral("watchRoute false")); }

    cells::ManualClock clock;
    std::shared_ptr<coretest::GatedCoreHandler> core = std::make_shared<coretest::GatedCoreHandler>();
    // Declared after `core`, which its initialiser uses; the one handler fills both arguments.
    CoreController controller{core, core};
    LogCapture log;

private:
    // Last: the cells go before the core they call.
    std::unique_ptr<cells::ProviderContainer> _cells = std::make_unique<cells::ProviderContainer>(
        QList<cells::Override>{coreHandlerProvider.overrideWithValue(&controller)}, &clock);
};

// G2 picks G1 and G1 picks P, so traffic entering at G2 leaves through P. The test writes that
// chain with the exit first: P, G1, G2.
RouteState syncedState()
{
    return RouteState{.coreEpoch = 4,
                      .picksVersion = 9,
                      .picks = {{"G2", "G1"}, {"G1", "P"}},
                      .hostEpoch = 2,
                      .proxied = true,
                      .synced = true,
                      .live = true};
}

// Agrees with `syncedState()` in epochs and proxied flag, so a case can only go stale through its
// chain, its picks version or a change made to the state.
RouteStamp stampOf(QList<QString> chains, qint64 picksVersion = 9)
{
    return RouteStamp{.coreEpoch = 4, .picksVersion = picksVersion, .hostEpoch = 2, .proxied = true,
                      .chains = std::move(chains)};
}

} // namespace

TEST(RouteStateTest, FreshnessFollowsTheEpochsAndTheChoicesAlongTheChain)
{
    struct Case
    {
        const char *name;
        RouteState state;
        RouteStamp stamp;
        bool fresh;
    };
    const RouteState synced = syncedState();
    const auto with = [&](auto change) { return synced.copyWith(change); };
    // With a chain, each group in it must still pick the member before it: G1 picks P and G2 picks
    // G1. Groups absent from the picks do not count against the stamp, and the picks version is
    // ignored. Without a chain the version decides, so 10 against 9 is stale. The last case has a
    // chain of one member and no choice to check, so only the missing sync makes it stale.
    const Case cases[] = {
        {"the chain's choices hold", synced, stampOf({"P", "G1", "G2"}), true},
        {"groups the picks do not know", with([](RouteState &s) { s.picks = {}; }), stampOf({"P", "G1", "G2"}), true},
        {"the picks version is ignored along a chain", synced, stampOf({"P", "G1", "G2"}, 10), true},
        {"G1 picks another member", with([](RouteState &s) { s.picks.insert("G1", "Q"); }),
         stampOf({"P", "G1", "G2"}), false},
        {"no chain, same picks version", synced, stampOf({}), true},
        {"no chain, another picks version", synced, stampOf({}, 10), false},
        {"another host epoch", with([](RouteState &s) { s.hostEpoch = 3; }), stampOf({}), false},
        {"another core epoch", with([](RouteState &s) { s.coreEpoch = 5; }), stampOf({}), false},
        {"no longer proxied", with([](RouteState &s) { s.proxied = false; }), stampOf({}), false},
        {"not synced", with([](RouteState &s) { s.synced = false; }), stampOf({"P"}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.state.isFresh(c.stamp), c.fresh) << c.name;
}

TEST_F(RouteTrackerTest, WatchersShareOneSubscriptionAndTheLastReleasesIt)
{
    core->answer(snapshotAnswer);
    tracker().attach();
    tracker().attach();
    settle();
    EXPECT_EQ(subscribes(), 1);
    // The host epoch is 1 because the first snapshot after being out of sync moves it up from 0.
    EXPECT_EQ(state(), (RouteState{.coreEpoch = 4, .picksVersion = 9, .picks = {{"G1", "P"}}, .hostEpoch = 1,
                                   .synced = true, .live = true}));

    tracker().detach();
    settle();
    EXPECT_EQ(releases(), 0);
    tracker().detach();
    // One detach more than there were attaches. It must not send a second release.
    tracker().detach();
    settle();
    EXPECT_EQ(releases(), 1);
    EXPECT_FALSE(state().live);
    EXPECT_TRUE(state().synced) << "a release keeps what was learnt";
}

TEST_F(RouteTrackerTest, NothingIsAskedBeforeTheCoreIsConnected)
{
    // The attach made while connecting is remembered, and the call goes out once the status turns
    // to connected.
    setStatus(CoreStatus::connecting);
    tracker().attach();
    settle();
    EXPECT_EQ(subscribes(), 0);

    core->answer(snapshotAnswer);
    setStatus(CoreStatus::connected);
    settle();
    EXPECT_EQ(subscribes(), 1);
    EXPECT_TRUE(state().synced);
}

TEST_F(RouteTrackerTest, EmptyAnswersBackOffAndASuccessStartsOver)
{
    tracker().attach();
    settle();
    ASSERT_EQ(subscribes(), 1);
    // The wait before each further call; the fourth empty answer is followed
    // by a success.
    const std::chrono::milliseconds waits[] = {1s, 2s, 5s, 10s, 30s, 30s};
    // The attach has already made call one, and the six waits bring calls two to seven, all
    // answered empty. Each wait is tested on both sides: 1 ms short of it nothing is sent, and the
    // last millisecond sends exactly one call. The final 30 s repeats.
    for (const auto wait : waits) {
        const int before = subscribes();
        clock.advance(wait - 1ms);
        settle();
        EXPECT_EQ(subscribes(), before) << "too early at " << wait.count() << " ms";
        clock.advance(1ms);
        settle();
        EXPECT_EQ(subscribes(), before + 1) << "no call after " << wait.count() << " ms";
    }

    core->answer(snapshotAnswer);
    clock.advance(30s);
    settle();
    ASSERT_TRUE(state().synced);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // A resubscribe that comes back empty waits the first delay again.
    cells().notifier(initProvider).setValue(false);
    // Switching the init flag off and on makes the tracker subscribe anew. The prepared answer is
    // used up by then, so this call comes back empty.
    cells().notifier(initProvider).setValue(true);
    settle();
    // Taken after the resubscribe, so the increase of one below is the retry alone. It comes after
    // 1 s and not 30 s, since the success reset the delay.
    const int before = subscribes();
    clock.advance(1s);
    settle();
    EXPECT_EQ(subscribes(), before + 1);
}

TEST_F(RouteTrackerTest, AFailingCallIsLoggedAndRetried)
{
    core->fail(coretest::transportFailure());
    tracker().attach();
    settle();
    ASSERT_EQ(subscribes(), 1);
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("[APP] watchRoute failed: "));
    })) << log.lines().join('\n').toStdString();
    // A failed call waits the same first delay as an empty answer.
    clock.advance(1s);
    settle();
    EXPECT_EQ(subscribes(), 2);
}

TEST_F(RouteTrackerTest, ALateAnswerAfterTheLinkIsLostIsDropped)
{
    providertest::Gate gate;
    // Holds the answer back, so that the status changes while the call is still running. When the
    // gate opens, a valid snapshot arrives for a link that is gone, and it must neither sync the
    // state nor start a retry.
    core->gate = &gate;
    core->answer(snapshotAnswer);
    tracker().attach();
    settle();
    setStatus(CoreStatus::disconnected);
    gate.open();
    settle();
    EXPECT_EQ(subscribes(), 1);
    EXPECT_FALSE(state().synced);
    EXPECT_FALSE(state().live);
    EXPECT_EQ(clock.pendingTimers(), 0) << "no retry for an overtaken call";
}

TEST_F(RouteTrackerTest, OnlyTheFirstSnapshotAfterALossMovesTheHostEpoch)
{
    const RouteSnapshot snapshot{.coreEpoch = 1, .picksVersion = 1};
    // Snapshots are applied directly, with nobody attached, so no core call is involved. The first
    // takes the host epoch from 0 to 1; the second finds the state synced and just updates the
    // picks version.
    tracker().applySnapshot(snapshot);
    tracker().applySnapshot(snapshot.copyWith([](RouteSnapshot &s) { s.picksVersion = 2; }));
    EXPECT_EQ(state().hostEpoch, 1);
    EXPECT_EQ(state().picksVersion, 2);

    setStatus(CoreStatus::disconnected);
    EXPECT_FALSE(state().synced);
    // The same core epoch as before, yet the host epoch moves to 2: what counts is that the sync
    // was lost in between.
    tracker().applySnapshot(snapshot);
    EXPECT_EQ(state().hostEpoch, 2);

    tracker().bumpHostEpoch();
    // A resume has its own counter and leaves the host epoch at 3, so results stamped before it
    // can stay fresh.
    tracker().markResumed();
    EXPECT_EQ(state().hostEpoch, 3);
    EXPECT_EQ(state().resumes, 1);
}

TEST_F(RouteTrackerTest, TheProxiedFlagFollowsStartAndSuspensionAfterTheChangeSettles)
{
    EXPECT_FALSE(state().proxied);
    // A run time marks the proxy as started. The flag follows in a microtask, so it still reads
    // false straight after the change.
    cells().notifier(runTimeProvider).setValue(5);
    EXPECT_FALSE(state().proxied) << "synchronised in a microtask";
    settle();
    EXPECT_TRUE(state().proxied);

    cells().notifier(currentSSIDProvider).setValue(QStringLiteral("cafe"));
    // The current network is now on the exclusion list, which suspends the proxy. The flag drops
    // although the run time is still set.
    cells().notifier(excludeSSIDsProvider).setValue({"cafe"});
    settle();
    EXPECT_FALSE(state().proxied);
}
