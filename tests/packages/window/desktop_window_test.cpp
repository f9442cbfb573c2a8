/*
 * Checks the window's commands, queries, events and centring against a FakeHost and a
 * FakeScreenGeometry in place of a real window and displays. Commands and queries go out through
 * the host and are judged by the recorded arguments or the decoded answers. Events come in through
 * onEvent and are passed to the registered listeners by name. Alignment joins both sides: it reads
 * the bounds from the host, picks a display from the screen geometry and sends a new position
 * back.
 */
#include "packages/window/desktop_window.h"

#include "packages/channel/method_channel.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Counts the events it receives by wire name; `onGeometry` runs inside the
// geometry callback.
class RecordingWindowListener : public WindowListener
{
public:
    QStringList received;
    std::function<void()> onGeometry;

    void onWindowClose() override { received.append("close"); }
    void onWindowFocus() override { received.append("focus"); }
    // The event is recorded before the hook runs, so it is kept even if the hook changes the
    // listeners. The hook may be empty, and calling an empty std::function would throw.
    void onWindowGeometryChanged() override
    {
        received.append("geometry-changed");
        if (onGeometry)
            onGeometry();
    }
    void onWindowShouldTerminate() override { received.append("should-terminate"); }
    void onWindowActivate() override { received.append("activate"); }
};

class DesktopWindowTest : public ::testing::Test
{
protected:
    FakeHost host{"window"};
    // Shared with the window, so a test can change displays and pointer after the window was built
    // and the window sees it.
    std::shared_ptr<FakeScreenGeometry> screens = std::make_shared<FakeScreenGeometry>();
    DesktopWindow window{host.app(), screens};

    // Delivers an event as the host would and returns the reply, which is null for known and
    // ignored events alike.
    QVariant event(const QVariant &argument) { return awaitTask(host.host().invokeMethod("onEvent", argument)); }
    static QVariantMap named(const QString &name) { return {{"name", name}}; }
};

// Hands back the error so that a test can look at its code and message. Exceptions of other types
// pass through.
template <class T>
ChannelError windowFailureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ChannelError &error) {
        return error;
    }
    // A call that succeeds must not look like a failure, so it ends the test with an exception of
    // another type.
    throw std::runtime_error("the call did not fail with a channel error");
}

// Calls without arguments pin the defaults, such as the minimum size of 380 by 400. setBounds
// sends only the half it was given: a position without a size, or a size without a position.
TEST_F(DesktopWindowTest, CommandsSendTheirFixedArguments)
{
    awaitTask(window.show());
    awaitTask(window.setMinimumSize());
    awaitTask(window.setPreventClose());
    awaitTask(window.setFullScreen());
    awaitTask(window.setTitleBarStyle(TitleBarStyle::hidden));
    awaitTask(window.setEffect(true));
    awaitTask(window.setBounds(QPointF(10, 20)));
    awaitTask(window.setBounds(std::nullopt, QSizeF(800, 600)));
    awaitTask(window.hide());

    const QList<QVariant> expected{
        QVariantMap{{"inactive", false}},
        QVariantMap{{"width", 380.0}, {"height", 400.0}},
        QVariantMap{{"value", true}},
        QVariantMap{{"value", false}},
        QVariantMap{{"style", "hidden"}, {"windowButtonVisibility", true}},
        QVariantMap{{"effect", "none"}, {"tint", QVariant()}, {"brightness", "dark"}},
        QVariantMap{{"x", 10.0}, {"y", 20.0}},
        QVariantMap{{"width", 800.0}, {"height", 600.0}},
        QVariant(),
    };
    EXPECT_EQ(host.methods(), QStringList({"show", "setMinimumSize", "setPreventClose", "setFullScreen",
                                           "setTitleBarStyle", "setEffect", "setBounds", "setBounds", "hide"}));
    ASSERT_EQ(host.calls.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(host.calls[i].argument, expected[i]) << host.calls[i].method.toStdString();
        // QVariant compares numbers across types, so 10 equals 10.0; the type ids are compared
        // too, to make sure the host gets doubles where doubles are expected.
        EXPECT_EQ(host.calls[i].argument.typeId(), expected[i].typeId()) << host.calls[i].method.toStdString();
    }
}

TEST_F(DesktopWindowTest, RequiredAnswersFailOnNullAndOnAnotherType)
{
    // With no answer prepared the host replies null, which a query that must return a value
    // reports as bad_result, naming the method.
    EXPECT_EQ(windowFailureOf(window.isVisible()).code(), "bad_result");
    EXPECT_EQ(windowFailureOf(window.isVisible()).message(), "isVisible answered null");
    EXPECT_EQ(windowFailureOf(window.getBounds()).message(), "getBounds answered null");

    // The number 1 is not accepted as true; a boolean answer has to be a real boolean.
    host.answers["isMaximized"] = 1;
    EXPECT_THROW(awaitTask(window.isMaximized()), ChannelTypeError);
    // One field of the wrong type fails the whole rectangle.
    host.answers["getBounds"] = QVariantMap{{"x", 1.0}, {"y", 2.0}, {"width", "wide"}, {"height", 4.0}};
    EXPECT_THROW(awaitTask(window.getBounds()), ChannelTypeError);

    host.answers["isFullScreen"] = true;
    EXPECT_TRUE(awaitTask(window.isFullScreen()));
    // The integer x beside doubles is intended: either number type is accepted for a coordinate.
    host.answers["getBounds"] = QVariantMap{{"x", 10}, {"y", 20.0}, {"width", 300.0}, {"height", 400.0}};
    EXPECT_EQ(awaitTask(window.getBounds()), QRectF(10, 20, 300, 400));

    host.errors.emplace_back("isAlwaysOnTop", ChannelError("not_initialized", "ensureInitialized has not run"));
    const ChannelError refused = windowFailureOf(window.isAlwaysOnTop());
    EXPECT_EQ(refused.code(), "not_initialized");
    EXPECT_EQ(refused.message(), "ensureInitialized has not run");
}

TEST_F(DesktopWindowTest, EventsReachEveryListenerByTheirExactWireName)
{
    RecordingWindowListener first, second;
    window.addListener(&first);
    window.addListener(&second);

    EXPECT_EQ(event(named("geometry-changed")), QVariant());
    // Names are matched with exact case, and the argument must be a map with a text name. Anything
    // else is dropped with a null reply, as the unchanged lists below show.
    for (const QVariant &ignored : {QVariant(named("Geometry-Changed")), QVariant(named("")),
                                    QVariant(QVariantMap{{"name", 3}}), QVariant(QVariantMap{}),
                                    QVariant("geometry-changed"), QVariant()})
        EXPECT_EQ(event(ignored), QVariant());
    event(named("should-terminate"));
    event(named("activate"));

    const QStringList expected{"geometry-changed", "should-terminate", "activate"};
    EXPECT_EQ(first.received, expected);
    EXPECT_EQ(second.received, expected);

    window.removeListener(&first);
    event(named("close"));
    EXPECT_EQ(first.received, expected);
    EXPECT_EQ(second.received.last(), "close");
}

// A reopen that reaches the application by another road than the host is
// heard as the host's "activate", and the host is not asked anything.
TEST_F(DesktopWindowTest, AnEventDeliveredInProcessIsHeardLikeTheHosts)
{
    RecordingWindowListener first, second;
    window.addListener(&first);
    window.addListener(&second);
    // Takes the in-process road, so listeners hear it once from here and once from the host event
    // that follows.
    window.deliverEvent(WindowEvent::activate);
    event(named("activate"));
    EXPECT_EQ(first.received, (QStringList{"activate", "activate"}));
    EXPECT_EQ(second.received, first.received);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(DesktopWindowTest, ListenersChangedDuringADispatchWaitForTheNextEvent)
{
    RecordingWindowListener remover, removed, added;
    // Changes the list while it is being walked. The removed listener, though next in line, must
    // not be called any more, and the added one must not hear the event already under way.
    remover.onGeometry = [&] {
        window.removeListener(&removed);
        window.addListener(&added);
    };
    window.addListener(&remover);
    window.addListener(&removed);

    event(named("geometry-changed"));
    EXPECT_EQ(remover.received, QStringList{"geometry-changed"});
    EXPECT_TRUE(removed.received.isEmpty());
    EXPECT_TRUE(added.received.isEmpty());

    // Cleared so that the second event does not register the added listener again.
    remover.onGeometry = {};
    event(named("focus"));
    EXPECT_EQ(added.received, QStringList{"focus"});
}

// Unlike an unknown event name, which is ignored, an unknown method is refused with an error to
// the host.
TEST_F(DesktopWindowTest, OtherHostMethodsAreNotEvents)
{
    const ChannelError refused = windowFailureOf(host.host().invokeMethod("onResize", QVariantMap{}));
    EXPECT_EQ(refused.code(), "not_implemented");
    EXPECT_EQ(refused.message(), "onResize is not an event");
}

// The display is chosen by its full frame, but the window is centred in the visible area. For the
// 400 by 500 window on the secondary display, x is 1440 + (1920 - 400) / 2 = 2200 and y is -175 +
// (1000 - 500) / 2 = 75.
TEST_F(DesktopWindowTest, AlignmentCentresInTheVisibleAreaOfTheDisplayUnderThePointer)
{
    const DisplayGeometry primary{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 800)};
    const DisplayGeometry secondary{QRectF(1440, -200, 1920, 1080), QRectF(1440, -175, 1920, 1000)};
    // Has no visible area, so its frame is used instead: x is -1000 + (1000 - 400) / 2 = -700 and
    // y is (800 - 500) / 2 = 150.
    const DisplayGeometry unreported{QRectF(-1000, 0, 1000, 800), std::nullopt};
    screens->primary = primary;
    screens->all = {primary, secondary, unreported};
    host.answers["getBounds"] = QVariantMap{{"x", 5.0}, {"y", 5.0}, {"width", 400.0}, {"height", 500.0}};

    struct Case
    {
        const char *where;
        QPointF pointer;
        QPointF centred;
    };
    // The pointer at y -190 lies inside the secondary frame, which starts at -200, but above the
    // visible area, which starts at -175. A pointer outside all displays falls back to the primary
    // one.
    const QList<Case> cases{
        {"secondary, visible area", QPointF(2000, 0), QPointF(1440 + 760, -175 + 250)},
        {"secondary, its menu bar", QPointF(2000, -190), QPointF(1440 + 760, -175 + 250)},
        {"primary", QPointF(100, 100), QPointF(520, 25 + 150)},
        {"display without a visible area", QPointF(-500, 10), QPointF(-1000 + 300, 150)},
        {"outside every display", QPointF(5000, 5000), QPointF(520, 25 + 150)},
    };
    for (const Case &c : cases) {
        host.calls.clear();
        screens->pointer = c.pointer;
        awaitTask(window.setAlignment());
        ASSERT_EQ(host.methods(), QStringList({"getBounds", "setBounds"})) << c.where;
        // Only x and y are sent, so aligning leaves the window's size alone.
        EXPECT_EQ(host.calls[1].argument, QVariant(QVariantMap{{"x", c.centred.x()}, {"y", c.centred.y()}}))
            << c.where;
    }
}

// The fake has no displays until a test sets them. Not even getBounds is asked then, and the
// second attempt does not repeat the log line.
TEST_F(DesktopWindowTest, AlignmentWithoutAnyDisplaySendsNothingAndLogsOnce)
{
    LogCapture log;
    awaitTask(window.setAlignment());
    awaitTask(window.setAlignment());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(log.lines().filter("no display").size(), 1);
}

// Uses the real implementation, so it needs a running QGuiApplication with at least one screen.
// The expected values come from Qt itself, with availableGeometry as the visible area.
TEST(GuiScreenGeometryTest, ReportsTheApplicationsScreens)
{
    const auto geometry = makeGuiScreenGeometry();
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const auto primary = geometry->primaryDisplay();
    ASSERT_TRUE(primary.has_value());
    EXPECT_EQ(primary->frame, QRectF(screen->geometry()));
    EXPECT_EQ(primary->visible, QRectF(screen->availableGeometry()));
    EXPECT_EQ(geometry->displays().size(), QGuiApplication::screens().size());
}

} // namespace
