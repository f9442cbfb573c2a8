/*
 * Runs AppStartup with its steps replaced by recorders and checks the order of the steps, what a
 * failing step leads to and who takes a SIGTERM. The startup method builds the steps around a
 * Launch; each step notes its name in calls, and the flags of the fixture make one of them throw.
 * Failures land in the recording error screen, whose exit closure the tests then run. The signal
 * tests set terminateSignals before they call startup, because the steps copy the pointer there.
 */
#include "tests/bootstrap/startup_fakes.h"

#include "app/bootstrap/app_startup.h"
#include "app/common/system/terminate_signals.h"
#include "app/foundation/base/message_exception.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using startuptest::BootstrapTest;
using startuptest::Launch;

// Keeps the whole failure, so a test can run its exit closure later as the button would.
class RecordingErrorScreen final : public InitErrorPresenter
{
public:
    void show(InitFailure failure) override { shown.append(std::move(failure)); }
    QList<InitFailure> shown;
};

// The entry point's steps around a launch of the bootstrap.
class AppStartupTest : public BootstrapTest
{
protected:
    AppStartup &startup(Launch &l)
    {
        StartupSteps steps;
        steps.loadNativeLibrary = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("loadNativeLibrary"));
            if (duringNativeLibrary)
                duringNativeLibrary();
            if (failNativeLibrary)
                throw MessageException(QStringLiteral("libtenlow.so cannot be opened"));
            co_return;
        };
        steps.systemVersion = [] { return 11; };
        steps.systemExit = [this]() -> QCoro::Task<> {
            calls.append(QStringLiteral("systemExit"));
            co_return;
        };
        steps.installHttp = [this](cells::ProviderContainer &) { calls.append(QStringLiteral("installHttp")); };
        steps.showRoot = [this](cells::ProviderContainer &, std::function<void()> afterFirstFrame) {
            calls.append(QStringLiteral("showRoot"));
            // Kept and not called, so the test decides when the first frame is over and can look
            // at the state before that.
            firstFrame = std::move(afterFirstFrame);
        };
        steps.errorScreen = errorScreen;
        steps.clearAppData = []() -> QCoro::Task<> { co_return; };
        // Records the code and returns, so the test goes on after an exit. The launch is captured
        // by reference and has to outlive this AppStartup.
        steps.exitProcess = [&l](int code) { l.exits.append(code); };
        steps.terminateSignals = terminateSignals;
        // Destroys the AppStartup of the previous call, so a reference from an earlier round of a
        // loop must not be used after this.
        _startup = std::make_unique<AppStartup>(*l.bootstrap, std::move(steps));
        return *_startup;
    }

    // Whether another process could take the data folder now.
    bool lockIsFree()
    {
        SingleInstanceLock probe;
        return awaitTask(probe.acquire());
    }

    bool failNativeLibrary = false;
    std::function<void()> duringNativeLibrary;
    // Null unless a test raises signals. It then points at a local of that test, which sets it
    // back to null at its end.
    TerminateSignals *terminateSignals = nullptr;
    QStringList calls;
    std::function<void()> firstFrame;
    std::shared_ptr<RecordingErrorScreen> errorScreen = std::make_shared<RecordingErrorScreen>();

private:
    std::unique_ptr<AppStartup> _startup;
};

TEST_F(AppStartupTest, TheStepsRunInOrderAndAttachFollowsTheFirstFrame)
{
    // The tests that reach the root store an accepted disclaimer before the launch; the failing
    // starts do without it.
    storeSettings(Config().copyWith([](Config &c) { c.appSettingProps.acceptedDisclaimerVersion = 1; }));
    Launch &l = newLaunch();
    awaitTask(startup(l).run());

    EXPECT_EQ(calls, (QStringList{QStringLiteral("loadNativeLibrary"), QStringLiteral("installHttp"),
                                  QStringLiteral("showRoot")}));
    // The run has ended and nothing is attached yet: attach waits in the callback that showRoot
    // was given.
    EXPECT_FALSE(l.state.attached);
    ASSERT_TRUE(firstFrame);
    firstFrame();
    ASSERT_TRUE(spinUntil([&] { return l.state.attached; }));
    EXPECT_TRUE(errorScreen->shown.isEmpty());
    // The 11 comes from the systemVersion step, so the start has carried it into the container.
    EXPECT_EQ(l.state.container().read(versionProvider), 11);
}

TEST_F(AppStartupTest, AFailedStepShowsTheErrorScreenInsteadOfTheRoot)
{
    struct Case
    {
        bool nativeLibrary;
        bool locale;
        QString error;
        // The lock stays as far as the bootstrap got.
        bool lockHeld;
    };
    const Case cases[] = {
        {true, false, QStringLiteral("libtenlow.so cannot be opened"), false},
        {false, true, QStringLiteral("the catalogue cannot be read"), true},
    };
    for (const Case &c : cases) {
        failNativeLibrary = c.nativeLibrary;
        failLocale = c.locale;
        calls.clear();
        // The calls and the error screen belong to the fixture and outlast a case, so they are
        // emptied here. The exits belong to the new launch.
        errorScreen->shown.clear();
        Launch &l = newLaunch();
        AppStartup &s = startup(l);
        awaitTask(s.run());

        EXPECT_TRUE(s.failed());
        EXPECT_FALSE(calls.contains(QStringLiteral("showRoot")));
        ASSERT_EQ(errorScreen->shown.size(), 1);
        EXPECT_EQ(errorScreen->shown.front().error, c.error);
        EXPECT_FALSE(errorScreen->shown.front().stack.isEmpty());
        // The library fails before the lock is taken and the locale after it, so the probe gets
        // the lock in the first case and is refused in the second.
        EXPECT_EQ(lockIsFree(), !c.lockHeld);
        EXPECT_TRUE(l.window->calls.contains(QStringLiteral("showInitFailure")));
        EXPECT_TRUE(l.exits.isEmpty());

        // "Exit" runs the platform's exit hook and ends the process with 0.
        awaitTask(errorScreen->shown.front().exit());
        // Only the last call is compared, as the ones before it depend on how far the start got.
        // With loadNativeLibrary and systemExit in the list, mid(1) leaves systemExit.
        EXPECT_EQ(calls.mid(calls.size() - 1), QStringList{QStringLiteral("systemExit")});
        EXPECT_EQ(l.exits, QList<int>{0});
        // So does the system's request to terminate.
        l.window->terminate();
        // The recorded exit did not end the process, so the second request adds a second entry.
        ASSERT_TRUE(spinUntil([&] { return l.exits.size() == 2; }));
    }
}

// No root follows a failed start, so no window layer would ever take a
// SIGTERM: the error screen does, as the system's request to terminate,
// whether the signal came on the screen or while the failing steps ran.
TEST_F(AppStartupTest, ASigtermOnTheErrorScreenOrBeforeItRunsTheScreensExit)
{
    for (const bool beforeTheFailure : {false, true}) {
        SCOPED_TRACE(beforeTheFailure ? "before the failure" : "on the screen");
        TerminateSignals sigterm;
        terminateSignals = &sigterm;
        failNativeLibrary = true;
        calls.clear();
        errorScreen->shown.clear();
        LogCapture log;
        Launch &l = newLaunch();
        AppStartup &s = startup(l);
        // While the step runs nobody listens: one turn of the loop reads the
        // signal, which then waits.
        duringNativeLibrary = [&] {
            // In the round on the screen the step just fails; the signal is raised further down,
            // after the screen has shown.
            if (!beforeTheFailure)
                return;
            ::raise(SIGTERM);
            QCoreApplication::processEvents();
        };
        awaitTask(s.run());
        ASSERT_EQ(errorScreen->shown.size(), 1);
        // A failed start does not exit by itself, so in this round the exit has to come from the
        // signal raised here. In the other round the signal was already waiting, and the exit may
        // have been recorded by now.
        if (!beforeTheFailure) {
            EXPECT_TRUE(l.exits.isEmpty());
            ::raise(SIGTERM);
        }
        ASSERT_TRUE(spinUntil([&] { return !l.exits.isEmpty(); }));
        EXPECT_EQ(l.exits, QList<int>{0});
        EXPECT_EQ(calls.back(), QStringLiteral("systemExit"));
        EXPECT_TRUE(log.lines().join(u'\n').contains(QStringLiteral("SIGTERM received, exiting")));
        // The pointer and the lambda both refer to locals of this round, so they are cleared
        // before those go.
        terminateSignals = nullptr;
        duringNativeLibrary = nullptr;
    }
}

// A start that reaches the root leaves the signal to the root's window
// layer: start-up itself ends nothing.
TEST_F(AppStartupTest, ASigtermDuringAStartThatReachesTheRootWaitsForTheWindowLayer)
{
    storeSettings(Config().copyWith([](Config &c) { c.appSettingProps.acceptedDisclaimerVersion = 1; }));
    // Has to exist before the raise, since a SIGTERM that nobody handles ends the test process.
    TerminateSignals sigterm;
    terminateSignals = &sigterm;
    Launch &l = newLaunch();
    AppStartup &s = startup(l);
    ::raise(SIGTERM);
    awaitTask(s.run());
    ASSERT_TRUE(calls.contains(QStringLiteral("showRoot")));
    bool waiting = false;
    // Taking the signal may use it up, so a true answer is kept in waiting. The short circuit then
    // asks no more, even if the condition is evaluated again.
    ASSERT_TRUE(spinUntil([&] { return waiting = waiting || sigterm.takePending(); }));
    EXPECT_TRUE(l.exits.isEmpty());
    EXPECT_FALSE(calls.contains(QStringLiteral("systemExit")));
    terminateSignals = nullptr;
}

TEST_F(AppStartupTest, AFailureNobodyTakesAfterStartUpIsLoggedOnceAndShownNowhere)
{
    installFailureLog();
    // The same exception leaves two kinds of callback, one run by the clock of the cells and one
    // by Qt's own timer. Both have to end in the same log line.
    const std::function<void()> throwers[] = {
        [] { cells::Clock::system().singleShot(std::chrono::milliseconds(0), nullptr, [] {
                 throw MessageException(QStringLiteral("the timer broke"));
             }); },
        [] { QTimer::singleShot(0, [] { throw MessageException(QStringLiteral("the timer broke")); }); },
    };
    for (const auto &arm : throwers) {
        DialogsRecorder dialogs;
        LogCapture log;
        arm();
        ASSERT_TRUE(spinUntil([&] { return !log.lines().isEmpty(); }));
        // The wait above ends with the first line. Posted work is run out before counting, so that
        // a second line or a late dialog would show up.
        ASSERT_TRUE(settlePosted());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("[APP] exception: the timer broke stack: #0 ")))
            << log.lines().front().toStdString();
        EXPECT_TRUE(dialogs.notices().isEmpty());
        EXPECT_TRUE(dialogs.recorded().messages().isEmpty());
    }
}

} // namespace
