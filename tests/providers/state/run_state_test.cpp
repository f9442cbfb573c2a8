/*
 * Tests the cells that combine run time, core status, network, settings and safe mode into what
 * the system proxy, DNS, tray and VPN use. The fixture puts a settable cell in place of the
 * constant safe-mode flag, and its helpers go through start() so that they work on the container
 * with that override. A test changes source cells and then reads the derived one, waiting for it
 * where it is asynchronous. Some tests count changes instead, to show that unrelated settings
 * cause none.
 */
#include "app/providers/state/run_state.h"
#include "tests/providers/state/state_test_support.h"

using namespace statetest;

namespace {

using Mod = KeyboardModifier;

// A safe-mode flag the test can switch (the application's is constant).
const SettableProvider<bool> runStateSafeSwitch{"runStateSafeSwitch"};

class RunStateTest : public StateCellsTest
{
protected:
    // Every helper of the base reaches the container made here.
    void SetUp() override { start(); }
    // Called again for every access, not just in SetUp. The tests rely on getting the same
    // container back with its state kept: setStarted, for one, sets the core status and the run
    // time through two separate calls.
    cells::ProviderContainer &start()
    {
        return cells({safeModeProvider.overrideWith([](cells::Ref &ref) { return ref.watch(runStateSafeSwitch); })});
    }
    void setSafeMode(bool on) { start().notifier(runStateSafeSwitch).setValue(on); }
    // A run needs a connected core as well as a run time. Turning it off clears only the run time
    // and leaves the core connected, so the two conditions can be tested apart.
    void setStarted(bool on)
    {
        start().notifier(coreStatusProvider).setValue(CoreStatus::connected);
        start().notifier(runTimeProvider).setValue(on ? std::optional<qint64>(1) : std::nullopt);
    }
    template <class F>
    void changeNetwork(F &&change)
    {
        changeSection(start(), networkSettingProvider, std::forward<F>(change));
    }
    template <class P>
    auto read(const P &cell)
    {
        return start().read(cell);
    }
    // For cells that compute asynchronously: waits for the value, where read() takes what is there
    // now.
    template <class P>
    auto settled(const P &cell)
    {
        return awaitTask(start().future(cell));
    }
};

HotKeyAction binding(HotAction action, std::optional<qint64> key, OrderedSet<KeyboardModifier> modifiers)
{
    return HotKeyAction{.action = action, .key = key, .modifiers = std::move(modifiers)};
}

} // namespace

TEST_F(RunStateTest, SuspendComparesTheNetworkNameExactly)
{
    struct Case
    {
        std::optional<QString> ssid;
        QList<QString> excluded;
        bool suspended;
    };
    // A different case or a trailing space makes a different name. With no network, an empty entry
    // in the list must not match, so a missing name is not the same as an empty one.
    const Case cases[] = {
        {QStringLiteral("home"), {"Home"}, false},
        {QStringLiteral("home"), {"home "}, false},
        {QStringLiteral("home"), {"office", "home"}, true},
        {std::nullopt, {""}, false},
    };
    for (const Case &c : cases) {
        start().notifier(currentSSIDProvider).setValue(c.ssid);
        start().notifier(excludeSSIDsProvider).setValue(c.excluded);
        EXPECT_EQ(read(suspendProvider), c.suspended) << c.ssid.value_or("none").toStdString();
    }
}

TEST_F(RunStateTest, TheProxyStateIsStartedOnlyWhileNotSuspended)
{
    setStarted(true);
    changeNetwork([](NetworkProps &n) { n.bypassDomain = {"*.local"}; });
    EXPECT_EQ(read(proxyStateProvider),
              (ProxyState{.isStart = true, .systemProxy = true, .bassDomain = {"*.local"}, .port = 7890}));

    // The current network is now on the excluded list. That stops the proxy state only: the run
    // itself goes on, as isStartProvider shows.
    start().notifier(currentSSIDProvider).setValue(QStringLiteral("cafe"));
    start().notifier(excludeSSIDsProvider).setValue({"cafe"});
    EXPECT_FALSE(read(proxyStateProvider).isStart);
    EXPECT_TRUE(read(isStartProvider));
}

// The core lost under a run (or not yet connected again): the run goes on,
// the proxy state is not started.
TEST_F(RunStateTest, TheProxyStateIsStartedOnlyWhileTheCoreIsConnected)
{
    setStarted(true);
    for (const CoreStatus status : {CoreStatus::disconnected, CoreStatus::connecting}) {
        start().notifier(coreStatusProvider).setValue(status);
        EXPECT_FALSE(read(proxyStateProvider).isStart) << enumName(status).toStdString();
        EXPECT_TRUE(read(isStartProvider));
    }
    // The run time was never touched, so the connection coming back is enough to start the proxy
    // state again.
    start().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    EXPECT_TRUE(read(proxyStateProvider).isStart);
}

TEST_F(RunStateTest, TheSystemDnsIsTakenOverOnlyWhenEveryConditionHolds)
{
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    // The lambdas run later, inside the loop, and each takes away a single condition from a state
    // in which all of them hold.
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"automatic DNS off", [this] { changeNetwork([](NetworkProps &n) { n.autoSetSystemDns = false; }); }},
        {"safe mode", [this] { setSafeMode(true); }},
        {"core stopped", [this] { setStarted(false); }},
        {"TUN off", [this] { changeGeneral([](PatchClashConfig &c) { c.tun.enable = false; }); }},
        {"not authorised",
         [this] { start().notifier(authorizedTunEnableProvider).setValue(TunAuthorizationState::unauthorized); }},
    };
    for (const Case &c : cases) {
        // All cases share one container, so every condition is put back first. The case's own
        // change must come after these lines, or they would undo it.
        setSafeMode(false);
        setStarted(true);
        changeNetwork([](NetworkProps &n) { n.autoSetSystemDns = true; });
        changeGeneral([](PatchClashConfig &g) { g.tun.enable = true; });
        start().notifier(authorizedTunEnableProvider).setValue(TunAuthorizationState::authorized);
        c.change();
        // Only the case with this exact name expects true, so the text here and in the table must
        // be changed together.
        EXPECT_EQ(read(shouldPatchSystemDnsProvider), std::string_view(c.name) == "nothing changed") << c.name;
    }
}

TEST_F(RunStateTest, TheTrayShowsOnlyRegisteredModifiedBindingsAsShortcuts)
{
    // Fn and Caps Lock do not count as modifiers here, so start and view drop out. Mode has no
    // key, and tun is dropped through the failure recorded for it below. That leaves the two
    // bindings for proxy.
    start().notifier(hotKeyActionsProvider)
        .setValue({
            binding(HotAction::start, 0x70004, {Mod::fn}),
            binding(HotAction::view, 0x70019, {Mod::capsLock, Mod::fn}),
            binding(HotAction::mode, std::nullopt, {Mod::control}),
            binding(HotAction::proxy, 0x70013, {Mod::control}),
            binding(HotAction::tun, 0x70017, {Mod::alt}),
            binding(HotAction::proxy, 0x70014, {Mod::shift}),
        });
    start().notifier(hotKeyFailuresProvider).setValue(OrderedMap<HotAction, QString>{{HotAction::tun, "taken"}});

    const TrayState tray = read(trayStateProvider);
    EXPECT_EQ(tray.hotKeys.keys(), (QList<HotAction>{HotAction::proxy}));
    EXPECT_EQ(tray.hotKeys.value(HotAction::proxy).key, 0x70014) << "the later binding of an action wins";

    EXPECT_EQ(read(getHotKeyActionProvider(HotAction::proxy)).key, 0x70013) << "the first binding of the action";
    // An action with no binding gives an empty binding that carries the action, not an error.
    EXPECT_EQ(read(getHotKeyActionProvider(HotAction::exit)), (HotKeyAction{.action = HotAction::exit}));
}

TEST_F(RunStateTest, TheTrayMenuIgnoresSettingsItDoesNotShow)
{
    start();
    Heard heard(start(), trayStateProvider);
    // The setting is flipped rather than set to a fixed value, so it really changes whatever its
    // default is, and a count of 0 means something.
    changeSection(start(), appSettingProvider, [](AppSettingProps &a) { a.openLogs = !a.openLogs; });
    changeGeneral([](PatchClashConfig &c) { c.allowLan = !c.allowLan; });
    EXPECT_EQ(heard.count(), 0);
    changeGeneral([](PatchClashConfig &c) { c.mixedPort = 7891; });
    EXPECT_EQ(heard.count(), 1);
    EXPECT_EQ(read(trayStateProvider).port, 7891);
}

TEST_F(RunStateTest, TrayDelaysListRecordedMembersOfTheShownGroupsOnly)
{
    EXPECT_TRUE(read(trayDelaysProvider).isEmpty()) << "no delay data at all";

    // Groups without a test URL of their own are looked up under the one from the application
    // settings, which is left at its default here.
    const QString url = AppSettingProps{}.testUrl;
    const QString own = QStringLiteral("https://own.example/generate_204");
    setGroups({
        group("Proxy", members({"A", "B", "Auto"})),
        group("Auto", members({"C"}), {.type = GroupType::URLTest, .now = QStringLiteral("C")}),
        group("Own", members({"D"}), {.testUrl = own}),
        group("Untested", members({"E"})),
    });
    // Auto shows 120 because its pick is C. B has no record and is left out of Proxy, and Untested
    // has none at all, so the whole group is missing. The value -1 for A is passed on as recorded.
    // D has 10 under the default URL and 35 under the group's own, and only the latter may appear.
    start().notifier(delayDataSourceProvider)
        .setValue(DelayMap{{url, {{"A", -1}, {"C", 120}, {"D", 10}}}, {own, {{"D", 35}}}});

    const TrayDelays delays = read(trayDelaysProvider);
    EXPECT_EQ(delays.keys(), (QList<QString>{"Proxy", "Auto", "Own"}));
    EXPECT_EQ(delays.value("Proxy"), (OrderedMap<QString, qint64>{{"A", -1}, {"Auto", 120}}));
    EXPECT_EQ(delays.value("Own"), (OrderedMap<QString, qint64>{{"D", 35}})) << "the group's own test URL";
}

TEST_F(RunStateTest, TheTrayTitleCarriesTheNewestSampleOrZero)
{
    EXPECT_EQ(read(trayTitleStateProvider), (TrayTitleState{.traffic = Traffic{}, .showTrayTitle = true}));
    start().notifier(trafficsProvider).addTraffic(Traffic{.up = 1, .down = 2});
    start().notifier(trafficsProvider).addTraffic(Traffic{.up = 3, .down = 4});
    EXPECT_EQ(read(trayTitleStateProvider).traffic, (Traffic{.up = 3, .down = 4}));
}

TEST_F(RunStateTest, VpnOptionsDropTheSystemProxyForAuthenticationAndEverythingInSafeMode)
{
    changeGeneral([](PatchClashConfig &c) {
        c.mixedPort = 7899;
        c.tun.stack = TunStack::gvisor;
    });
    // The starting point for the comparisons below: without authentication or safe mode, both the
    // VPN and the system proxy are on.
    const VpnOptions plain = settled(vpnOptionsProvider);
    EXPECT_TRUE(plain.enable);
    EXPECT_TRUE(plain.systemProxy);
    EXPECT_EQ(plain.port, 7899);
    EXPECT_EQ(plain.stack, "gvisor");

    changeNetwork([](NetworkProps &n) { n.authentication = {.enable = true, .username = "u", .password = "p"}; });
    const VpnOptions authenticated = settled(vpnOptionsProvider);
    EXPECT_TRUE(authenticated.enable);
    EXPECT_FALSE(authenticated.systemProxy);

    // Authentication is cleared first, so that safe mode alone accounts for the system proxy being
    // off in the last check.
    changeNetwork([](NetworkProps &n) { n.authentication = {}; });
    setSafeMode(true);
    const VpnOptions safe = settled(vpnOptionsProvider);
    EXPECT_FALSE(safe.enable);
    EXPECT_FALSE(safe.systemProxy);
}

TEST_F(RunStateTest, VpnRoutesAreEmptyWithoutListsAndSkipThePrivateRangesWhenBypassed)
{
    changeNetwork([](NetworkProps &n) { n.bypassPrivateRoute = false; });
    EXPECT_TRUE(settled(vpnRouteAddressProvider).isEmpty());
    EXPECT_TRUE(settled(vpnOptionsProvider).routeAddress.isEmpty());

    changeNetwork([](NetworkProps &n) { n.bypassPrivateRoute = true; });
    const QList<QString> routes = settled(vpnRouteAddressProvider);
    ASSERT_FALSE(routes.isEmpty());
    EXPECT_EQ(routes.first(), "1.0.0.0/8");
    EXPECT_FALSE(routes.contains("10.0.0.0/8"));
    // A colon marks an IPv6 block. From the first one on, no entry may lack a colon, which proves
    // the order. The ASSERT is needed because none_of over an empty range is true, so a list
    // without IPv6 would otherwise pass.
    const auto firstV6 = std::find_if(routes.begin(), routes.end(), [](const QString &r) { return r.contains(u':'); });
    ASSERT_NE(firstV6, routes.end());
    EXPECT_TRUE(std::none_of(firstV6, routes.end(), [](const QString &r) { return !r.contains(u':'); }))
        << "IPv4 blocks first";
    EXPECT_EQ(settled(vpnOptionsProvider).routeAddress, routes);
}
