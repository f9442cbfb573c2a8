/*
 * Drives the window logic over a fake host and a clock that the tests step by hand, so timing is
 * checked to the millisecond without waiting. Showing the window puts it in the Dock at once; a
 * hide within the next 1000 ms takes it out only when that second is over. Show, hide and toggle
 * go through one queue, each finishing or failing before the next begins. The remaining tests
 * cover the start-up calls, the geometry worth saving, the blur request and the window shown when
 * start-up fails.
 */
#include "app/core/window/window.h"

#include "app/common/tasks/timer_source.h"
#include "packages/window/desktop_window.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using namespace std::chrono_literals;

namespace {

class WindowTest : public ::testing::Test
{
protected:
    FakeHost host{"window"};
    // Shared with the desktop window, so a test can still change the screens after both have been
    // built.
    std::shared_ptr<FakeScreenGeometry> screens = std::make_shared<FakeScreenGeometry>();
    DesktopWindow desktop{host.app(), screens};
    SteppedTimerSource clock;
    int exits = 0;
    // The exit action counts its calls through this. The window is the last member and is
    // destroyed first, so the counter outlives the callback.
    Window window{desktop, clock, [this] { ++exits; }};

    // The Dock switches sent so far, true for "out of the Dock".
    QList<bool> dockSwitches() const
    {
        QList<bool> values;
        for (const FakeHost::Call &call : host.callsOf("setSkipTaskbar"))
            values.append(call.argument.toMap().value("value").toBool());
        return values;
    }

    // Lets the steps that a timer queued reach the host.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        EXPECT_TRUE(settlePosted());
    }

    // Plays an event coming from the host and waits until it has been handled.
    void sendEvent(const QString &name)
    {
        awaitTask(host.host().invokeMethod("onEvent", QVariantMap{{"name", name}}));
    }
};

TEST_F(WindowTest, InitSetsTheTitleBarSizeMinimumAndPreventClose)
{
    const struct
    {
        int version;
        WindowProps saved;
        QStringList methods;
        QVariantMap bounds;
        QVariantList titleBar;
    } cases[] = {
        {11, WindowProps{}, {"ensureInitialized", "setTitleBarStyle", "setBounds", "setMinimumSize", "setPreventClose"},
         {{"width", 680.0}, {"height", 580.0}},
         {QVariantMap{{"style", "hidden"}, {"windowButtonVisibility", true}}}},
        {10, WindowProps{}.copyWith([](WindowProps &p) {
             // Only left is set here, without top. The expected bounds then hold no position at
             // all, just the size.
             p.width = 900;
             p.height = 700;
             p.left = 40;
         }),
         {"ensureInitialized", "setBounds", "setMinimumSize", "setPreventClose"},
         {{"width", 900.0}, {"height", 700.0}},
         {}},
    };
    for (const auto &c : cases) {
        // The fixture's window and host serve all cases, so the calls of the case before have to
        // go first.
        host.calls.clear();
        awaitTask(window.init(c.version, c.saved));
        EXPECT_EQ(host.methods(), c.methods) << c.version;
        // value(0) gives an empty call when none was made, so a missing call fails the comparison
        // instead of reading past the end of the list.
        EXPECT_EQ(host.callsOf("setBounds").value(0).argument.toMap(), c.bounds) << c.version;
        EXPECT_EQ(host.callsOf("setMinimumSize").value(0).argument.toMap(),
                  QVariantMap({{"width", 380.0}, {"height", 400.0}}));
        EXPECT_EQ(host.callsOf("setPreventClose").value(0).argument.toMap(), QVariantMap({{"value", true}}));
        QVariantList titleBar;
        for (const FakeHost::Call &call : host.callsOf("setTitleBarStyle"))
            titleBar.append(call.argument);
        EXPECT_EQ(titleBar, c.titleBar) << c.version;
    }
}

TEST_F(WindowTest, ShowBringsTheWindowForwardAndIntoTheDock)
{
    awaitTask(window.show());
    EXPECT_EQ(host.methods(), QStringList({"show", "focus", "setSkipTaskbar"}));
    EXPECT_EQ(dockSwitches(), QList<bool>({false}));
}

// The show is at 0 ms and the hide at 400 ms. At 400 + 599 = 999 ms the window is still in the
// Dock, and the next millisecond takes it out.
TEST_F(WindowTest, HideSoonAfterShowLeavesTheDockOnceTheSecondIsOver)
{
    awaitTask(window.show());
    advance(400ms);
    awaitTask(window.hide());
    EXPECT_EQ(host.methods().last(), "hide");
    EXPECT_EQ(dockSwitches(), QList<bool>({false}));

    advance(599ms);
    EXPECT_EQ(dockSwitches(), QList<bool>({false}));
    advance(1ms);
    // The timer only starts the removal; the call may reach the host a little later, hence the
    // wait.
    ASSERT_TRUE(spinUntil([&] { return dockSwitches().size() == 2; }));
    EXPECT_EQ(dockSwitches(), QList<bool>({false, true}));
}

// Shows at 0 and 600 ms with a hide at 300 ms between them. The steps then reach 1100 ms, past the
// end of the first second at 1000, and 1700 ms, past the end of the second one at 1600. A removal
// left over from the hide would show up as a true.
TEST_F(WindowTest, ShowBeforeTheSecondIsOverCancelsThePendingRemoval)
{
    awaitTask(window.show());
    advance(300ms);
    awaitTask(window.hide());
    advance(300ms);
    awaitTask(window.show());
    // The first show's second passes, then the second show's.
    advance(500ms);
    advance(600ms);
    EXPECT_EQ(dockSwitches(), QList<bool>({false, false}));
    // No timer may be left waiting either, since it could still take a visible window out of the
    // Dock later.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// Exactly 1000 ms already counts as over: the removal follows the hide directly, with no further
// step of the clock.
TEST_F(WindowTest, HideAfterTheSecondLeavesTheDockAtOnce)
{
    awaitTask(window.show());
    advance(1000ms);
    awaitTask(window.hide());
    EXPECT_EQ(host.methods(), QStringList({"show", "focus", "setSkipTaskbar", "hide", "setSkipTaskbar"}));
    EXPECT_EQ(dockSwitches(), QList<bool>({false, true}));
}

TEST_F(WindowTest, TogglesRunOneAfterTheOtherAndAskWhenTheyRun)
{
    // Holding back the answer stops the first toggle midway, so the second is certain to be
    // waiting behind it.
    host.held.insert("isVisible");
    QCoro::Task<void> first = window.toggle();
    QCoro::Task<void> second = window.toggle();
    ASSERT_TRUE(spinUntil([&] { return host.callsOf("isVisible").size() == 1; }));

    host.release("isVisible", true);
    ASSERT_TRUE(spinUntil([&] { return host.callsOf("isVisible").size() == 2; }));
    // The second question comes only after the first toggle's last call. Had both asked at the
    // start, both would have heard "visible" and hidden the window.
    EXPECT_EQ(host.methods(), QStringList({"isVisible", "hide", "setSkipTaskbar", "isVisible"}));

    host.release("isVisible", false);
    // A QCoro task can be moved but not copied, so it is handed over to be awaited.
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(host.methods(), QStringList({"isVisible", "hide", "setSkipTaskbar", "isVisible", "show", "focus",
                                           "setSkipTaskbar"}));
    EXPECT_EQ(dockSwitches(), QList<bool>({true, false}));
}

TEST_F(WindowTest, AFailingStepFailsItsCallerAndTheQueueGoesOn)
{
    host.errors.emplace_back("show", ChannelError("gone", "no window"));
    QCoro::Task<void> failing = window.show();
    // Queued before the failure is collected, so it is already waiting when the show fails.
    QCoro::Task<void> next = window.hide();
    EXPECT_THROW(awaitTask(std::move(failing)), ChannelError);
    awaitTask(std::move(next));
    // The failed show put nothing in the Dock and started no settle timer.
    EXPECT_EQ(host.methods(), QStringList({"show", "hide", "setSkipTaskbar"}));
    // The removal comes at once, without a step of the clock, because no successful show had begun
    // a second.
    EXPECT_EQ(dockSwitches(), QList<bool>({true}));
}

TEST_F(WindowTest, GeometryIsTheNormalSizeOnly)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The first three refused cases have a usable size, so only their flag can be the reason. The
    // last two have no flag set, so there it must be the zero or the infinite side.
    const struct
    {
        const char *name;
        bool maximized, fullScreen, minimized;
        QVariantMap bounds;
        std::optional<QSizeF> size;
    } cases[] = {
        {"normal", false, false, false, {{"x", 10.0}, {"y", 20.0}, {"width", 800.0}, {"height", 600.0}},
         QSizeF(800, 600)},
        {"maximised", true, false, false, {{"x", 0.0}, {"y", 0.0}, {"width", 800.0}, {"height", 600.0}}, {}},
        {"full screen", false, true, false, {{"x", 0.0}, {"y", 0.0}, {"width", 800.0}, {"height", 600.0}}, {}},
        {"minimised", false, false, true, {{"x", 0.0}, {"y", 0.0}, {"width", 800.0}, {"height", 600.0}}, {}},
        {"zero width", false, false, false, {{"x", 0.0}, {"y", 0.0}, {"width", 0.0}, {"height", 600.0}}, {}},
        {"infinite height", false, false, false, {{"x", 0.0}, {"y", 0.0}, {"width", 800.0}, {"height", inf}}, {}},
    };
    // Values unlike anything the host reports, so the result tells which fields were replaced and
    // which were kept.
    const WindowProps saved = WindowProps{}.copyWith([](WindowProps &p) {
        p.width = 1;
        p.height = 2;
        p.top = 5;
        p.left = 6;
        p.scale = 2;
    });
    for (const auto &c : cases) {
        host.answers["isMaximized"] = c.maximized;
        host.answers["isFullScreen"] = c.fullScreen;
        host.answers["isMinimized"] = c.minimized;
        host.answers["getBounds"] = c.bounds;
        const std::optional<WindowProps> captured = awaitTask(window.captureNormalGeometry(saved));
        if (!c.size) {
            EXPECT_EQ(captured, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(captured) << c.name;
        // Only the width and height are taken over. Top and left stay at the saved 5 and 6,
        // although the host reports x 10 and y 20.
        EXPECT_EQ(*captured, saved.copyWith([&](WindowProps &p) {
            p.width = c.size->width();
            p.height = c.size->height();
        }));
    }
}

TEST_F(WindowTest, BlurSetsNoEffectAndIsNeverInEffect)
{
    // Even a request that wants blur with a tint gets no effect and no tint.
    const struct
    {
        Brightness brightness;
        bool enabled;
        const char *sent;
    } cases[] = {{Brightness::dark, false, "dark"}, {Brightness::light, true, "light"}};
    for (const auto &c : cases) {
        host.calls.clear();
        EXPECT_FALSE(awaitTask(window.setBlur(c.brightness, c.enabled, 0xFF202124)));
        // The tint is sent as an explicit empty value, not left out of the map.
        EXPECT_EQ(host.callsOf("setEffect").value(0).argument,
                  QVariant(QVariantMap({{"effect", "none"}, {"tint", QVariant()}, {"brightness", c.sent}})));
    }
}

TEST_F(WindowTest, InitFailureWindowShowsCentredUnlessVisibleAndQuitTakesTheExit)
{
    // The second rectangle is the one used for centring; it starts at y 25 and is 775 high.
    screens->primary = DisplayGeometry{QRectF(0, 0, 1280, 800), QRectF(0, 25, 1280, 775)};
    screens->all = {*screens->primary};
    host.answers["isVisible"] = false;
    host.answers["getBounds"] = QVariantMap{{"x", 0.0}, {"y", 0.0}, {"width", 680.0}, {"height", 580.0}};

    // Before the failure window has been asked for, a quit request must not run the exit action.
    sendEvent("should-terminate");
    EXPECT_EQ(exits, 0);

    awaitTask(window.showInitFailure());
    EXPECT_EQ(host.methods(), QStringList({"ensureInitialized", "setPreventClose", "setTitleBarStyle", "isVisible",
                                           "setBounds", "getBounds", "setBounds", "show", "focus"}));
    EXPECT_EQ(host.callsOf("setTitleBarStyle").value(0).argument.toMap().value("style"), "normal");
    // Two setBounds calls: the first sets the size alone, the second the position, worked out from
    // the size that getBounds then reports.
    EXPECT_EQ(host.callsOf("setBounds").value(0).argument.toMap(), QVariantMap({{"width", 680.0}, {"height", 580.0}}));
    // x is (1280 - 680) / 2 = 300, and y is 25 + (775 - 580) / 2 = 122.5.
    EXPECT_EQ(host.callsOf("setBounds").value(1).argument.toMap(), QVariantMap({{"x", 300.0}, {"y", 122.5}}));

    host.calls.clear();
    host.answers["isVisible"] = true;
    awaitTask(window.showInitFailure());
    // A window that is already visible keeps its size and place: the calls end with the question.
    EXPECT_EQ(host.methods(), QStringList({"ensureInitialized", "setPreventClose", "setTitleBarStyle", "isVisible"}));

    sendEvent("should-terminate");
    EXPECT_EQ(exits, 1);
}

TEST_F(WindowTest, InitFailureWindowLogsItsFailureInsteadOfRaising)
{
    LogCapture log;
    // An early step fails, so the later ones, show among them, must not run.
    host.errors.emplace_back("setPreventClose", ChannelError("gone", "no window"));
    // Returns normally even so; an exception getting out here would fail the test.
    awaitTask(window.showInitFailure());
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().contains("show init failure window failed ")) << log.lines().last().toStdString();
    EXPECT_FALSE(host.methods().contains("show"));
}

} // namespace
