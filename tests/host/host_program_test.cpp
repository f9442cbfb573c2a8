#include "host/generated_plugins.h"
#include "host/main_host_window.h"
#include "tests/host/host_test_support.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The host's main window with its plug-ins registered as the program does.
class HostProgramTest : public ::testing::Test
{
protected:
    MainHostWindow window;
    TestRegistrar registrar{&window};
    GeneratedPlugins plugins = registerGeneratedPlugins(registrar);
    RecordingApp app{registrar};

    HostProgramTest() { window.orderAtLaunch(); }

    // Runs `step` inside the application's event loop and delivers what it
    // posted, then ends the loop on a later turn with a code of the test's
    // own, unless something ended it before; answers the code it ended with.
    static int runInEventLoop(const std::function<void()> &step)
    {
        QTimer::singleShot(0, qApp, [step] {
            step();
            QCoreApplication::sendPostedEvents();
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(7); });
        });
        return QCoreApplication::exec();
    }
};

TEST_F(HostProgramTest, AQuitRequestIsRefusedAndReportedOnce)
{
    EXPECT_EQ(runInEventLoop([] { QCoreApplication::quit(); }), 7);
    EXPECT_EQ(app.events, QStringList{"should-terminate"});
}

TEST_F(HostProgramTest, ClosingTheLastWindowLeavesTheProgramRunning)
{
    app.call("ensureInitialized");
    app.call("show", QVariantMap{{"inactive", false}});
    EXPECT_EQ(runInEventLoop([this] { app.call("close"); }), 7);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(app.count("close"), 1);
    EXPECT_EQ(app.count("should-terminate"), 0);
}

TEST(MainHostWindowTest, TheFirstShowingIsUndoneAndLaterOnesStand)
{
    MainHostWindow window;
    window.show();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_TRUE(window.isVisible());
    window.hide();
    window.show();
    EXPECT_TRUE(window.isVisible());
}

TEST(MainHostWindowTest, TheLaunchSpendsTheFirstShowingOffScreen)
{
    MainHostWindow window;
    window.orderAtLaunch();
    EXPECT_FALSE(window.isVisible());
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_FALSE(window.windowHandle()->isVisible());
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowHandle()->isVisible());
}

} // namespace
