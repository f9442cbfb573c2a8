/*
 * Runs StartupSequence with recorded steps and a hand-stepped timer source, so the order of attach
 * and automatic update is checked without waiting out a real interval. A test spawns
 * afterFirstFrame and pumps the Qt event loop with settle until the recorder or the sequence
 * reaches a state. The attach and update steps suspend on a Completion that the test completes, so
 * the test decides how long they last.
 */
#include "app/startup_sequence.h"

#include "app/bootstrap/startup_trace.h"
#include "app/common/tasks/timer_source.h"
#include "app/core/completion.h"

#include "platform/cells/cells.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>


namespace startupsequencetest {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds; false after 10 s.
bool settle(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        // Returns as soon as nothing is pending, so `done` is polled again and the time limit
        // still works when no event ever comes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Steps that record their calls; attach and the update run until the test
// lets them finish.
struct Recorder
{
    QStringList calls;
    bool mounted = true;
    // Empty until the step has been entered, so a test waits for has_value() before it calls
    // complete().
    std::optional<Completion<>> attachRun;
    std::optional<Completion<>> updateRun;

    StartupSequenceSteps steps()
    {
        StartupSequenceSteps steps;
        // The steps hold a pointer to this recorder, which must outlive the sequence that uses
        // them.
        steps.rootMounted = [this] { return mounted; };
        steps.attach = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("attach"));
            attachRun = Completion<>();
            co_await attachRun->wait();
            calls.append(QStringLiteral("attached"));
        };
        steps.autoUpdate = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("update"));
            // A new Completion for each run makes the second update wait again instead of finding
            // the first one already complete.
            updateRun = Completion<>();
            co_await updateRun->wait();
        };
        steps.exitProcess = [this](int code) { calls.append(QStringLiteral("exitProcess %1").arg(code)); };
        return steps;
    }
};

class StartupSequenceTest : public ::testing::Test
{
protected:
    Recorder recorder;
    SteppedTimerSource timers;
};

TEST_F(StartupSequenceTest, aRootThatIsNotMountedEndsTheProcessBeforeAttaching)
{
    recorder.mounted = false;
    StartupSequence sequence(recorder.steps(), timers);
    cells::spawn(sequence.afterFirstFrame(), QStringLiteral("test"));
    // The recorded exitProcess returns, so the sequence itself has to stop here; a single recorded
    // call shows that attach was not reached.
    ASSERT_TRUE(settle([&] { return !recorder.calls.isEmpty(); }));
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("exitProcess 0")});
    EXPECT_FALSE(sequence.autoUpdateArmed());
}

TEST_F(StartupSequenceTest, theUpdateTimerIsArmedAfterAttachAndReArmedOnlyAfterEachRun)
{
    StartupSequence sequence(recorder.steps(), timers);
    // Only entries added after this point are compared, whatever the trace already holds.
    const qsizetype traced = startupTrace().size();
    cells::spawn(sequence.afterFirstFrame(), QStringLiteral("test"));
    ASSERT_TRUE(settle([&] { return recorder.attachRun.has_value(); }));
    timers.advance(StartupSequence::autoUpdateInterval * 2);
    EXPECT_FALSE(sequence.autoUpdateArmed());

    recorder.attachRun->complete();
    ASSERT_TRUE(settle([&] { return sequence.autoUpdateArmed(); }));
    EXPECT_EQ(startupTrace().mid(traced),
              (QStringList{QStringLiteral("rootMounted"), QStringLiteral("Bootstrap.attach"),
                           QStringLiteral("autoUpdateTimer")}));

    // One millisecond short of the interval must not fire; the next one must.
    timers.advance(StartupSequence::autoUpdateInterval - 1ms);
    EXPECT_FALSE(recorder.calls.contains(QStringLiteral("update")));
    timers.advance(1ms);
    ASSERT_TRUE(settle([&] { return recorder.updateRun.has_value(); }));
    // A run that takes long moves the next one: nothing fires meanwhile.
    timers.advance(StartupSequence::autoUpdateInterval * 3);
    EXPECT_EQ(recorder.calls.count(QStringLiteral("update")), 1);
    EXPECT_FALSE(sequence.autoUpdateArmed());

    recorder.updateRun->complete();
    ASSERT_TRUE(settle([&] { return sequence.autoUpdateArmed(); }));
    timers.advance(StartupSequence::autoUpdateInterval);
    // Counts calls because updateRun still has its value from the first run.
    ASSERT_TRUE(settle([&] { return recorder.calls.count(QStringLiteral("update")) == 2; }));
    recorder.updateRun->complete();
    ASSERT_TRUE(settle([&] { return sequence.autoUpdateArmed(); }));
}

} // namespace startupsequencetest
