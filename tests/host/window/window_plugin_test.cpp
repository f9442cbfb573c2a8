/*
 * Drives the window plug-in on a real Qt window and checks its answers, the events it sends and
 * what becomes of the window. Calls go in through `RecordingApp`, which also collects the events
 * and lifecycle messages coming back. `ensureInitialized` ties the plug-in to the window and has
 * to come before calls that act on it. Delays run on a stepped clock that moves with `advance`,
 * while what Qt queues needs turns of the event loop, so tests often do both. The last part
 * strings whole starts together to see that saved geometry comes back unchanged.
 */
#include "host/window/window_plugin.h"

#include "host/main_host_window.h"
#include "tests/host/host_test_support.h"

#include "app/common/tasks/timer_source.h"
#include "app/core/window/window.h"
#include "packages/window/desktop_window.h"
#include "packages/window/screen_geometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace {

using namespace std::chrono_literals;
using hostwindow::WindowPlugin;

// A main window as the host makes it (hidden at launch), its plug-in on a
// stepped clock, and the application's end of the channels.
class WindowPluginTest : public ::testing::Test
{
protected:
    // As on a compositing desktop, so that the backdrop's own alpha shows.
    MainHostWindow window{MainHostWindow::Backing::translucent};
    // The registrar points at the window and the plug-in is given the clock, so both stand above
    // what uses them and are destroyed after it.
    TestRegistrar registrar{&window};
    SteppedTimerSource timers;
    std::unique_ptr<WindowPlugin> plugin;
    std::unique_ptr<RecordingApp> app;

    void SetUp() override
    {
        // Activation changes left over from earlier tests reach nobody.
        QCoreApplication::processEvents();
        window.orderAtLaunch();
        plugin = WindowPlugin::registerWith(registrar, timers);
        app = std::make_unique<RecordingApp>(registrar);
    }
    void TearDown() override
    {
        // The reverse of the set-up: the application's end was made on the plug-in's channels and
        // goes first.
        app.reset();
        plugin.reset();
    }

    void initialize() { app->call("ensureInitialized"); }
    void showWindow()
    {
        initialize();
        app->call("show", QVariantMap{{"inactive", false}});
    }
    // The events are processed first so that a pending change is in place. `grab` renders the
    // window into a pixmap with its alpha, and the middle pixel lies clear of the edges.
    [[nodiscard]] QColor backdropColour()
    {
        QCoreApplication::processEvents();
        return window.grab().toImage().pixelColor(window.width() / 2, window.height() / 2);
    }
};

struct ErrorCase
{
    const char *method;
    QVariant argument;
    const char *code;
    const char *message;
};

TEST_F(WindowPluginTest, BadCallsAreAnsweredWithTheirErrorBeforeTheWindowIsAttached)
{
    // Infinity is a proper double, so a check of the type alone would let it through.
    const QVariant inf = std::numeric_limits<double>::infinity();
    // The codes show the order of the checks. `setRoundedCorners` with 1 is a bad argument, while
    // with true it gets as far as the missing window, so arguments are judged first. The
    // unsupported effect is reported although the brightness beside it is wrong too. `hide` takes
    // no argument and ignores the 5.
    const ErrorCase cases[] = {
        {"show", QVariant(), "bad_args", "show: inactive"},
        {"show", QVariantMap{{"inactive", "yes"}}, "bad_args", "show: inactive"},
        {"hide", QVariant(), "not_initialized", "ensureInitialized has not run"},
        {"hide", 5, "not_initialized", "ensureInitialized has not run"},
        {"setRoundedCorners", QVariantMap{{"value", true}}, "not_initialized", "ensureInitialized has not run"},
        {"setRoundedCorners", QVariantMap{{"value", 1}}, "bad_args", "setRoundedCorners: value"},
        {"setEffect", QVariantMap{{"effect", "mica"}, {"brightness", "x"}}, "unsupported",
         "effect mica is not supported"},
        {"setEffect", QVariantMap{{"effect", "blur"}, {"brightness", "Dark"}}, "bad_args", "setEffect: brightness"},
        {"setEffect", QVariantMap{{"effect", "blur"}, {"tint", "red"}}, "bad_args", "setEffect: tint"},
        {"setEffect", QVariantMap{{"effect", "Blur"}}, "bad_args", "setEffect: effect"},
        {"isEffectSupported", QVariantMap{}, "bad_args", "isEffectSupported: effect"},
        {"setMinimumSize", QVariantMap{{"width", QVariant()}, {"height", 400}}, "bad_args", "setMinimumSize: width"},
        {"setMinimumSize", QVariantMap{{"width", 380}}, "bad_args", "setMinimumSize: height"},
        {"setBounds", QVariantMap{{"x", "10"}, {"y", 0}}, "bad_args", "setBounds: x"},
        {"setBounds", QVariantMap{{"width", inf}, {"height", 300}}, "bad_args", "setBounds: width"},
        {"setTitleBarStyle", QVariantMap{{"windowButtonVisibility", true}}, "bad_args", "setTitleBarStyle: style"},
        {"setTitleBarStyle", QVariantMap{{"style", "hidden"}}, "bad_args",
         "setTitleBarStyle: windowButtonVisibility"},
    };
    for (const ErrorCase &c : cases) {
        const ChannelError error = app->failure(c.method, c.argument);
        EXPECT_EQ(error.code(), c.code) << c.method << " " << c.message;
        EXPECT_EQ(error.message(), c.message) << c.method;
        EXPECT_FALSE(error.details().isValid()) << c.method;
    }
}

TEST_F(WindowPluginTest, NamesOutsideTheTableAreNotImplemented)
{
    // Initialised first, so that the answer can come from the name and not from the missing
    // window.
    initialize();
    for (const char *method : {"Show", "SHOW", "ensureinitialized", "onEvent", ""})
        EXPECT_EQ(app->failure(method).code(), channelcodes::notImplemented) << method;
}

TEST_F(WindowPluginTest, EnsureInitializedNeedsAViewInAWindow)
{
    // Registering without a view succeeds; the lack of a window is reported when the application
    // asks to initialise.
    TestRegistrar viewless(nullptr);
    const auto other = WindowPlugin::registerWith(viewless, timers);
    RecordingApp otherApp(viewless);
    const ChannelError error = otherApp.failure("ensureInitialized");
    EXPECT_EQ(error.code(), "not_initialized");
    EXPECT_EQ(error.message(), "the host view has no window");
}

TEST_F(WindowPluginTest, TheWindowStaysHiddenUntilTheApplicationShowsIt)
{
    initialize();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(app->call("isVisible"), false);

    app->call("show", QVariantMap{{"inactive", false}});
    EXPECT_TRUE(window.isVisible());
    // The window is already visible, so this call sends no second event, even with the other value
    // of `inactive`.
    app->call("show", QVariantMap{{"inactive", true}});
    EXPECT_EQ(app->count("show"), 1);

    app->call("hide");
    app->call("hide");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(app->count("hide"), 1);
}

// Leaving the taskbar and coming back keeps the window's type and its native
// window: a new type would make Qt unmap and map the window anew, which a
// window manager may lose right after a show.
TEST_F(WindowPluginTest, TheTaskbarSwitchKeepsTheWindowAsItIs)
{
    showWindow();
    const WId native = window.winId();
    const Qt::WindowFlags flags = window.windowFlags();
    const auto unchanged = [&](const char *step) {
        EXPECT_EQ(window.windowFlags(), flags) << step;
        // `winId()` would make a native window if there were none; `internalWinId()` just reports
        // it, so a lost one shows up as a difference.
        EXPECT_EQ(window.internalWinId(), native) << step;
    };
    app->call("setSkipTaskbar", QVariantMap{{"value", true}});
    unchanged("out of the taskbar while shown");
    app->call("setSkipTaskbar", QVariantMap{{"value", false}});
    unchanged("back while shown");
    EXPECT_TRUE(window.isVisible());

    app->call("hide");
    app->call("setSkipTaskbar", QVariantMap{{"value", true}});
    unchanged("out of the taskbar while hidden");
    EXPECT_FALSE(window.isVisible());
    app->call("show", QVariantMap{{"inactive", false}});
    app->call("setSkipTaskbar", QVariantMap{{"value", false}});
    unchanged("back after the show");
    EXPECT_TRUE(window.isVisible());
    // One hide and two shows are exactly the explicit calls, so the taskbar switches caused none
    // of their own.
    EXPECT_EQ(app->count("hide"), 1);
    EXPECT_EQ(app->count("show"), 2);
}

TEST_F(WindowPluginTest, PreventCloseKeepsTheWindowAndStillSendsClose)
{
    showWindow();
    app->call("setPreventClose", QVariantMap{{"value", true}});
    // The close event goes out either way; the setting decides just whether the window then goes.
    app->call("close");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(app->count("close"), 1);

    app->call("setPreventClose", QVariantMap{{"value", false}});
    app->call("close");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(app->count("close"), 2);
}

TEST_F(WindowPluginTest, ABurstOfResizesGivesOneGeometryEventAfterItsLast)
{
    showWindow();
    // Showing the window causes geometry changes of its own. They are delivered, their delay is
    // run out and the record is emptied before the burst starts.
    QCoreApplication::processEvents();
    timers.advance(1s);
    app->events.clear();

    // The resizes come at 0, 50 and 100 ms and the loop ends at 150 ms. The event is due 150 ms
    // after the last one, at 250 ms: none at 249, one at 250. A delay counted from the first
    // resize would already have fired at 150 ms.
    for (int width : {500, 520, 540}) {
        app->call("setBounds", QVariantMap{{"width", width}, {"height", 400}});
        timers.advance(50ms);
    }
    timers.advance(99ms);
    EXPECT_EQ(app->count("geometry-changed"), 0);
    timers.advance(1ms);
    EXPECT_EQ(app->count("geometry-changed"), 1);
    // The delay must not repeat once it has run out.
    timers.advance(1s);
    EXPECT_EQ(app->count("geometry-changed"), 1);
}

struct BoundsCase
{
    const char *name;
    QVariantMap argument;
    QRect frame;
};

TEST_F(WindowPluginTest, SetBoundsMovesAndResizesOnlyByWholePairs)
{
    showWindow();
    window.move(100, 200);
    window.resize(800, 600);
    QCoreApplication::processEvents();
    // `move` takes the frame's corner but `resize` the inner size, so the expected frame is read
    // back from the window instead of being assumed to be 800 by 600.
    const QRect start = window.frameGeometry();
    const QVariantMap bounds = app->call("getBounds").toMap();
    ASSERT_EQ(bounds, (QVariantMap{{"x", double(start.x())},
                                   {"y", double(start.y())},
                                   {"width", double(start.width())},
                                   {"height", double(start.height())}}));

    // Position and size each need both of their values. A lone width changes nothing, and a null
    // `y` counts as left out. The sizes are those of the frame, not of the area inside it.
    const BoundsCase cases[] = {
        {"its own bounds", bounds, start},
        {"nothing", {}, start},
        {"a lone width", {{"width", 700}}, start},
        {"a lone x with a null y", {{"x", 40}, {"y", QVariant()}}, start},
        {"a size", {{"width", 700}, {"height", 500}}, QRect(start.topLeft(), QSize(700, 500))},
        {"a position", {{"x", 40}, {"y", 60}}, QRect(QPoint(40, 60), start.size())},
    };
    for (const BoundsCase &c : cases) {
        // Each case starts from the same bounds, so an earlier move cannot hide a later failure.
        app->call("setBounds", bounds);
        QCoreApplication::processEvents();
        app->call("setBounds", c.argument);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.frameGeometry(), c.frame) << c.name;
    }
}

TEST_F(WindowPluginTest, TheTintPaintsTheBackdropAndAFailedCallKeepsIt)
{
    showWindow();
    // The tint is read as alpha, red, green, blue: 0x80 is alpha 128 and 0xFF is red 255. The
    // value is too large for a signed 32-bit integer, hence `qint64`.
    app->call("setEffect", QVariantMap{{"effect", "blur"}, {"tint", qint64(0x80FF0000)}, {"brightness", "dark"}});
    EXPECT_EQ(backdropColour(), QColor(255, 0, 0, 128));

    // The tint is valid and the brightness is not. The arguments have to be checked before
    // anything is applied, or the backdrop would already be green.
    app->failure("setEffect", QVariantMap{{"effect", "blur"}, {"tint", qint64(0xFF00FF00)}, {"brightness", "x"}});
    EXPECT_EQ(backdropColour(), QColor(255, 0, 0, 128));

    app->call("setEffect", QVariantMap{{"effect", "transparent"}});
    // This can be seen just because the fixture's window has a translucent backing.
    EXPECT_EQ(backdropColour().alpha(), 0);
    // Without an effect or a tint the backdrop falls back to the palette's window colour.
    app->call("setEffect", QVariantMap{{"effect", "none"}, {"tint", QVariant()}, {"brightness", "light"}});
    EXPECT_EQ(backdropColour(), window.palette().window().color());
}

TEST(MainHostWindowBacking, OpaqueWithoutACompositingManager)
{
    // The offscreen platform composites nothing, as a plain X server.
    MainHostWindow window;
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    MainHostWindow translucent(MainHostWindow::Backing::translucent);
    EXPECT_TRUE(translucent.testAttribute(Qt::WA_TranslucentBackground));
}

// Counts the hides of the object it watches.
class HideCounter : public QObject
{
public:
    int hides = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 0 or 1, and returning false lets the event go on to the window.
        hides += event->type() == QEvent::Hide;
        return false;
    }
};

TEST_F(WindowPluginTest, AStyleChangesTheWindowOnlyWhereItsLookChanges)
{
    showWindow();
    // Qt hides a visible widget when its window flags are set anew, so a hide seen here gives away
    // a needless change of flags.
    HideCounter counter;
    window.installEventFilter(&counter);
    app->call("setEffect", QVariantMap{{"effect", "none"}, {"tint", QVariant()}, {"brightness", "dark"}});
    // "Hidden" with a capital is not the style "hidden", so the frame stays and the call still
    // succeeds.
    app->call("setTitleBarStyle", QVariantMap{{"style", "Hidden"}, {"windowButtonVisibility", true}});
    EXPECT_EQ(counter.hides, 0);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));

    app->call("setTitleBarStyle", QVariantMap{{"style", "hidden"}, {"windowButtonVisibility", true}});
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Setting the flags hides the window, so it has to be shown again afterwards for this to hold.
    EXPECT_TRUE(window.isVisible());
    app->call("setTitleBarStyle", QVariantMap{{"style", "normal"}, {"windowButtonVisibility", false}});
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window.isVisible());
    // The hides that come with a change of flags are internal; the application must not be told of
    // them.
    EXPECT_EQ(app->count("hide"), 0);
}

TEST_F(WindowPluginTest, EffectsOfferedAreAllButMica)
{
    initialize();
    for (const char *effect : {"none", "transparent", "blur", "acrylic"})
        EXPECT_EQ(app->call("isEffectSupported", QVariantMap{{"effect", effect}}), true) << effect;
    // A known effect that is not offered gets a plain false here, whereas `setEffect` answers it
    // with an error.
    EXPECT_EQ(app->call("isEffectSupported", QVariantMap{{"effect", "mica"}}), false);
}

TEST_F(WindowPluginTest, AHiddenWindowIsReportedOnEveryActivityChangeAndResumedOnceShown)
{
    initialize();
    // Called by hand in place of a real change of the program's activity. While the window is
    // hidden, becoming active is reported as hidden too.
    plugin->applicationActivityChanged(Qt::ApplicationInactive);
    plugin->applicationActivityChanged(Qt::ApplicationActive);
    EXPECT_TRUE(app->lifecycle.isEmpty()) << "posted on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(app->lifecycle, QStringList({"AppLifecycleState.hidden", "AppLifecycleState.hidden"}));

    app->call("show", QVariantMap{{"inactive", false}});
    app->call("show", QVariantMap{{"inactive", false}});
    // The first two entries are the hidden ones from above. The second `show` finds the window
    // visible and adds nothing.
    EXPECT_EQ(app->lifecycle.mid(2), QStringList{"AppLifecycleState.resumed"});
}

TEST_F(WindowPluginTest, ComingBackFromTheMinimisedStateAfterAHiddenPostTellsTheActivity)
{
    // After a hidden message, `restore` tells the state the program is in by then, so an inactive
    // program must not be reported as resumed.
    const std::pair<Qt::ApplicationState, const char *> cases[] = {
        {Qt::ApplicationActive, "AppLifecycleState.resumed"},
        {Qt::ApplicationInactive, "AppLifecycleState.inactive"},
    };
    showWindow();
    app->call("minimize");
    EXPECT_EQ(app->call("isVisible"), false);
    app->call("restore");
    EXPECT_TRUE(app->lifecycle.isEmpty()) << "no hidden post came first";
    for (const auto &[state, text] : cases) {
        app->lifecycle.clear();
        app->call("minimize");
        // This change of activity is what causes the hidden message. The `minimize` and `restore`
        // above, without one, left the lifecycle record empty.
        plugin->applicationActivityChanged(state);
        QCoreApplication::processEvents();
        app->call("restore");
        EXPECT_EQ(app->lifecycle, QStringList({"AppLifecycleState.hidden", text})) << text;
    }
}

TEST_F(WindowPluginTest, WindowStateChangesAreReported)
{
    showWindow();
    QCoreApplication::processEvents();
    app->events.clear();
    // The repeated `maximize` and the repeated switch to full screen below change nothing and must
    // give no second event.
    for (const char *method : {"maximize", "maximize", "unmaximize", "minimize", "restore"})
        app->call(method);
    app->call("setFullScreen", QVariantMap{{"value", true}});
    app->call("setFullScreen", QVariantMap{{"value", true}});
    app->call("setFullScreen", QVariantMap{{"value", false}});
    // Resizing and activation can go along with these changes and add events of their own. They
    // are taken out so that the state events and their order are compared alone.
    app->events.removeAll("geometry-changed");
    app->events.removeAll("focus");
    app->events.removeAll("blur");
    EXPECT_EQ(app->events, QStringList({"maximize", "unmaximize", "minimize", "restore", "enter-full-screen",
                                        "leave-full-screen"}));
}

TEST_F(WindowPluginTest, FocusAndBlurFollowTheActiveWindow)
{
    showWindow();
    // Activation arrives through the event loop some time after the show, so the test waits for
    // the count rather than reading it at once.
    ASSERT_TRUE(spinUntil([this] { return app->count("focus") == 1; }));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(spinUntil([this] { return app->count("blur") == 1; }));
    app->call("focus");
    EXPECT_TRUE(spinUntil([this] { return app->count("focus") == 2; }));
}

} // namespace

namespace {

// One start of the program as far as the window goes: a fresh main window
// and plug-in, the application's window handle over the channel, restored
// from `saved` and shown. `adjust` runs on the shown window, then the
// geometry is captured as the exit saves it.
std::optional<WindowProps> startShowAndSave(const WindowProps &saved,
                                            const std::function<void(DesktopWindow &)> &adjust = {})
{
    // A window not yet made on the desktop, so that it has no frame until it
    // is shown: as under X, where the window manager frames it on mapping.
    QWidget host;
    // The host widget stands above the registrar that points at it, and so outlives everything
    // built on it.
    TestRegistrar registrar{&host};
    SteppedTimerSource timers;
    const std::unique_ptr<WindowPlugin> plugin = WindowPlugin::registerWith(registrar, timers);
    DesktopWindow desktop(registrar.appEnd("window"), std::make_shared<FakeScreenGeometry>());
    Window window(desktop, timers, {});
    // The order matters: the saved geometry is applied while the window has no frame, and `show`
    // then gives it one. Restoring after the show would miss the case this is about.
    awaitTask(window.init(0, saved));
    awaitTask(desktop.show());
    QCoreApplication::processEvents();
    // The default is an empty `std::function`, and calling that would throw.
    if (adjust) {
        adjust(desktop);
        QCoreApplication::processEvents();
    }
    return awaitTask(window.captureNormalGeometry(saved));
}

} // namespace

// The offscreen desktop gives a window a frame of its own once it is made on
// the screen, and none before: the size restored before the window appears
// must still come back as the frame that was saved.
TEST(WindowGeometryAcrossStarts, FiveRestartsKeepTheSavedSizeExactly)
{
    const WindowProps defaults = WindowProps{}.copyWith([](WindowProps &p) {
        p.width = 800;
        p.height = 600;
    });
    // The first start moves away from the defaults, so that a later start falling back to 800 by
    // 600 would be noticed.
    const std::optional<WindowProps> first = startShowAndSave(defaults, [](DesktopWindow &desktop) {
        awaitTask(desktop.setBounds(QPointF(120, 90), QSizeF(700, 520)));
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 700);
    EXPECT_EQ(first->height, 520);
    WindowProps saved = *first;
    // Each start restores what the last one captured, so an error of even a frame's height would
    // show at once. As every round equals the one before, the fifth equals the first.
    for (int start = 1; start <= 5; ++start) {
        const std::optional<WindowProps> captured = startShowAndSave(saved);
        ASSERT_TRUE(captured) << "start " << start;
        EXPECT_EQ(QSizeF(captured->width, captured->height), QSizeF(saved.width, saved.height)) << "start " << start;
        EXPECT_EQ(*captured, saved) << "start " << start;
        saved = *captured;
    }
}
