// The system-proxy manager against the recording larkmoor-networksetup: real
// child processes, one command line per call in the tool's log.

#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/manager/proxy_manager.h"
#include "app/models/config.h"
#include "app/actions/system_proxy_switch.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "packages/proxy/proxy.h"
#include "tests/packages/proxy/proxy_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include "platform/cells/cells.h"

#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

namespace {

// The path comes from the build as a macro. The setter gets this tool to run, so the commands end
// up in a log that the tests can compare.
const QString recordingTool = QStringLiteral(LARKMOOR_NETWORKSETUP_TOOL);

// The marker in memory; a set can be made to fail.
class MemoryMarker final : public SystemProxyMarker
{
public:
    QCoro::Task<bool> isSet() override { co_return owned; }
    QCoro::Task<> set(bool value) override
    {
        // The flag is cleared before the throw, so one set fails and the next one works. The throw
        // comes before the assignment, so `owned` keeps its earlier value.
        if (failNextSet) {
            failNextSet = false;
            throw std::runtime_error("the preferences file is read-only");
        }
        owned = value;
        co_return;
    }

    // Open to the tests, which put it in the state an earlier run would have left behind.
    bool owned = false;
    bool failNextSet = false;
};

// The manager works asynchronously and runs child processes. A test therefore changes cells, waits
// with settle() and then compares the whole log with the lines it expects, which checks the order
// of the commands as well as their arguments.
class ProxyManagerTest : public ::testing::Test
{
protected:
    // Steps still running use the setter and the marker, so they are waited for first. The state
    // is then released before the container it was created with; left to member order, `_cells`,
    // declared last, would be destroyed first.
    ~ProxyManagerTest() override
    {
        if (state)
            awaitTask(idle());
        state.reset();
        _cells.reset();
    }

    // Built on first use, so a test can still change `settings` before anything asks for the
    // container.
    cells::ProviderContainer &cells()
    {
        if (!_cells)
            _cells = std::make_unique<cells::ProviderContainer>(buildConfigOverrides(settings));
        return *_cells;
    }

    // May be called again after `state` is reset. The second manager then works on the same
    // container, as an application's next run would find the same settings.
    void start(std::shared_ptr<SystemProxyMarker> with)
    {
        state = ProxyManagerState::create(cells(), &setter, std::move(with));
        state->setUp();
    }

    QCoro::Task<> idle() { co_await state->idle(); }
    // Without this wait the log could be read while a command is still to come.
    void settle() { awaitTask(idle()); }

    QStringList recorded() const { return proxytest::recordedLines(logPath); }

    // What one start leaves in the log: the listing of the services, then the commands for the
    // single service Wi-Fi. Several bypass domains appear joined, as in "localhost | *.corp".
    static QStringList started(const QString &bypass)
    {
        return QStringList{proxytest::listLine} + proxytest::startLines("Wi-Fi", bypass);
    }
    static QStringList stopped() { return QStringList{proxytest::listLine} + proxytest::stopLines("Wi-Fi"); }

    // A run counts as on while the run time has a value; the 1 is only some value. The core is set
    // to connected in both directions, because the proxy is not set without a connected core.
    void run(bool on)
    {
        cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
        cells().notifier(runTimeProvider).setValue(on ? std::optional<qint64>(1) : std::nullopt);
    }
    void setBypass(const QStringList &domains)
    {
        cells().notifier(networkSettingProvider).update([&](const NetworkProps &props) {
            return props.copyWith([&](NetworkProps &n) { n.bypassDomain = domains; });
        });
    }

    QTemporaryDir dir;
    QString logPath = dir.filePath("networksetup.log");
    // Both variables are set before any command starts, since a child process inherits the
    // environment of the moment it is launched.
    proxytest::ScopedVariable log{"LARKMOOR_NETWORKSETUP_LOG", QFile::encodeName(logPath)};
    proxytest::ScopedVariable services{"LARKMOOR_NETWORKSETUP_SERVICES", "Wi-Fi"};
    SystemProxy setter{recordingTool};
    std::shared_ptr<MemoryMarker> marker = std::make_shared<MemoryMarker>();
    // The system proxy is switched on in the settings, so whether it gets set depends only on the
    // run, the network and the core, which the tests change.
    Config settings = [] {
        Config c;
        c.patchClashConfig = c.patchClashConfig.copyWith([](PatchClashConfig &p) { p.mixedPort = 7890; });
        c.networkProps = c.networkProps.copyWith([](NetworkProps &n) {
            n.systemProxy = true;
            n.bypassDomain = {QStringLiteral("localhost")};
        });
        return c;
    }();
    std::shared_ptr<ProxyManagerState> state;

private:
    std::unique_ptr<cells::ProviderContainer> _cells;
};

TEST_F(ProxyManagerTest, OffAtStartStopsOnlyWhileTheMarkerIsSet)
{
    start(marker);
    settle();
    // With the marker clear not even the listing is run.
    EXPECT_TRUE(recorded().isEmpty()) << "a proxy this app did not set was cleared";
    state.reset();

    marker->owned = true; // a run that ended without its stop
    start(marker);
    settle();
    // The set marker alone brings the stop: no run was started in this test.
    EXPECT_EQ(recorded(), stopped());
    EXPECT_FALSE(marker->owned);
}

TEST_F(ProxyManagerTest, OnThenOffInQuickSuccessionRunsStartThenStopEndingOff)
{
    start(marker);
    // No settle() between the two calls, so the stop is asked for before the start has been waited
    // for. Both must still run in full, one after the other.
    run(true);
    run(false);
    settle();
    // The tool's log is appended by one process after another: a start
    // overlapping the stop would interleave their lines.
    EXPECT_EQ(recorded(), started("localhost") + stopped());
    EXPECT_FALSE(marker->owned);
}

TEST_F(ProxyManagerTest, ANewBypassListWhileRunningSetsTheProxyAgain)
{
    start(marker);
    run(true);
    settle();
    setBypass({QStringLiteral("localhost"), QStringLiteral("*.corp")});
    settle();
    // No stop lies between the two starts: the new list is written over the old one while the
    // proxy stays on.
    EXPECT_EQ(recorded(), started("localhost") + started("localhost | *.corp"));
    EXPECT_TRUE(marker->owned);
}

TEST_F(ProxyManagerTest, ASuspendedRunClearsTheProxy)
{
    start(marker);
    run(true);
    settle();
    cells().notifier(excludeSSIDsProvider).setValue({QStringLiteral("Hotel")});
    // The run time stays set. The run is suspended because the current network is on the excluded
    // list.
    cells().notifier(currentSSIDProvider).setValue(QStringLiteral("Hotel"));
    settle();
    EXPECT_EQ(recorded(), started("localhost") + stopped());
}

// The core dies under a run: the proxy it served is cleared at once, and
// set again once a core is connected.
TEST_F(ProxyManagerTest, ALostCoreClearsTheProxyUntilACoreIsConnectedAgain)
{
    start(marker);
    run(true);
    settle();
    // Only the core's status changes from here on. The run itself goes on, which is why the proxy
    // comes back without another run(true).
    cells().notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
    settle();
    EXPECT_EQ(recorded(), started("localhost") + stopped());
    EXPECT_FALSE(marker->owned);
    cells().notifier(coreStatusProvider).setValue(CoreStatus::connecting);
    settle();
    EXPECT_EQ(recorded(), started("localhost") + stopped()) << "set while no core serves the port";
    cells().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    settle();
    EXPECT_EQ(recorded(), started("localhost") + stopped() + started("localhost"));
}

TEST_F(ProxyManagerTest, AFailingStepIsLoggedAndTheNextOneRuns)
{
    LogCapture log;
    start(marker);
    // The start sets the marker before its first command, so this failure ends it with nothing
    // run. The stop that follows finds the marker clear and runs nothing either, which leaves the
    // log empty.
    marker->failNextSet = true;
    run(true);
    run(false);
    settle();
    EXPECT_TRUE(log.lines().join(u'\n').contains("update system proxy failed: the preferences file is read-only"))
        << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(recorded().isEmpty()) << "the failed start ran commands, or the stop ran without the marker";

    // The failure was for one set only, so this start goes through and shows that the manager
    // still takes work after an exception.
    run(true);
    settle();
    EXPECT_EQ(recorded(), started("localhost"));
}

TEST_F(ProxyManagerTest, ACommandAnsweringFalseIsLoggedWithoutTheError)
{
    LogCapture log;
    start(marker);
    {
        // The variable lasts for this block only, so the waiting has to happen inside it, while
        // the commands run.
        proxytest::ScopedVariable failAt("LARKMOOR_NETWORKSETUP_FAIL_AT", "2");
        run(true);
        settle();
    }
    EXPECT_TRUE(log.lines().join(u'\n').contains("update system proxy failed"));
    // The marker was set before the commands, and some of them may have taken effect, so it has to
    // stay set for a later stop.
    EXPECT_TRUE(marker->owned) << "a start cut short must still be cleared later";
}

TEST_F(ProxyManagerTest, TheExitReleaseAndTheManagerShareTheMarkerInThePreferences)
{
    auto prefs = std::make_shared<Preferences>(
        [path = dir.filePath("prefs.json")]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
            co_return PreferencesFile::open(path);
        },
        std::make_shared<MemoryCredentialStore>());
    // One marker is given both to the manager and to the release below, so what the manager sets
    // is what the release reads.
    const std::shared_ptr<SystemProxyMarker> stored = preferencesSystemProxyMarker(prefs);
    start(stored);
    run(true);
    settle();
    EXPECT_TRUE(awaitTask(prefs->getSystemProxyOwned()));

    // The release calls the setter itself and does not go through the manager. It clears the
    // marker once the stop is done.
    EXPECT_TRUE(awaitTask(stopOwnedSystemProxy(setter, *stored)));
    EXPECT_FALSE(awaitTask(prefs->getSystemProxyOwned()));
    // With the marker clear the release still answers true, as there is nothing left to stop, and
    // adds no command to the log.
    EXPECT_TRUE(awaitTask(stopOwnedSystemProxy(setter, *stored)));
    EXPECT_EQ(recorded(), started("localhost") + stopped()) << "a second release ran the stop again";
}

} // namespace
