// The general page's "Auto launch" as far as the desktop: the settings
// action's write, the window manager's listener with its debounce on the
// stepped clock, the launch-at-login channel answered by the host's own
// handler, and the real autostart entry in the test's config home.

#include "app/manager/window_container_state.h"
#include "app/actions/settings_action.h"
#include "host/launch_at_startup.h"
#include "packages/channel/method_channel.h"
#include "packages/launch_at_startup/auto_launch.h"
#include "platform/autostart/xdg_autostart.h"

#include "tests/manager/window_test_support.h"
#include "tests/support/file_test_support.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace autolauncheffecttest {

class AutoLaunchEffectTest : public ::testing::Test, public windowtest::WindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        state = WindowContainerState::create(cells(), &launch, timers);
        state->setUp(desktop, nullptr);
        settle();
    }
    void TearDown() override
    {
        state->dispose();
        // The shared debouncer keeps nothing for the next test.
        advance(1min);
        qputenv("XDG_CONFIG_HOME", previous);
    }

    SettingsAction &settings() { return *cells().read(settingsActionProvider); }
    [[nodiscard]] bool entryExists() const { return QFile::exists(item.entryPath()); }

    QTemporaryDir config{testenv::homeDir() + "/config-XXXXXX"};
    QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    MethodChannel::Pair channel = MethodChannel::makePair(QStringLiteral("launch_at_startup"));
    XdgAutostart item{QStringLiteral("/opt/larkmoor/larkmoor")};
    LaunchAtStartupChannel answering{*channel.host, item};
    AutoLaunch launch{*channel.app};
    std::shared_ptr<WindowContainerState> state;
};

TEST_F(AutoLaunchEffectTest, TheEntryIsWrittenAfterTheQuietTimeOfTheLastChangeAndRemovedWhenOff)
{
    ASSERT_TRUE(item.entryPath().startsWith(config.path())) << item.entryPath().toStdString();
    settings().setAutoLaunch(true);
    advance(599ms);
    EXPECT_FALSE(entryExists()) << "written before the quiet time";
    advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return entryExists(); }));
    // The entry that starts this program at login.
    EXPECT_TRUE(filetest::contentOf(item.entryPath()).contains("/opt/larkmoor/larkmoor"));
    EXPECT_FALSE(autostart::isHiddenEntry(filetest::contentOf(item.entryPath())));

    // Off, then on again within the quiet time: the entry stays.
    settings().setAutoLaunch(false);
    advance(300ms);
    settings().setAutoLaunch(true);
    advance(600ms);
    settle();
    EXPECT_TRUE(entryExists());

    settings().setAutoLaunch(false);
    advance(599ms);
    EXPECT_TRUE(entryExists()) << "removed before the quiet time";
    advance(1ms);
    EXPECT_TRUE(spinUntil([&] { return !entryExists(); }));
}

} // namespace autolauncheffecttest
