/*
 * Checks when delayed, throttled and retried jobs run, mostly on a stepped clock that stands still
 * until a test advances it, so limits are tested to the millisecond without waiting. Jobs append a
 * number to a shared list, which the test compares after moving the clock. Coroutine jobs sleep on
 * the same clock, so one advance can start a job and a later one end it. Failures are read from
 * the captured log or rethrown from a finished task. The last test uses the system timers and a
 * real event loop instead.
 */
#include "app/foundation/base/message_exception.h"
#include "app/common/tasks/timing.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// The result of a task that has already finished, its failure rethrown.
// (QCoro::waitFor never returns for a task that fails.)
template <class T>
T finished(QCoro::Task<T> &&task)
{
    // A precondition: with an unfinished task, capture() would suspend and leave both result and
    // error empty.
    EXPECT_TRUE(task.isReady());
    // An optional cannot hold void, so a bool takes its place for tasks without a value.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    // Runs to its end at once, since the task has finished.
    const auto capture = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    (void)capture();
    // Rethrown out here, in a plain function, because an exception leaving capture() would end up
    // in its dropped task and not reach the test.
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The clock is declared first because the debouncer and the throttler are given its address.
// Members are destroyed in reverse order, so both are gone before the clock is.
class TimingTest : public ::testing::Test
{
protected:
    SteppedTimerSource clock;
    Debouncer debounce{&clock};
    Throttler throttle{&clock};
    QList<int> runs;

    auto record(int value)
    {
        return [this, value] { runs.append(value); };
    }
};

TEST_F(TimingTest, DebounceRunsTheLastCallOneDelayAfterTheBurst)
{
    debounce.call(FunctionTag::savePreferences, record(1));
    clock.advance(100ms);
    debounce.call(FunctionTag::savePreferences, record(2));
    clock.advance(100ms);
    debounce.call(FunctionTag::savePreferences, record(3));
    // The calls come at 0, 100 and 200 ms, and each restarts the 600 ms default delay. The job is
    // due at 200 + 600 = 800 ms, so 799 ms must still show nothing.
    clock.advance(599ms);
    EXPECT_TRUE(runs.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(runs, QList<int>{3});
    // Goes far past the times at which the first two calls would have been due, to show that they
    // left no timer behind.
    clock.advance(5s);
    EXPECT_EQ(runs, QList<int>{3});
    EXPECT_FALSE(debounce.isPending(FunctionTag::savePreferences));
}

TEST_F(TimingTest, DebounceKeysAreIndependent)
{
    debounce.call({FunctionTag::changeProxy, QStringLiteral("A")}, record(1));
    debounce.call({FunctionTag::changeProxy, QStringLiteral("B")}, record(2));
    // A bare tag is a key of its own, apart from the same tag paired with a text, so three
    // changeProxy jobs run side by side.
    debounce.call(FunctionTag::changeProxy, record(3));
    debounce.call(FunctionTag::updateDelay, record(4), 5s);
    clock.advance(600ms);
    EXPECT_EQ(runs, (QList<int>{1, 2, 3}));
    clock.advance(5s);
    EXPECT_EQ(runs, (QList<int>{1, 2, 3, 4}));
}

TEST_F(TimingTest, DebounceCancelDropsTheJobAndANewCallStartsAfresh)
{
    debounce.call(FunctionTag::applyProfile, record(1));
    clock.advance(300ms);
    debounce.cancel(FunctionTag::applyProfile);
    // The cancelled job was due at 600 ms and the clock now stands at 1300 ms. The next call is
    // therefore due at 1900 ms, with nothing carried over from the 300 ms that had already passed.
    clock.advance(1s);
    EXPECT_TRUE(runs.isEmpty());
    debounce.call(FunctionTag::applyProfile, record(2));
    clock.advance(599ms);
    EXPECT_TRUE(runs.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(runs, QList<int>{2});
}

TEST_F(TimingTest, ThrottleWindows)
{
    struct Step
    {
        std::chrono::milliseconds at;
        int value;
        // What call() must return: true when the call fell into a running window and its job was
        // discarded.
        bool dropped;
    };
    struct Case
    {
        const char *name;
        // Chooses the end of the window at which the accepted job runs: true for the start, false
        // for the finish.
        bool fire;
        QList<Step> calls;
        QList<int> runsAfterCalls;
        QList<int> runsAtEnd;
    };
    // Period 3 s; `at` is the time of each call. Calls within a window are
    // dropped; the call at 3 s opens the next window.
    const Case cases[] = {
        {"fire at the start",
         true,
         {{0ms, 1, false}, {1s, 2, true}, {2999ms, 3, true}, {3s, 4, false}},
         {1, 4},
         {1, 4}},
        {"run at the end", false, {{0ms, 1, false}, {1s, 2, true}, {2s, 3, true}, {3s, 4, false}}, {1}, {1, 4}},
    };
    for (const auto &c : cases) {
        // Both cases use the same tag, so each gets its own clock and throttler; a window left
        // over from the first would drop calls of the second.
        SteppedTimerSource steps;
        Throttler throttler(&steps);
        runs.clear();
        for (const Step &step : c.calls) {
            // The table holds absolute times but the clock moves by differences: from 1 s to 2999
            // ms it advances 1999 ms.
            steps.advance(step.at - steps.now());
            EXPECT_EQ(throttler.call(FunctionTag::coreErrorNotifier, record(step.value), 3s, c.fire), step.dropped)
                << c.name << " at " << step.at.count();
        }
        // When jobs run at the end, the step to 3 s first runs job 1 and closes its window, and
        // then call 4 opens the next one. So 1 has run here, and 4 follows at 6 s.
        EXPECT_EQ(runs, c.runsAfterCalls) << c.name;
        steps.advance(3s);
        EXPECT_EQ(runs, c.runsAtEnd) << c.name;
        EXPECT_FALSE(throttler.isBusy(FunctionTag::coreErrorNotifier)) << c.name;
    }
}

TEST_F(TimingTest, FailingJobsAreLoggedAndTheMachineryGoesOn)
{
    LogCapture log;
    const auto failing = [] { throw MessageException(QStringLiteral("disk full")); };
    debounce.call({FunctionTag::changeProxy, QStringLiteral("Auto")}, failing);
    // Fires at once, at 0 ms, which puts its failure first in the log although the debounced call
    // was made before it.
    throttle.call(FunctionTag::logs, failing, 300ms, true);
    // Starts after the 600 ms delay and then sleeps 100 ms more, so its failure is logged at 700
    // ms, as the third line.
    debounce.call(FunctionTag::updateGroups, [&]() -> QCoro::Task<> {
        co_await sleepFor(100ms, clock);
        throw MessageException(QStringLiteral("core gone"));
    });
    clock.advance(600ms);
    EXPECT_EQ(log.lines().size(), 2) << "the async job is still waiting";
    clock.advance(100ms);
    EXPECT_EQ(log.lines(),
              (QStringList{
                  QStringLiteral("[APP] Scheduled task FunctionTag.logs failed: disk full"),
                  QStringLiteral("[APP] Scheduled task (FunctionTag.changeProxy, Auto) failed: disk full"),
                  QStringLiteral("[APP] Scheduled task FunctionTag.updateGroups failed: core gone"),
              }));

    // The same keys are used again to show that a failure blocks neither. The 300 ms throttle
    // window ended long before, so 2 runs at once and 1 follows after its delay.
    debounce.call({FunctionTag::changeProxy, QStringLiteral("Auto")}, record(1));
    EXPECT_FALSE(throttle.call(FunctionTag::logs, record(2), 300ms, true));
    clock.advance(600ms);
    EXPECT_EQ(runs, (QList<int>{2, 1}));
}

TEST_F(TimingTest, AsyncJobKeepsItsCapturesUntilItEnds)
{
    auto shared = std::make_shared<int>(7);
    // The lambda's captures live in the lambda object, not in the coroutine's frame. The debouncer
    // has to keep that object alive across the sleep, or `shared` would be gone when the job
    // resumes.
    debounce.call(FunctionTag::suspend, [this, shared]() -> QCoro::Task<> {
        co_await sleepFor(1s, clock);
        runs.append(*shared);
    });
    // Drops the test's own reference, which leaves the job's copy to keep the number alive.
    shared.reset();
    clock.advance(600ms);
    clock.advance(1s);
    EXPECT_EQ(runs, QList<int>{7});
}

TEST_F(TimingTest, RetryRunsAtMostThreeTimesTwoHundredMillisecondsApart)
{
    int attempts = 0;
    const auto task = [&]() -> QCoro::Task<int> { co_return ++attempts; };
    // The predicate says whether a result calls for another attempt. Always true gives attempts at
    // 0, 200 and 400 ms, after which the third result is handed back although the predicate would
    // still ask for more.
    auto always = retry<int>(
        task, [](const int &) { return true; }, clock);
    EXPECT_EQ(attempts, 1);
    clock.advance(199ms);
    EXPECT_EQ(attempts, 1);
    clock.advance(1ms);
    EXPECT_EQ(attempts, 2);
    clock.advance(200ms);
    EXPECT_EQ(attempts, 3);
    ASSERT_TRUE(always.isReady());
    EXPECT_EQ(finished(std::move(always)), 3);
    EXPECT_EQ(clock.pendingCount(), 0u);

    attempts = 0;
    // The first result, 1, is below 2 and is retried; the second, 2, is accepted, so there is no
    // third attempt.
    auto early = retry<int>(
        task, [](const int &result) { return result < 2; }, clock);
    clock.advance(1s);
    EXPECT_EQ(finished(std::move(early)), 2);

    int failures = 0;
    // An exception is not a result to be judged: it ends the retrying after one attempt and goes
    // to the caller.
    auto failing = retry<int>(
        [&]() -> QCoro::Task<int> {
            ++failures;
            throw MessageException(QStringLiteral("no groups"));
            // Never reached, but without a co_return the lambda would not be a coroutine.
            co_return 0;
        },
        [](const int &) { return true; }, clock);
    clock.advance(1s);
    EXPECT_THROW(finished(std::move(failing)), MessageException);
    EXPECT_EQ(failures, 1);
}

TEST_F(TimingTest, RunAfterFrameUsesTheFrameSchedulerWhenItTakesTheCallback)
{
    ScopedTimerSource scoped(clock);
    std::function<void()> frameEnd;
    bool framesOn = true;
    // Returning false tells runAfterFrame that the callback was not taken, and it then falls back
    // to a timer without delay.
    setFrameScheduler([&](std::function<void()> callback) {
        if (!framesOn)
            return false;
        frameEnd = std::move(callback);
        return true;
    });
    runAfterFrame(record(1));
    // Would run a timer that is due at once; the list stays empty because the frame scheduler
    // alone holds the callback.
    clock.advance(0ms);
    EXPECT_TRUE(runs.isEmpty());
    ASSERT_TRUE(frameEnd);
    frameEnd();
    EXPECT_EQ(runs, QList<int>{1});

    framesOn = false;
    runAfterFrame(record(2));
    EXPECT_EQ(runs, QList<int>{1}) << "never inline";
    clock.advance(0ms);
    EXPECT_EQ(runs, (QList<int>{1, 2}));
    // The scheduler refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    setFrameScheduler({});
}

TEST_F(TimingTest, HandleWatchPassesResultsAndFailures)
{
    EXPECT_EQ(finished(handleWatch([]() -> QCoro::Task<QString> { co_return QStringLiteral("ok"); })),
              QStringLiteral("ok"));
    EXPECT_THROW(finished(handleWatch([]() -> QCoro::Task<> {
                     throw MessageException(QStringLiteral("failed"));
                     co_return;
                 })),
                 MessageException);
}

// The real timers: a debounced job runs from the event loop, and its timer
// is released from inside its own callback.
TEST(SystemTimers, DebounceAndThrottleRunOnTheEventLoop)
{
    Debouncer debounce(&TimerSource::system());
    Throttler throttle(&TimerSource::system());
    QEventLoop loop;
    int runs = 0;
    const auto done = [&] {
        if (++runs == 2)
            loop.quit();
    };
    debounce.call(FunctionTag::autoLaunch, done, 1ms);
    throttle.call(FunctionTag::requests, done, 1ms);
    // If a job never ran, the loop would not quit by itself; exit code 1 turns that into a failure
    // after 30 s.
    QTimer::singleShot(30s, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(debounce.isPending(FunctionTag::autoLaunch));
}

} // namespace
