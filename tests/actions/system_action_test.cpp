// The ordered exit and the window commands over the real window and tray
// handles (their host channels recorded), the real system-DNS coordinator
// and system-proxy setter (their commands recorded), a real database file,
// and the stand-in core as a real child where its process matters.

#include "app/actions/system_action.h"

#include "app/common/net/local_ip.h"
#include "app/common/settings/preferences.h"
#include "app/common/system/macos.h"
#include "app/common/system/system_dns_coordinator.h"
#include "app/common/tasks/timing.h"
#include "app/core/tray/app_tray.h"
#include "app/core/window/window.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/model_mapping.h"
#include "app/models/config.h"
#include "app/actions/store_action.h"
#include "app/actions/system_proxy_switch.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "packages/tray/tray.h"
#include "packages/tray/tray_assets.h"
#include "packages/window/desktop_window.h"
#include "packages/window/screen_geometry.h"
#include "tests/common/system/system_test_support.h"
#include "tests/core/fake_core_handler.h"
#include "tests/packages/proxy/proxy_test_support.h"
#include "tests/core/core_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/fake_host.h"

#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace systemactiontest {

using namespace std::chrono_literals;

// The time is part of the comparison, so one check covers the exit code, the moment of the call on
// the stepped clock and, in a list, the number of calls.
struct HookCall
{
    int code;
    std::chrono::milliseconds at;
    bool operator==(const HookCall &) const = default;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as
// `HookCall`. Failed comparisons then print the time and not raw bytes.
void PrintTo(const HookCall &call, std::ostream *out)
{
    *out << "exit(" << call.code << ") at " << call.at.count() << " ms";
}

// The exit is watched from outside: through the commands its collaborators send, the stored
// settings and the recorded end of the process. Most tests use the fake core; those that look at a
// process id start a child.
class SystemActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        SystemDnsRecord record;
        record.service = QStringLiteral("Wi-Fi");
        record.servers = {QStringLiteral("192.168.1.1")};
        dnsStore->record = record;
        dnsRunner->answer = [](const QString &, const QStringList &) { return exited(0); };
        proxyRunner->listing = proxytest::listingOf({QStringLiteral("Wi-Fi")});
        trayHost.answers["show"] = true;
        // A plain window, whose geometry may be saved. A test that needs another state replaces
        // the answer before it exits.
        for (const char *state : {"isMaximized", "isFullScreen", "isMinimized"})
            windowHost.answers[state] = false;
        // The size differs from the 800 by 600 set below, so the stored width tells whether the
        // geometry was taken: 900 if so, 800 if not.
        windowHost.answers["getBounds"] =
            QVariantMap{{"x", 10.0}, {"y", 20.0}, {"width", 900.0}, {"height", 650.0}};
        settings.windowProps.width = 800;
        settings.windowProps.height = 600;
    }

    // The cells go while the window, the tray and the DNS coordinator still exist, as the objects
    // handed to the container are plain pointers to these members.
    void TearDown() override
    {
        _settingsKept.reset();
        dropCells();
    }

    [[nodiscard]] std::shared_ptr<const SystemObjects> objects()
    {
        auto made = std::make_shared<SystemObjects>();
        made->window = &window;
        made->tray = &tray;
        made->systemDns = &dns;
        made->stopSystemProxy = systemProxyStopOver(proxytest::tool, proxyRunner);
        // Only notes the call and returns, so the code after it runs on. That lets a test see
        // whether the process would be ended a second time.
        made->exitProcess = [this](int code) { hookCalls.append({code, clock.now()}); };
        made->setClipboardText = [this](const QString &text) { clipboard.append(text); };
        return made;
    }

    // The container over `core`, its settings kept alive as the app-state
    // manager keeps them.
    cells::ProviderContainer &container(CoreController *core)
    {
        // The settings come from `settings`, not from the preferences file, which stays empty
        // until a test or an action saves. `core` is not owned here.
        QList<cells::Override> overrides = buildConfigOverrides(settings);
        overrides.append(systemObjectsProvider.overrideWithValue(objects()));
        overrides.append(coreHandlerProvider.overrideWithValue(core));
        overrides.append(preferencesStoreProvider.overrideWithValue(prefs));
        cells::ProviderContainer &made = cells(overrides);
        _settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(made, configProvider);
        return made;
    }

    // Passes no overrides, so `container` has to be called before this.
    SystemAction &action() { return *cells().read(systemActionProvider); }

    // Waits for `task` while the steps the core's lifecycle queues on the
    // test clock at the current time run.
    template <class T>
    T settle(QCoro::Task<T> task)
    {
        // A real Qt timer, independent of the stepped clock. Each tick advances by 0 ms, which
        // runs what is already due without moving the time, so a call recorded meanwhile still
        // bears the time at which the wait began.
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [this] { clock.advance(0ms); });
        pump.start(1);
        return awaitTask(std::move(task));
    }
    // The same for a condition: queued steps run before each look at it, and the stepped time
    // stands still.
    bool settleUntil(const std::function<bool()> &condition)
    {
        return spinUntil([&] {
            clock.advance(0ms);
            return condition();
        });
    }

    // nullopt means that no settings have ever been saved, which a test can tell from saved
    // defaults.
    [[nodiscard]] std::optional<Config> stored()
    {
        const std::optional<Json> map = awaitTask(prefs->getConfigMap());
        if (!map)
            return std::nullopt;
        return Config::realFromJson(map);
    }

    [[nodiscard]] bool proxyReleased() const
    {
        // Only the end of the list is compared: other commands may come before the stop commands,
        // but one after them makes this false. The size is checked first, so that the start of the
        // slice cannot be negative.
        const QStringList stop = proxytest::stopLines(QStringLiteral("Wi-Fi"));
        return proxyRunner->lines.size() >= stop.size() && proxyRunner->lines.mid(proxyRunner->lines.size() - stop.size()) == stop;
    }
    // Needs both signs: the command that puts the old server back, and the record gone from the
    // store. Either alone is a release half done.
    [[nodiscard]] bool dnsReleased() const
    {
        for (const RecordingProcessRunner::Run &run : dnsRunner->runs)
            if (run.arguments == QStringList{"-setdnsservers", "Wi-Fi", "192.168.1.1"})
                return !dnsStore->record.has_value();
        return false;
    }

    // The core child, started and connected.
    struct ChildCore
    {
        std::shared_ptr<CoreService> service;
        std::unique_ptr<CoreController> controller;
        // Reads the session, so it is valid only while the core has one. The tests take the id
        // before the exit and keep it, to ask later whether that process still exists.
        [[nodiscard]] qint64 pid() const { return service->state().session->pid(); }
    };
    ChildCore startChildCore()
    {
        ChildCore core;
        // Made while the stepped source is installed, so the waits of the core's lifecycle follow
        // the test clock. That is why the start below goes through `settle`: a plain wait would
        // never run the queued steps.
        core.service = coretest::standInCore(QStringLiteral("exit"));
        core.controller = std::make_unique<CoreController>(core.service);
        EXPECT_EQ(settle(core.controller->start()).outcome, CoreLifecycleOutcome::applied);
        return core;
    }

    // The order of the members matters: each one below refers to some above it, such as the tray
    // to the window and the window to the clock, and they are destroyed in reverse.
    SteppedTimerSource clock;
    ScopedTimerSource timers{clock};
    FakeHost windowHost{"window"};
    DesktopWindow desktop{windowHost.app(), std::make_shared<FakeScreenGeometry>()};
    Window window{desktop, clock, [] {}};
    FakeHost trayHost{"tray"};
    Tray trayItem{trayHost.app(), std::make_shared<FolderTrayAssets>(":"), "larkmoor"};
    AppTray tray{trayItem, window};
    std::shared_ptr<RecordingProcessRunner> dnsRunner = std::make_shared<RecordingProcessRunner>();
    std::shared_ptr<MemorySystemDnsStore> dnsStore = std::make_shared<MemorySystemDnsStore>();
    std::unique_ptr<MacOS> macOS = fakeMacOS(dnsRunner);
    SystemDnsCoordinator dns{*macOS, dnsStore};
    std::shared_ptr<proxytest::RecordingRunner> proxyRunner = std::make_shared<proxytest::RecordingRunner>();
    std::shared_ptr<coretest::FakeCoreHandler> fakeCore = std::make_shared<coretest::FakeCoreHandler>();
    CoreController fakeController{fakeCore, fakeCore};
    Config settings = Config::realFromJson(std::nullopt);
    QList<HookCall> hookCalls;
    QStringList clipboard;

private:
    std::unique_ptr<Heard<cells::Provider<Config>>> _settingsKept;
};

TEST_F(SystemActionTest, TwoExitsAtOnceSaveOnceCloseTheCoreOnceAndEndTheProcessOnce)
{
    container(&fakeController);
    // Shows the tray first, so that the exit has an icon to hide.
    awaitTask(action().updateTray());
    // A write still queued when the exit starts.
    Profile profile = Profile::normal(QStringLiteral("queued"), QStringLiteral("https://sub.example/a"));
    profile.id = 41;
    // The task is kept and not awaited, so the write is still under way when the exits begin. It
    // must be finished, not lost, before the database closes.
    QCoro::Task<qint64> queuedWrite = db().profiles.put(toCompanion(profile));

    // The first exit asks for a save and the second for none. The second must join the one under
    // way: it may neither cancel the save nor repeat a step.
    QCoro::Task<> first = action().handleExit();
    QCoro::Task<> second = action().handleExit(false);
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(awaitTask(std::move(queuedWrite)), 41);

    EXPECT_EQ(hookCalls, (QList<HookCall>{{0, 0ms}}));
    // Taking the geometry asks this once, so the number of questions is the number of saves.
    EXPECT_EQ(windowHost.callsOf("isMaximized").size(), 1) << "one save";
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->windowProps.width, 900);
    EXPECT_EQ(fakeCore->lifecycleRequests, QStringList{"close"});
    EXPECT_EQ(trayHost.callsOf("hide").size(), 1);
    EXPECT_TRUE(proxyReleased());
    EXPECT_TRUE(dnsReleased());
    // The window closes after the clean-up, the core after the window.
    const QStringList windowCalls = windowHost.methods();
    EXPECT_EQ(windowCalls.last(), "close");
    EXPECT_TRUE(log.lines().contains("[APP] exit"));

    // Committed and closed: the file holds the row, the database takes no more.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement count(raw, "SELECT COUNT(*) FROM profiles WHERE id = 41");
    ASSERT_TRUE(count.executeStep());
    EXPECT_EQ(count.getColumn(0).getInt(), 1);
    EXPECT_THROW(awaitTask(db().profiles.put(toCompanion(profile))), std::exception);
}

TEST_F(SystemActionTest, ACoreThatIgnoresSigtermStillEndsTheProcessThreeSecondsAfterTheExitBegan)
{
    coretest::ScopedEnvironment ignoreSigterm;
    // Set before the child starts, as a process takes its environment at the start.
    ignoreSigterm.set("BRANNOCK_TEST_IGNORE_SIGTERM", "1");
    ChildCore core = startChildCore();
    const qint64 pid = core.pid();
    // The child needs a moment before it ignores the signal. An exit begun earlier could end it at
    // once, and the limit would never be reached.
    ASSERT_TRUE(spinUntil([&] { return coretest::ignoresSigterm(pid); }));
    container(core.controller.get());

    // Moves away from zero, so that the test can tell a limit counted from the start of the exit
    // from one counted from the start of the clock.
    clock.advance(5s);
    const std::chrono::milliseconds began = clock.now();
    QCoro::Task<> exit = action().handleExit();
    // The core has been sent SIGTERM and waits for its end.
    ASSERT_TRUE(settleUntil([&] { return core.service->state().phase == DesktopCorePhase::stopping; }));
    // The exit began at 5000 ms. This leads to 7999, where nothing may have happened yet; the next
    // step reaches 8000, exactly three seconds after the beginning.
    clock.advance(2999ms);
    EXPECT_TRUE(hookCalls.isEmpty()) << "the core is still being stopped";
    clock.advance(1ms);
    EXPECT_EQ(hookCalls, (QList<HookCall>{{0, began + 3s}}));
    // The limit does not wait for the core: the process is asked to end while the child is still
    // alive.
    EXPECT_TRUE(coretest::processExists(pid));

    // The close goes on to kill the core once its own wait for SIGTERM
    // is over; the process is not asked to end again.
    clock.advance(7s);
    settle(std::move(exit));
    EXPECT_FALSE(coretest::processExists(pid));
    EXPECT_EQ(hookCalls.size(), 1);
}

TEST_F(SystemActionTest, AHangingTrayShutdownStillReleasesTheSystemProxyAndDns)
{
    container(&fakeController);
    awaitTask(action().updateTray());
    // The host leaves the call unanswered until `release`, so the tray's part of the clean-up
    // hangs.
    trayHost.held.insert("hide");

    QCoro::Task<> exit = action().handleExit();
    // All three must happen with no time passing on the clock, so neither release may be queued
    // behind the tray.
    EXPECT_TRUE(spinUntil([&] { return proxyReleased() && dnsReleased() && trayHost.callsOf("hide").size() == 1; }));
    EXPECT_TRUE(stored().has_value());
    EXPECT_TRUE(windowHost.callsOf("close").isEmpty()) << "the clean-up waits for the tray";
    clock.advance(3s);
    EXPECT_EQ(hookCalls, (QList<HookCall>{{0, 3s}}));

    // With the answer in, the exit goes on to close the core. The process was already asked to end
    // at 3 s and must not be asked again.
    trayHost.release("hide", QVariant());
    awaitTask(std::move(exit));
    EXPECT_EQ(fakeCore->lifecycleRequests, QStringList{"close"});
    EXPECT_EQ(hookCalls.size(), 1);
}

TEST_F(SystemActionTest, AnExitWithoutSavingLeavesTheStoredSettingsButReleasesEverything)
{
    awaitTask(prefs->saveConfig(settings));
    container(&fakeController);
    awaitTask(action().updateTray());
    // Makes the cells differ from the stored settings. Without a change, a save that should not
    // happen would write the same values and go unnoticed.
    action().updateAutoLaunch();

    awaitTask(action().handleExit(false));
    ASSERT_TRUE(stored());
    EXPECT_EQ(*stored(), settings);
    EXPECT_TRUE(windowHost.callsOf("isMaximized").isEmpty()) << "no geometry is taken";
    EXPECT_EQ(trayHost.callsOf("hide").size(), 1);
    EXPECT_TRUE(proxyReleased());
    EXPECT_TRUE(dnsReleased());
    EXPECT_EQ(hookCalls, (QList<HookCall>{{0, 0ms}}));
}

TEST_F(SystemActionTest, CloseHidesWhenMinimisingOrNotAllowedToExitAndElseExits)
{
    // One child serves all the cases, so a case that should only hide the window must leave it
    // running for the next.
    ChildCore core = startChildCore();
    const qint64 pid = core.pid();
    container(core.controller.get());
    const struct
    {
        const char *name;
        bool minimizeOnExit;
        bool allowExit;
        bool hides;
    } cases[] = {
        // The exit can happen only once: it comes last.
        {"minimise on exit", true, true, true},
        {"close shortcut, minimise off", false, false, true},
        {"close shortcut, minimise on", true, false, true},
        {"minimise off", false, true, false},
    };
    for (const auto &c : cases) {
        cells().notifier(appSettingProvider).update([&](const AppSettingProps &props) {
            return props.copyWith([&](AppSettingProps &p) { p.minimizeOnExit = c.minimizeOnExit; });
        });
        // Puts the starting settings back into the store, with width 800, while the cells keep the
        // changed switch. Finding 900 and the new switch afterwards proves that this round saved.
        awaitTask(prefs->saveConfig(settings));
        // The host's record grows over the cases, so the calls are counted from here.
        const qsizetype hidesBefore = windowHost.callsOf("hide").size();

        settle(action().handleClose(c.allowExit));

        EXPECT_EQ(windowHost.callsOf("hide").size(), hidesBefore + (c.hides ? 1 : 0)) << c.name;
        ASSERT_TRUE(stored()) << c.name;
        EXPECT_EQ(stored()->windowProps.width, 900) << c.name << ": the size is saved";
        EXPECT_EQ(stored()->appSettingProps.minimizeOnExit, c.minimizeOnExit) << c.name;
        EXPECT_EQ(coretest::processExists(pid), c.hides) << c.name;
        // The time is 0 ms because `settle` never moves the clock.
        const QList<HookCall> expectedHooks = c.hides ? QList<HookCall>{} : QList<HookCall>{{0, 0ms}};
        EXPECT_EQ(hookCalls, expectedHooks) << c.name;
    }
}

TEST_F(SystemActionTest, AMaximisedWindowAtExitKeepsTheSizeSavedBefore)
{
    // The host would still report 900 by 650, so a stored 800 shows that those bounds were not
    // used.
    windowHost.answers["isMaximized"] = true;
    container(&fakeController);
    awaitTask(action().handleExit());
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->windowProps.width, 800);
    EXPECT_EQ(stored()->windowProps.height, 600);
    EXPECT_EQ(cells().read(windowSettingProvider), settings.windowProps);
    // Leaving the size of a maximised window alone is an ordinary outcome and must not be logged
    // as a failed capture.
    EXPECT_FALSE(log.lines().join('\n').contains("Window geometry capture failed"));
}

TEST_F(SystemActionTest, SwitchesFlipTheirSettingAndTheProxyCommandGoesToTheClipboard)
{
    container(&fakeController);
    // Taken before the switches, so each check compares with the opposite of what was there and
    // does not depend on the defaults.
    const NetworkProps network = cells().read(networkSettingProvider);
    const PatchClashConfig patch = cells().read(patchClashConfigProvider);
    const AppSettingProps app = cells().read(appSettingProvider);
    action().updateSystemProxy();
    action().updateTun();
    action().updateAutoLaunch();
    EXPECT_EQ(cells().read(networkSettingProvider).systemProxy, !network.systemProxy);
    // The whole TUN section is compared, so flipping the switch may change nothing else in it.
    EXPECT_EQ(cells().read(patchClashConfigProvider).tun,
              patch.tun.copyWith([](Tun &t) { t.enable = !t.enable; }));
    EXPECT_EQ(cells().read(appSettingProvider).autoLaunch, !app.autoLaunch);

    // The expected command below contains this port, so the test stops here if the default is
    // another one.
    ASSERT_EQ(cells().read(patchClashConfigProvider).mixedPort, 7890);
    awaitTask(action().copyProxyEnv());
    EXPECT_EQ(clipboard, QStringList{"export all_proxy=http://127.0.0.1:7890"});
}

TEST_F(SystemActionTest, LocalIpIsNoneAtOnceAndTheAddressAfterTheNetworkSettled)
{
    // The lister is a global that other tests use too, so it is put back at the end. The checks in
    // between use EXPECT, because the early return of an ASSERT would skip that.
    const localip::InterfaceLister previous = localip::listNetworkInterfaces;
    container(&fakeController);
    const struct
    {
        const char *name;
        QList<localip::NetworkInterface> interfaces;
        QString address;
    } cases[] = {
        {"an interface", {{"eth0", QNetworkInterface::Ethernet, {QHostAddress("10.0.0.5")}}}, "10.0.0.5"},
        {"no interface", {}, ""},
    };
    for (const auto &c : cases) {
        localip::listNetworkInterfaces = [&] { return c.interfaces; };
        // An old address to lose: without it the check for none would pass even if the update had
        // cleared nothing.
        cells().notifier(localIpProvider).setValue(QStringLiteral("old"));
        QCoro::Task<> update = action().updateLocalIp();
        EXPECT_EQ(cells().read(localIpProvider), std::nullopt) << c.name;
        // At 299 ms the address must still be unknown; the next millisecond completes the 300 ms
        // wait.
        clock.advance(299ms);
        EXPECT_EQ(cells().read(localIpProvider), std::nullopt) << c.name;
        clock.advance(1ms);
        awaitTask(std::move(update));
        // With no interface the result is an empty text, not nullopt. The two differ: nullopt
        // stands while the address is being looked up, the empty text once none was found.
        EXPECT_EQ(cells().read(localIpProvider), std::optional<QString>(c.address)) << c.name;
    }
    localip::listNetworkInterfaces = previous;
}

// The rows of the status-bar menu run the commands through the container.
TEST_F(SystemActionTest, TheTrayMenuRunsTheSystemCommands)
{
    container(&fakeController);
    awaitTask(action().updateTray());
    // The rows of the latest menu shown. All the selections below take their ids from this one
    // copy, even if a command changes the menu.
    const QVariantList menu = trayHost.callsOf("show").last().argument.toMap().value("menu").toList();
    const auto select = [&](const QString &label) {
        for (const QVariant &entry : menu) {
            if (entry.toMap().value("label") == label) {
                // Sends the choice as the host would, by the id of the row, so the path from the
                // tray to the command is tested too.
                awaitTask(trayHost.host().invokeMethod("onMenuItemSelected",
                                                       QVariantMap{{"id", entry.toMap().value("id")}}));
                return;
            }
        }
        ADD_FAILURE() << "no row " << label.toStdString();
    };

    const bool autoLaunch = cells().read(appSettingProvider).autoLaunch;
    select("autoLaunch");
    EXPECT_EQ(cells().read(appSettingProvider).autoLaunch, !autoLaunch);
    select("copyEnvVar");
    // The choice is answered before the command has finished, so its effect is waited for.
    EXPECT_TRUE(spinUntil([&] { return !clipboard.isEmpty(); }));
    // Comes last, as the exit closes the core and the database that the other commands may need.
    select("exit");
    EXPECT_TRUE(spinUntil([&] { return !hookCalls.isEmpty(); }));
    EXPECT_EQ(fakeCore->lifecycleRequests, QStringList{"close"});
}

} // namespace systemactiontest
