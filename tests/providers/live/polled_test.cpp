// The polled cell over a read of the test's own, on the stepped timer
// source: it reads while watched, the core connected, its condition on and
// the program in front (or a watcher served in the background), on its
// interval, and drops answers that come back after a stop.

#include "app/providers/live/polled.h"
#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace polledtest {

using namespace std::chrono_literals;

SettableProvider<bool> conditionSource{"conditionSource", cells::Lifetime::keepAlive};
const cells::Provider<bool> conditionProvider{"conditionProvider",
                                              [](cells::Ref &ref) { return ref.watch(conditionSource); }};

// Answers its call's number, after `gate` opens when one is set.
class CountingRead : public Polled<int>
{
public:
    CountingRead()
        : Polled<int>(PolledOptions<int>{.interval = 1000ms, .read = [this] { return next(); },
                                         .condition = &conditionProvider})
    {
    }

    int calls = 0;
    providertest::Gate *gate = nullptr;
    bool failing = false;

private:
    QCoro::Task<std::optional<int>> next()
    {
        const int number = ++calls;
        if (gate)
            co_await *gate;
        if (failing)
            throw std::runtime_error("no answer");
        co_return number;
    }
};

const cells::NotifierProvider<CountingRead> countingProvider{"countingProvider", cells::Lifetime::keepAlive};

class PolledTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setConnected(true);
        setInFront(true);
        cells.notifier(conditionSource).setValue(true);
    }

    CountingRead &polled() { return cells.notifier(countingProvider); }
    [[nodiscard]] std::optional<int> shown() { return cells.read(countingProvider); }
    void setInFront(bool inFront) { cells.notifier(appVisibleProvider).setValue(inFront); }
    void setConnected(bool connected)
    {
        cells.notifier(coreStatusProvider).setValue(connected ? CoreStatus::connected : CoreStatus::disconnected);
    }
    // Lets the deferred syncs of the current turn run.
    static void settle() { cells::drainMicrotasks(); }

    SteppedTimerSource timers;
    ScopedTimerSource installed{timers};
    cells::ProviderContainer cells;
    LogCapture log;
};

TEST_F(PolledTest, ReadsAtOnceWhenWatchedThenOnceEachIntervalAndStopsWhenUnwatched)
{
    timers.advance(5000ms);
    EXPECT_EQ(polled().calls, 0) << "nobody watches";

    polled().watch();
    EXPECT_EQ(polled().calls, 1);
    EXPECT_EQ(shown(), 1);
    timers.advance(999ms);
    EXPECT_EQ(polled().calls, 1);
    timers.advance(1ms);
    EXPECT_EQ(polled().calls, 2);
    EXPECT_EQ(shown(), 2);

    // A second watcher neither reads at once nor keeps the first one's going
    // once both have gone.
    polled().watch();
    EXPECT_EQ(polled().calls, 2);
    polled().unwatch();
    settle();
    timers.advance(1000ms);
    EXPECT_EQ(polled().calls, 3);
    polled().unwatch();
    settle();
    EXPECT_FALSE(polled().isPolling());
    timers.advance(5000ms);
    EXPECT_EQ(polled().calls, 3);
    EXPECT_EQ(shown(), 3) << "the last reading stays";
    EXPECT_EQ(timers.pendingCount(), 0u);
}

// Each condition alone stops the reads; its return reads at once.
TEST_F(PolledTest, PausesWhileAConditionFailsAndReadsAtOnceWhenItHoldsAgain)
{
    struct Case
    {
        const char *name;
        std::function<void(bool)> set;
    };
    const QList<Case> cases = {
        {"in front", [this](bool on) { setInFront(on); }},
        {"core connected", [this](bool on) { setConnected(on); }},
        {"own condition", [this](bool on) { cells.notifier(conditionSource).setValue(on); }},
    };
    polled().watch();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = polled().calls;
        c.set(false);
        EXPECT_FALSE(polled().isPolling());
        timers.advance(3000ms);
        EXPECT_EQ(polled().calls, before);
        c.set(true);
        EXPECT_EQ(polled().calls, before + 1);
        timers.advance(1000ms);
        EXPECT_EQ(polled().calls, before + 2);
    }
}

TEST_F(PolledTest, ABackgroundWatcherKeepsReadingWhileTheProgramIsNotInFront)
{
    polled().watch(PollWatch::inFront);
    setInFront(false);
    EXPECT_FALSE(polled().isPolling());
    polled().watch(PollWatch::inBackground);
    EXPECT_EQ(polled().calls, 2);
    timers.advance(1000ms);
    EXPECT_EQ(polled().calls, 3);
    // Not connected stops a background watcher too.
    setConnected(false);
    timers.advance(3000ms);
    EXPECT_EQ(polled().calls, 3);
    setConnected(true);
    polled().unwatch(PollWatch::inBackground);
    settle();
    EXPECT_FALSE(polled().isPolling()) << "only the watcher in front is left, and the program is behind";
}

TEST_F(PolledTest, AnAnswerAfterAStopIsDroppedAndNeverTwoReadsRunAtOnce)
{
    providertest::Gate first;
    polled().gate = &first;
    polled().watch();
    EXPECT_EQ(polled().calls, 1);
    EXPECT_TRUE(polled().isReadOut());

    // Off and on while the read is out: no second read until it is back.
    setInFront(false);
    setInFront(true);
    EXPECT_EQ(polled().calls, 1);
    polled().gate = nullptr;
    first.open();
    EXPECT_EQ(polled().calls, 2) << "the new loop reads as the old read comes back";
    EXPECT_EQ(shown(), 2) << "the answer of the ended loop is not shown";

    providertest::Gate held;
    polled().gate = &held;
    timers.advance(1000ms);
    EXPECT_EQ(polled().calls, 3);
    polled().unwatch();
    settle();
    held.open();
    EXPECT_EQ(shown(), 2) << "unwatched while out: dropped";
    EXPECT_EQ(timers.pendingCount(), 0u);
}

// A read out of the rhythm shows its answer at once; the rhythm's read that
// began before it and ends after it shows nothing.
TEST_F(PolledTest, AReadNowIsShownAndAnOlderAnswerLandingLaterIsDropped)
{
    providertest::Gate loop;
    polled().gate = &loop;
    polled().watch();
    polled().gate = nullptr;
    EXPECT_EQ(awaitTask(polled().readNow()), 2);
    EXPECT_EQ(shown(), 2);
    loop.open();
    EXPECT_EQ(shown(), 2) << "the answer of read 1 is older";
    timers.advance(1000ms);
    EXPECT_EQ(shown(), 3) << "the rhythm goes on";
}

class WithoutCore : public Polled<int>
{
public:
    WithoutCore()
        : Polled<int>(PolledOptions<int>{.interval = 1000ms, .read = [this] { return next(); }, .needsCore = false})
    {
    }
    int calls = 0;

private:
    QCoro::Task<std::optional<int>> next() { co_return ++calls; }
};

const cells::NotifierProvider<WithoutCore> withoutCoreProvider{"withoutCoreProvider", cells::Lifetime::keepAlive};

TEST_F(PolledTest, AReadingOfItsOwnGoesOnWithoutTheCoreAndIsTakenAgainWhenTheCoreComesOrGoes)
{
    WithoutCore &own = cells.notifier(withoutCoreProvider);
    setConnected(false);
    own.watch();
    EXPECT_EQ(own.calls, 1);
    timers.advance(1000ms);
    EXPECT_EQ(own.calls, 2);
    timers.advance(400ms);
    setConnected(true);
    EXPECT_EQ(own.calls, 3) << "at once";
    timers.advance(999ms);
    EXPECT_EQ(own.calls, 3) << "the rhythm starts again from the new read";
    timers.advance(1ms);
    EXPECT_EQ(own.calls, 4);
    setConnected(false);
    EXPECT_EQ(own.calls, 5);
}

// Reads without the core, does not read again when it comes or goes, and
// forgets its reading once nobody watches.
class Forgetful : public Polled<int>
{
public:
    Forgetful()
        : Polled<int>(PolledOptions<int>{.interval = 1000ms,
                                         .read = [this] { return next(); },
                                         .needsCore = false,
                                         .readsOnCoreChange = false,
                                         .forgetsUnwatched = true})
    {
    }
    int calls = 0;
    int forgotten = 0;
    providertest::Gate *gate = nullptr;

protected:
    void forget() override { ++forgotten; }

private:
    QCoro::Task<std::optional<int>> next()
    {
        const int number = ++calls;
        if (gate)
            co_await *gate;
        co_return number;
    }
};

const cells::NotifierProvider<Forgetful> forgetfulProvider{"forgetfulProvider", cells::Lifetime::keepAlive};

TEST_F(PolledTest, AForgetfulCellDropsItsReadingOnceUnwatchedAndAnAnswerStillOut)
{
    Forgetful &cell = cells.notifier(forgetfulProvider);
    setConnected(false);
    cell.watch();
    EXPECT_EQ(cell.calls, 1);
    setConnected(true);
    EXPECT_EQ(cell.calls, 1) << "the core's coming reads nothing";
    timers.advance(1000ms);
    EXPECT_EQ(cell.calls, 2);
    EXPECT_EQ(cells.read(forgetfulProvider), 2);

    // Out of the rhythm, out when the last watcher goes: not shown.
    providertest::Gate held;
    cell.gate = &held;
    QCoro::Task<std::optional<int>> late = cell.readNow();
    cell.unwatch();
    settle();
    EXPECT_EQ(cells.read(forgetfulProvider), std::nullopt);
    EXPECT_EQ(cell.forgotten, 1);
    cell.gate = nullptr;
    held.open();
    EXPECT_EQ(awaitTask(std::move(late)), 3);
    EXPECT_EQ(cells.read(forgetfulProvider), std::nullopt);

    cell.watch();
    EXPECT_EQ(cells.read(forgetfulProvider), 4) << "the next watcher starts from a fresh reading";
    EXPECT_EQ(cell.forgotten, 1);
}

TEST_F(PolledTest, AFailedReadIsLoggedKeepsTheLastReadingAndTheRhythm)
{
    polled().watch();
    polled().failing = true;
    timers.advance(1000ms);
    EXPECT_EQ(polled().calls, 2);
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("countingProvider read failed: no answer")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    polled().failing = false;
    timers.advance(1000ms);
    EXPECT_EQ(shown(), 3);
}

// A watching part keeps the cell read while it lives; its runs again with
// each reading do not add reads.
TEST_F(PolledTest, AWatchingPartKeepsItPolledWhileItLives)
{
    QList<std::optional<int>> seen;
    auto part = std::make_unique<cells::Subscription>(
        cells.effect([&](cells::Ref &ref) { seen.append(watchPolled(ref, countingProvider)); }));
    settle();
    EXPECT_EQ(polled().calls, 1);
    for (int i = 0; i < 3; ++i) {
        timers.advance(1000ms);
        settle();
    }
    EXPECT_EQ(polled().calls, 4);
    EXPECT_EQ(seen.last(), 4);
    EXPECT_EQ(polled().watchers(), 1);
    part.reset();
    settle();
    EXPECT_EQ(polled().watchers(), 0);
    timers.advance(3000ms);
    EXPECT_EQ(polled().calls, 4);
}

} // namespace polledtest
