// The main window under a real X server with a real window manager: the
// host's window and its window plug-in, the application's window handle
// set up with this system's version answer, and the window manager's
// listener. Run under xvfb-run; the test starts openbox on that display
// and presses its default close binding, Alt+F4, with xdotool.

#include "app/common/system/system.h"
#include "app/manager/window_container_state.h"
#include "app/manager/window_header.h"
#include "app/providers/app_state_cells.h"
#include "host/main_host_window.h"
#include "host/window/window_plugin.h"
#include "tests/host/host_test_support.h"
#include "tests/manager/desktop/x_window_frame.h"
#include "tests/manager/window_test_support.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace windowframetest {

// Runs xdotool; what it printed when it succeeded, else none.
std::optional<QByteArray> xdotool(const QStringList &arguments)
{
    QProcess run;
    run.setStandardErrorFile(QProcess::nullDevice());
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    return run.readAllStandardOutput().trimmed();
}

// Openbox on the test's display, ended with the test.
class Openbox
{
public:
    Openbox()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (program.isEmpty())
            return;
        _process.setStandardOutputFile(QProcess::nullDevice());
        _process.setStandardErrorFile(QProcess::nullDevice());
        _process.start(program, {QStringLiteral("--sm-disable")});
        _process.waitForStarted(10000);
    }
    ~Openbox()
    {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    [[nodiscard]] bool running() const { return _process.state() == QProcess::Running; }

    // Waits until openbox has finished starting: only its event loop, which
    // runs once its key bindings are grabbed and the windows on screen are
    // taken, carries out a request for another number of desktops. A window
    // mapped before that may be lost.
    [[nodiscard]] bool serving() const
    {
        return spinUntil([] {
            const std::optional<QByteArray> count = xdotool({QStringLiteral("get_num_desktops")});
            if (count == QByteArray("2"))
                return true;
            (void)xdotool({QStringLiteral("set_num_desktops"), QStringLiteral("2")});
            return false;
        });
    }

private:
    QProcess _process;
};

// Keys pressed on the display as a user presses them: the window manager's
// bindings see them first.
bool pressKeys(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys}).has_value();
}

// Gives `window` the focus as a taskbar click does (a window shown by the
// program itself need not get it from the window manager), and waits until
// the window manager calls it the active window: its close binding acts on
// that one.
bool activate(QWidget &window)
{
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.winId())})
        .has_value();
}

class WindowFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs openbox and xdotool (scripts/install-deps.sh)";
        hostWindow.orderAtLaunch();
    }

    // The host side of the window, and the application side over it.
    MainHostWindow hostWindow;
    TestRegistrar registrar{&hostWindow};
    std::unique_ptr<hostwindow::WindowPlugin> plugin = hostwindow::WindowPlugin::registerWith(registrar);
    windowtest::WindowFixture app;
    DesktopWindow desktop{registrar.appEnd(QStringLiteral("window")), makeGuiScreenGeometry()};
    Window window{desktop, TimerSource::system(), [] {}};
};

TEST_F(WindowFrameTest, TheFramedMainWindowClosesThroughTheWindowManagersAltF4)
{
    // This system keeps the desktop's title bar, so the narrow layout has
    // no strip of its own either.
    const int version = system().init();
    EXPECT_EQ(version, 10);
    awaitTask(window.init(version, WindowProps{}));

    app.windowObject = &window;
    cells::ProviderContainer &cells = app.cells({versionProvider.overrideWithValue(version)});
    cells.notifier(viewSizeProvider).setValue(ViewSize{.width = 400, .height = 580});
    ASSERT_TRUE(cells.read(isMobileViewProvider));
    auto *strip = new WindowHeaderContainer(cells, desktop, new QWidget);
    auto *layout = new QVBoxLayout(&hostWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip);
    EXPECT_EQ(strip->header(), nullptr);

    // The window manager's listener, on the host's window through the
    // channel; the close action is the real one.
    cells.notifier(appSettingProvider).update([](AppSettingProps props) {
        return props.copyWith([](AppSettingProps &a) { a.minimizeOnExit = true; });
    });
    const std::shared_ptr<WindowContainerState> manager =
        WindowContainerState::create(cells, nullptr, TimerSource::system());
    manager->setUp(desktop, nullptr);
    // Its translucency request sets the window's look, title bar included,
    // before the window is first shown, as at start-up.
    ASSERT_TRUE(spinUntil([&] { return hostWindow.windowFlags().testFlag(Qt::WindowTitleHint); }));
    EXPECT_FALSE(hostWindow.windowFlags().testFlag(Qt::FramelessWindowHint));

    Openbox openbox;
    ASSERT_TRUE(openbox.running());
    ASSERT_TRUE(openbox.serving()) << "openbox does not answer";
    // On a new server openbox can let the first presses of a binding pass
    // to the focused window; spent while no window of ours is on screen.
    ASSERT_TRUE(pressKeys(QStringLiteral("alt+F4")));
    ASSERT_TRUE(pressKeys(QStringLiteral("alt+F4")));
    awaitTask(window.show());
    // Framed: openbox puts its decoration around the window.
    ASSERT_TRUE(spinUntil([&] { return hostWindow.isVisible() && isFramed(hostWindow.winId()); }))
        << "no frame around the window";
    ASSERT_TRUE(activate(hostWindow)) << "the window never got the focus";

    // With minimise-on-exit the close hides the window and exits nothing.
    ASSERT_TRUE(pressKeys(QStringLiteral("alt+F4")));
    EXPECT_TRUE(spinUntil([&] { return app.actions == QStringList{"save"} && !hostWindow.isVisible(); }))
        << app.actions.join(' ').toStdString();

    // Without it the close asks for the exit; the window stays until that
    // exit closes it.
    cells.notifier(appSettingProvider).update([](AppSettingProps props) {
        return props.copyWith([](AppSettingProps &a) { a.minimizeOnExit = false; });
    });
    app.actions.clear();
    awaitTask(window.show());
    ASSERT_TRUE(spinUntil([&] { return hostWindow.isVisible(); }));
    ASSERT_TRUE(activate(hostWindow)) << "the window never got the focus";
    ASSERT_TRUE(pressKeys(QStringLiteral("alt+F4")));
    EXPECT_TRUE(spinUntil([&] { return app.actions == QStringList{"exit"}; })) << app.actions.join(' ').toStdString();
    windowtest::WindowFixture::settle();
    EXPECT_TRUE(hostWindow.isVisible());
    manager->dispose();
}

} // namespace windowframetest
