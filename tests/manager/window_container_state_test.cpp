// The window manager's listener on the recording window host, the real
// window handle and launch-at-login service over recording hosts, and a
// stepped clock for the geometry capture and the launch-at-login debounce.

#include "app/common/system/terminate_signals.h"
#include "app/manager/window_container_state.h"
#include "app/manager/window_manager.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/state/theme_state.h"
#include "packages/launch_at_startup/auto_launch.h"
#include "tests/manager/window_test_support.h"
#include "tests/support/log_capture.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace windowmanagertest {

const QString isEnabled = QStringLiteral("launchAtStartupIsEnabled");
const QString setEnabled = QStringLiteral("launchAtStartupSetEnabled");

// Differs from the 800 by 600 that SetUp() saves, so a stored capture can be told from the
// untouched setting by its width alone.
const QVariantMap bounds900x650{{"x", 10.0}, {"y", 20.0}, {"width", 900.0}, {"height", 650.0}};

class WindowContainerStateTest : public ::testing::Test, public windowtest::WindowFixture
{
protected:
    void SetUp() override
    {
        settings.windowProps.width = 800;
        settings.windowProps.height = 600;
        windowHost.answers["getBounds"] = bounds900x650;
        // The host reports the login item as off, so only a request to turn it on should lead to a
        // set call.
        launchHost.answers[isEnabled] = false;
        launchHost.answers[setEnabled] = true;
    }
    // The listener is disposed before the clock moves, so whatever is still pending runs out
    // without acting on it.
    void TearDown() override
    {
        if (state)
            state->dispose();
        // The shared debouncer keeps nothing for the next test.
        advance(1min);
    }

    // Clears the calls made while starting, so a test sees only what its own events cause.
    // Anything meant to be in force from the start, such as held answers or a theme, has to be set
    // before this call. Without a signal source only window events are heard.
    WindowContainerState &start(TerminateSignals *sigterm = nullptr)
    {
        state = WindowContainerState::create(cells(), &autoLaunch, timers);
        state->setUp(desktop, sigterm);
        settle();
        windowHost.calls.clear();
        return *state;
    }

    [[nodiscard]] WindowProps savedWindow() { return cells().read(windowSettingProvider); }
    // Changes one field of the current settings and stores the result as a new value, leaving the
    // other settings as they are.
    void setAutoLaunch(bool on)
    {
        auto &app = cells().notifier(appSettingProvider);
        app.setValue(app.value().copyWith([on](AppSettingProps &a) { a.autoLaunch = on; }));
    }
    void setMinimizeOnExit(bool on)
    {
        auto &app = cells().notifier(appSettingProvider);
        app.setValue(app.value().copyWith([on](AppSettingProps &a) { a.minimizeOnExit = on; }));
    }
    void setThemeMode(ThemeMode mode)
    {
        auto &theme = cells().notifier(themeSettingProvider);
        theme.setValue(theme.value().copyWith([mode](ThemeProps &t) { t.themeMode = mode; }));
    }

    // Declared before the service that talks to it, and the state comes last so that it is
    // destroyed before both.
    FakeHost launchHost{"launch_at_startup"};
    AutoLaunch autoLaunch{launchHost.app()};
    LogCapture log;
    std::shared_ptr<WindowContainerState> state;
};


TEST_F(WindowContainerStateTest, UnmaximiseThenMaximiseWithinTheQuietTimeStoresNothing)
{
    start();
    const WindowProps before = savedWindow();
    sendEvent("unmaximize");
    // The quiet time is 120 ms, so this stops one millisecond before the capture. The maximise
    // then cancels it, and the further second shows that it was dropped and not just put off.
    advance(119ms);
    sendEvent("maximize");
    advance(1s);
    EXPECT_TRUE(windowHost.callsOf("getBounds").isEmpty());
    EXPECT_EQ(savedWindow(), before);

    // Entering full screen voids a pending capture the same way.
    sendEvent("unmaximize");
    advance(60ms);
    sendEvent("enter-full-screen");
    advance(1s);
    EXPECT_TRUE(windowHost.callsOf("getBounds").isEmpty());
    EXPECT_EQ(savedWindow(), before);
}

TEST_F(WindowContainerStateTest, LeavingFullScreenStoresTheSizeAfterTheQuietTimeOfTheLastChange)
{
    start();
    sendEvent("leave-full-screen");
    advance(100ms);
    // A second change restarts the quiet time.
    sendEvent("unmaximize");
    // The first event alone would have fired at 120 ms. The second came at 100 ms and moved that
    // to 220 ms, so at 219 ms nothing has been asked yet and one more millisecond sets it off.
    advance(119ms);
    EXPECT_TRUE(windowHost.callsOf("getBounds").isEmpty());
    EXPECT_EQ(savedWindow().width, 800);

    advance(1ms);
    // The timer only sends the question; the size is stored when the host's answer comes back,
    // hence the wait.
    ASSERT_TRUE(spinUntil([&] { return savedWindow().width == 900; }));
    EXPECT_EQ(savedWindow().height, 650);
    EXPECT_EQ(windowHost.callsOf("getBounds").size(), 1);
    // Storing the captured size runs none of the recorded commands; scheduling a save belongs to
    // minimising.
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(WindowContainerStateTest, ACaptureThatAnswersAfterANewMinimiseIsDropped)
{
    start();
    // Holding the answer opens the gap under test: the quiet time is over and the question is out,
    // so cancelling the timer no longer helps. The answer itself has to be recognised as outdated.
    windowHost.held.insert("getBounds");
    sendEvent("leave-full-screen");
    advance(120ms);
    ASSERT_TRUE(spinUntil([&] { return windowHost.callsOf("getBounds").size() == 1; }));

    sendEvent("minimize");
    windowHost.release("getBounds", bounds900x650);
    settle();
    EXPECT_EQ(savedWindow().width, 800);
    // The one command comes from the minimise, not from the late answer.
    EXPECT_EQ(actions, QStringList{"savePreferencesDebounce"});
}

TEST_F(WindowContainerStateTest, MinimisingSchedulesOneSettingsSaveAndStoresNoSize)
{
    start();
    sendEvent("minimize");
    // Well past the 120 ms of a capture, so an unwanted one would have shown up by now.
    advance(1s);
    EXPECT_EQ(actions, QStringList{"savePreferencesDebounce"});
    EXPECT_TRUE(windowHost.callsOf("getBounds").isEmpty());
    EXPECT_EQ(savedWindow().width, 800);
}

TEST_F(WindowContainerStateTest, AFailingCaptureIsLoggedAndKeepsTheSavedSize)
{
    start();
    // The error goes to the first getBounds, which is the one the capture sends after its quiet
    // time.
    windowHost.errors.emplace_back("getBounds", ChannelError("gone", "no window"));
    sendEvent("unmaximize");
    advance(120ms);
    ASSERT_TRUE(spinUntil([&] { return log.lines().join('\n').contains("Window geometry capture failed: "); }));
    EXPECT_EQ(savedWindow().width, 800);
}

TEST_F(WindowContainerStateTest, ATerminateRequestAndEachSigtermRunTheOrderedExitOnce)
{
    // Has to exist before the signal is raised: by default SIGTERM ends the process, and the test
    // run with it.
    TerminateSignals sigterm;
    start(&sigterm);
    sendEvent("should-terminate");
    EXPECT_EQ(actions, QStringList{"exit"});

    ::raise(SIGTERM);
    // The window event's exit was there at once, but the one for the signal is waited for. The
    // list holds two entries in the end, one for each request.
    ASSERT_TRUE(spinUntil([&] { return actions.size() == 2; }));
    settle();
    EXPECT_EQ(actions, (QStringList{"exit", "exit"}));
    EXPECT_TRUE(log.lines().join('\n').contains("SIGTERM received, exiting"));

    // Other events run no command.
    for (const char *event : {"focus", "blur", "show", "hide", "restore", "geometry-changed"})
        sendEvent(event);
    advance(1s);
    EXPECT_EQ(actions.size(), 2);
    EXPECT_TRUE(windowHost.calls.isEmpty());
}

TEST_F(WindowContainerStateTest, CloseHidesWithMinimiseOnExitAndExitsWithout)
{
    start();
    // With the setting on, closing saves and hides and the program keeps running. With it off,
    // closing runs the exit command and no hide is sent.
    const struct
    {
        bool minimizeOnExit;
        QStringList actions;
        bool hidden;
    } cases[] = {
        {true, {"save"}, true},
        {false, {"exit"}, false},
    };
    for (const auto &c : cases) {
        setMinimizeOnExit(c.minimizeOnExit);
        actions.clear();
        windowHost.calls.clear();
        sendEvent("close");
        // The command and the hide may arrive at different moments, so both are waited for
        // together. The extra second afterwards would reveal a command that came late.
        EXPECT_TRUE(spinUntil([&] {
            return actions == c.actions && windowHost.methods().contains("hide") == c.hidden;
        })) << c.minimizeOnExit;
        advance(1s);
        EXPECT_EQ(actions, c.actions) << c.minimizeOnExit;
        EXPECT_EQ(windowHost.methods().contains("hide"), c.hidden) << c.minimizeOnExit;
    }
}

TEST_F(WindowContainerStateTest, ActivateShowsTheWindow)
{
    start();
    sendEvent("activate");
    // Focus is the later of the two calls, so once it is there the order of both can be checked.
    ASSERT_TRUE(spinUntil([&] { return windowHost.methods().contains("focus"); }));
    EXPECT_EQ(windowHost.methods().mid(0, 2), (QStringList{"show", "focus"}));
}

TEST_F(WindowContainerStateTest, WithoutAWindowObjectActivateAndCaptureDoNothing)
{
    // Removed before the listener starts, so neither starting nor the two events have a window to
    // work on. The second that follows covers the quiet time of the capture.
    windowObject = nullptr;
    start();
    sendEvent("activate");
    sendEvent("unmaximize");
    advance(1s);
    EXPECT_TRUE(windowHost.calls.isEmpty());
}

TEST_F(WindowContainerStateTest, OnlyTheAnswerToTheNewestBlurRequestIsStored)
{
    // With the answers held, the requests for light and for dark are both open at the same time.
    windowHost.held.insert("setEffect");
    // An answer that counts shows as false over this true.
    cells().notifier(windowBlurProvider).setValue(true);
    setThemeMode(ThemeMode::light);
    start();
    setThemeMode(ThemeMode::dark);
    // The dark request has to be out before any answer is released; otherwise the light one would
    // still be the newest and its answer would rightly count.
    ASSERT_TRUE(spinUntil([&] {
        const QList<FakeHost::Call> sent = windowHost.callsOf("setEffect");
        return !sent.isEmpty() && sent.last().argument.toMap().value("brightness") == "dark";
    }));

    // The light request, made at the start, answers last but one.
    windowHost.release("setEffect", QVariant());
    // Gives the outdated answer time to be stored by mistake. The value is still true afterwards,
    // and only the answer to the dark request turns it to false.
    settle();
    EXPECT_TRUE(cells().read(windowBlurProvider));
    windowHost.release("setEffect", QVariant());
    ASSERT_TRUE(spinUntil([&] { return !cells().read(windowBlurProvider); }));
}

TEST_F(WindowContainerStateTest, AFailingBlurIsLoggedAndCountsAsNoTranslucency)
{
    windowHost.errors.emplace_back("setEffect", ChannelError("gone", "no window"));
    // Starts from true so that the fall back to false after the error is visible.
    cells().notifier(windowBlurProvider).setValue(true);
    start();
    ASSERT_TRUE(spinUntil([&] { return !cells().read(windowBlurProvider); }));
    EXPECT_TRUE(log.lines().join('\n').contains("Window blur failed: "));
}

TEST_F(WindowContainerStateTest, LaunchAtLoginToggledTwiceWithinTheQuietTimeUpdatesOnceWithTheLastValue)
{
    start();
    // The setting as it is at the start is not applied here.
    advance(1s);
    EXPECT_TRUE(launchHost.calls.isEmpty());

    setAutoLaunch(true);
    // Switched on at 0 ms and off at 300 ms, with a quiet time of 600 ms: the update is due at 900
    // ms. At 899 ms nothing has been sent, and one more millisecond releases a single update with
    // the last value, off.
    advance(300ms);
    setAutoLaunch(false);
    advance(599ms);
    EXPECT_TRUE(launchHost.calls.isEmpty());
    advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return !launchHost.calls.isEmpty(); }));
    settle();
    // The login item is off already: nothing changes.
    EXPECT_EQ(launchHost.methods(), QStringList{isEnabled});

    setAutoLaunch(true);
    // Now the wanted value differs from what the host reports, so the question is followed by one
    // set call carrying true.
    advance(600ms);
    ASSERT_TRUE(spinUntil([&] { return launchHost.callsOf(setEnabled).size() == 1; }));
    EXPECT_EQ(launchHost.callsOf(setEnabled)[0].argument, QVariant(QVariantMap{{"setEnabledValue", true}}));
}

// A SIGTERM that came while start-up ran, before anyone listened, is not
// lost: the listener runs the ordered exit once when it arrives.
TEST_F(WindowContainerStateTest, ASigtermBeforeTheListenerRunsTheExitOnceItListens)
{
    // Has to come before the signal is raised, or the default action would end the process. It
    // only notes the signal, since nobody is there yet to act on it.
    TerminateSignals::catchEarly();
    ::raise(SIGTERM);
    TerminateSignals sigterm;
    // Creating the signal source alone must not run the exit; the signal stays pending until a
    // listener is set up with it.
    settle();
    EXPECT_TRUE(actions.isEmpty());
    start(&sigterm);
    ASSERT_TRUE(spinUntil([&] { return actions.size() == 1; }));
    settle();
    EXPECT_EQ(actions, QStringList{"exit"});
    // The listener has used up the pending signal, so another one set up later would not exit a
    // second time.
    EXPECT_FALSE(sigterm.takePending());
}

TEST_F(WindowContainerStateTest, AfterDisposalNoEventSignalOrLateAnswerReachesAnything)
{
    TerminateSignals sigterm;
    start(&sigterm);
    windowHost.held.insert("getBounds");
    sendEvent("unmaximize");
    advance(120ms);
    // The question must already be out, so that the disposal meets an answer on its way and not
    // just a running timer.
    ASSERT_TRUE(spinUntil([&] { return windowHost.callsOf("getBounds").size() == 1; }));

    state->dispose();
    windowHost.release("getBounds", bounds900x650);
    for (const char *event : {"close", "should-terminate", "activate", "minimize"})
        sendEvent(event);
    // Emitted directly, which tests the connection to the listener without sending the process a
    // real signal.
    emit sigterm.terminateRequested();
    advance(1s);
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_EQ(savedWindow().width, 800);
    // These four calls belong to the capture made before the disposal: it asks for the three
    // window states before the bounds. Activate and close would have added show, focus or hide.
    EXPECT_EQ(windowHost.methods(), (QStringList{"isMaximized", "isFullScreen", "isMinimized", "getBounds"}));
    // Disposing again must do no harm, and TearDown() does it once more.
    state->dispose();
}

TEST(WindowManagerTest, ShowsItsChildAndHoldsTheListenerOfTheProcessWindowForItsLife)
{
    // Used as a plain object because the manager creates its own listener; the start() helper
    // above would add a second one.
    windowtest::WindowFixture fixture;
    TerminateSignals sigterm;
    auto *child = new QLabel(QStringLiteral("home"));
    auto manager = std::make_unique<WindowManager>(fixture.cells(), sigterm, child);
    manager->resize(400, 300);
    manager->show();
    windowtest::WindowFixture::settle();
    EXPECT_EQ(child->parentWidget(), manager.get());
    EXPECT_EQ(child->geometry(), manager->rect());
    EXPECT_TRUE(manager->state()->mounted());

    // The process's window channel, as the host program sends on it.
    const auto send = [](const char *name) {
        // Sent on the process's own window channel and not on the fixture's recording host,
        // because that is the window this manager listens to.
        awaitTask(MethodChannel::hostEnd(QStringLiteral("window"))
                      .invokeMethod(QStringLiteral("onEvent"), QVariantMap{{"name", name}}));
        windowtest::WindowFixture::settle();
    };
    send("should-terminate");
    emit sigterm.terminateRequested();
    ASSERT_TRUE(spinUntil([&] { return fixture.actions.size() == 2; }));

    // A weak reference, so the test does not itself keep the listener alive. That it has expired
    // at the end proves that nothing else held on to it after the manager went.
    const std::weak_ptr<WindowContainerState> state = manager->state();
    manager.reset();
    send("should-terminate");
    emit sigterm.terminateRequested();
    windowtest::WindowFixture::settle();
    EXPECT_EQ(fixture.actions, (QStringList{"exit", "exit"}));
    EXPECT_TRUE(state.expired());
}

} // namespace windowmanagertest
