// What the general and network settings do to the running core: the real
// setup action behind the core manager's listener, the stand-in core as a
// real child process, the stepped clock for the 600 ms debounces, and the
// system-proxy manager over a recording command runner. Each write is seen
// where it lands: one in-place update of the running core, one new setup
// of the profile (its configuration read back through the core), a command
// of the system-proxy setter, or nothing at all.

#include "app/actions/core_sync_action.h"
#include "app/manager/core_container_state.h"
#include "app/manager/core_manager_actions.h"
#include "app/manager/proxy_manager.h"
#include "app/actions/settings_action.h"
#include "app/actions/system_proxy_switch.h"
#include "app/common/tasks/timing.h"
#include "app/providers/state/setup_cells.h"
#include "packages/proxy/proxy.h"

#include "tests/packages/proxy/proxy_test_support.h"
#include "tests/actions/setup_action_test_support.h"

#include <QTcpSocket>

#include <functional>

using namespace std::chrono_literals;

namespace settingseffectstest {

using setupactiontest::SetupActionTest;

// The core manager's requests, bound to the container's core-sync action
// as start-up binds them.
class ContainerCoreManagerActions final : public CoreManagerActions
{
public:
    explicit ContainerCoreManagerActions(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    void holdUpdatingAction() override {}
    void startCoreSync() override { _container.read(coreSyncActionProvider)->follow(); }
    void stopCoreSync() override { _container.read(coreSyncActionProvider)->stop(); }
    void setDelay(const Delay &) override {}
    void updateGroupsDebounce() override {}
    QCoro::Task<> handleCoreUpdate(QString, bool, bool, std::optional<QString>) override { co_return; }

private:
    cells::ProviderContainer &_container;
};

// The marker of a system proxy this run set, in memory.
class MemoryMarker final : public SystemProxyMarker
{
public:
    QCoro::Task<bool> isSet() override { co_return owned; }
    QCoro::Task<> set(bool value) override
    {
        owned = value;
        co_return;
    }
    bool owned = false;
};

// Where a write lands.
enum class Way { inPlace, apply, none };

const char *wayName(Way way)
{
    switch (way) {
    case Way::inPlace: return "an in-place update";
    case Way::apply: return "a new setup";
    case Way::none: return "nothing";
    }
    return "?";
}

// The profile's own outbound interface, which "Follow config" keeps.
constexpr char profileYaml[] = "interface-name: wlan0\nproxies: []\nproxy-groups: []\nrules:\n  - MATCH,DIRECT\n";

class SettingsEffectsTest : public SetupActionTest
{
protected:
    void TearDown() override
    {
        if (_proxyState) {
            awaitTask(proxyIdle());
            _proxyState->dispose();
        }
        if (_manager)
            _manager->dispose();
        _manager.reset();
        _proxyState.reset();
        SetupActionTest::TearDown();
    }

    // The proxy running on the core's listener, followed by the core
    // manager and the system-proxy manager, with the calls so far
    // forgotten.
    void follow()
    {
        cells::ProviderContainer &c = world();
        filetest::put(awaitTask(appPath().getProfilePath(1)), profileYaml);
        configureCore();
        ASSERT_TRUE(awaitTask(action().setRunning(true)));
        mixedPort = c.read(patchClashConfigProvider).mixedPort;
        c.notifier(coreStatusProvider).setValue(CoreStatus::connected);
        _manager = CoreContainerState::create(c, std::make_shared<ContainerCoreManagerActions>(c), [] { return true; });
        _manager->setUp();
        _runner->listing = proxytest::listingOf({QStringLiteral("Desktop")});
        _proxyState = ProxyManagerState::create(c, &_setter, std::make_shared<MemoryMarker>());
        _proxyState->setUp();
        awaitTask(proxyIdle());
        // The start's own forced setup, after its quiet time, is over
        // before the first write.
        advance(1s);
        EXPECT_TRUE(spinUntil([&] { return proxies->groupReads > 0; }));
        setupsDone();
        core->sent.clear();
        _runner->lines.clear();
    }

    SettingsAction &settings() { return *world().read(settingsActionProvider); }

    // Waits for the setups queued so far, without moving the stepped clock:
    // an apply runs after them, and sends nothing when they left the core
    // current.
    void setupsDone() { EXPECT_TRUE(awaitTask(action().applyProfile())); }
    QCoro::Task<> proxyIdle() { co_await _proxyState->idle(); }
    // Whether an in-place update or a new setup waits for its quiet time.
    static bool updateWaits() { return debouncer().isPending(FunctionTag::updateConfig); }
    static bool setupWaits() { return debouncer().isPending(FunctionTag::applyProfile); }

    // Runs `write`, and waits for where it lands: nothing before the
    // quiet time has passed, then the update or the setup it causes.
    void writeAndSettle(const std::function<void(SettingsAction &)> &write, Way way)
    {
        const qsizetype updates = core->count(QStringLiteral("updateConfig"));
        const qsizetype setups = core->count(QStringLiteral("setupConfig"));
        const int reads = proxies->groupReads;
        // The write reaches its listeners before it returns, and the core
        // only through the two debounced calls: from then on what it causes
        // waits for the quiet time on the stepped clock.
        write(settings());
        advance(599ms);
        const bool setupWaited = setupWaits();
        if (way == Way::inPlace)
            EXPECT_TRUE(updateWaits()) << "the update waits for the quiet time";
        if (way == Way::apply)
            EXPECT_TRUE(setupWaited) << "the setup waits for the quiet time";
        EXPECT_EQ(core->count(QStringLiteral("updateConfig")), updates) << "sent before the quiet time";
        EXPECT_EQ(core->count(QStringLiteral("setupConfig")), setups) << "applied before the quiet time";
        advance(1ms);
        EXPECT_FALSE(updateWaits());
        EXPECT_FALSE(setupWaits());
        if (way == Way::inPlace)
            EXPECT_TRUE(spinUntil([&] { return core->count(QStringLiteral("updateConfig")) > updates; }));
        // A setup ends with the groups read again.
        if (way == Way::apply)
            EXPECT_TRUE(spinUntil([&] { return proxies->groupReads > reads; }));
        // A setup that ran (also one that found nothing to send) is over.
        if (setupWaited)
            setupsDone();
        awaitTask(proxyIdle());
        EXPECT_EQ(core->count(QStringLiteral("updateConfig")) - updates, way == Way::inPlace ? 1 : 0);
        EXPECT_EQ(core->count(QStringLiteral("setupConfig")) - setups, way == Way::apply ? 1 : 0);
    }

    // The arguments of the last call of `method`.
    [[nodiscard]] Json lastSent(const QString &method) const
    {
        const QList<actioncoretest::SentCall> calls = core->calls(method);
        if (calls.isEmpty())
            return Json::object();
        return Json::parse(calls.last().arguments.toStdString());
    }

    // The system-proxy setter's commands since the last look.
    QStringList setterCommands() { return std::exchange(_runner->lines, {}); }

    qint64 mixedPort = 0;

private:
    std::shared_ptr<proxytest::RecordingRunner> _runner = std::make_shared<proxytest::RecordingRunner>();
    SystemProxy _setter{proxytest::tool, _runner};
    std::shared_ptr<CoreContainerState> _manager;
    std::shared_ptr<ProxyManagerState> _proxyState;
};

// A check of what reached the core: the update's arguments for an in-place
// change, the configuration the core reads back after a new setup.
using Check = std::function<void(const Json &)>;

struct Case
{
    const char *name;
    std::function<void(SettingsAction &)> write;
    Way way;
    Check check;
};

// The check that `key` holds `wanted`.
Check holds(const char *key, Json wanted)
{
    return [key, wanted](const Json &j) { EXPECT_EQ(j.value(key, Json()), wanted) << key << " in " << j.dump(); };
}

TEST_F(SettingsEffectsTest, EachGeneralSettingReachesTheRunningCoreItsWay)
{
    follow();
    ASSERT_FALSE(HasFatalFailure());
    const qint64 movedPort = setupactiontest::freePort();
    const Case cases[] = {
        {"Allow LAN", [](SettingsAction &s) { s.setAllowLan(true); }, Way::inPlace, holds("allow-lan", Json(true))},
        {"Unified delay", [](SettingsAction &s) { s.setUnifiedDelay(false); }, Way::inPlace,
         holds("unified-delay", Json(false))},
        {"TCP concurrent", [](SettingsAction &s) { s.setTcpConcurrent(false); }, Way::inPlace,
         holds("tcp-concurrent", Json(false))},
        {"Find process", [](SettingsAction &s) { s.setFindProcess(true); }, Way::inPlace,
         holds("find-process-mode", Json("always"))},
        {"IPv6", [](SettingsAction &s) { s.setIpv6(true); }, Way::inPlace, holds("ipv6", Json(true))},
        {"External controller", [](SettingsAction &s) { s.setExternalController(true); }, Way::inPlace,
         [](const Json &j) {
             EXPECT_EQ(j.value("external-controller", Json()), Json("127.0.0.1:9090")) << j.dump();
             EXPECT_EQ(j.value("secret", std::string()).size(), 16u) << "the new secret goes with it";
         }},
        {"the controller secret", [](SettingsAction &s) { s.setControllerSecret(QStringLiteral("s3cret-value")); },
         Way::inPlace, holds("secret", Json("s3cret-value"))},
        {"Verify TLS certificates", [](SettingsAction &s) { s.setCheckCertificate(false); }, Way::inPlace,
         holds("skip-cert-verify", Json(true))},
        {"Log level", [](SettingsAction &s) { s.setLogLevel(LogLevel::debug); }, Way::inPlace,
         holds("log-level", Json("debug"))},
        {"the credentials", [](SettingsAction &s) { s.setAuthenticationEnabled(true); }, Way::inPlace,
         [](const Json &j) {
             const Json entries = j.value("authentication", Json::array());
             ASSERT_EQ(entries.size(), 1u) << j.dump();
             EXPECT_EQ(entries[0].get<std::string>().size(), 8u + 1u + 16u) << "user, colon, password";
         }},
        {"the account", [](SettingsAction &s) { s.setProxyAccount(QStringLiteral("someone")); }, Way::inPlace,
         [](const Json &j) {
             const Json entries = j.value("authentication", Json::array());
             ASSERT_EQ(entries.size(), 1u) << j.dump();
             EXPECT_TRUE(entries[0].get<std::string>().starts_with("someone:")) << j.dump();
         }},
        {"Authentication off", [](SettingsAction &s) { s.setAuthenticationEnabled(false); }, Way::inPlace,
         holds("authentication", Json::array())},
        {"External controller closed", [](SettingsAction &s) { s.setExternalController(false); }, Way::inPlace,
         [](const Json &j) {
             EXPECT_EQ(j.value("external-controller", Json()), Json("")) << j.dump();
             EXPECT_EQ(j.value("secret", Json()), Json(""));
         }},
        {"the mixed port", [movedPort](SettingsAction &s) { s.setPorts(PortSet{.mixed = movedPort}); }, Way::inPlace,
         holds("mixed-port", Json(movedPort))},
        {"Append system DNS", [](SettingsAction &s) { s.setAppendSystemDns(true); }, Way::apply,
         [](const Json &j) {
             const Json servers = j.value("dns", Json::object()).value("nameserver", Json::array());
             ASSERT_FALSE(servers.empty()) << j.dump();
             EXPECT_EQ(servers.back(), Json("system://")) << servers.dump();
         }},
        {"Geo low-memory mode", [](SettingsAction &s) { s.setGeoLowMemory(false); }, Way::apply,
         holds("geodata-loader", Json("standard"))},
        {"the other four ports",
         [movedPort](SettingsAction &s) {
             s.setPorts(PortSet{.mixed = movedPort, .http = 7101, .socks = 7102, .redir = 7103, .tproxy = 7104});
         },
         Way::apply,
         [](const Json &j) {
             EXPECT_EQ(j.value("port", Json()), Json(7101)) << j.dump();
             EXPECT_EQ(j.value("socks-port", Json()), Json(7102));
             EXPECT_EQ(j.value("redir-port", Json()), Json(7103));
             EXPECT_EQ(j.value("tproxy-port", Json()), Json(7104));
         }},
        {"Hosts",
         [](SettingsAction &s) {
             s.setHosts(OrderedMap<QString, QString>{{QStringLiteral("router.test"), QStringLiteral("192.0.2.1")}});
         },
         Way::apply,
         [](const Json &j) {
             EXPECT_EQ(j.value("hosts", Json::object()).value("router.test", Json()), Json("192.0.2.1")) << j.dump();
         }},
        {"the same hosts again",
         [](SettingsAction &s) {
             s.setHosts(OrderedMap<QString, QString>{{QStringLiteral("router.test"), QStringLiteral("192.0.2.1")}});
         },
         Way::none, {}},
        {"Silent launch", [](SettingsAction &s) { s.setSilentLaunch(true); }, Way::none, {}},
        {"Auto run", [](SettingsAction &s) { s.setAutoRun(true); }, Way::none, {}},
        {"Minimize on exit", [](SettingsAction &s) { s.setMinimizeOnExit(false); }, Way::none, {}},
        {"Auto check for updates", [](SettingsAction &s) { s.setAutoCheckUpdate(false); }, Way::none, {}},
        {"Auto close connections", [](SettingsAction &s) { s.setCloseConnections(false); }, Way::none, {}},
        {"Only count proxy traffic", [](SettingsAction &s) { s.setOnlyStatisticsProxy(true); }, Way::none, {}},
        {"the test URL", [](SettingsAction &s) { s.setTestUrl(QStringLiteral("http://probe.test/generate_204")); },
         Way::none, {}},
        {"Allow LAN to the value it has", [](SettingsAction &s) { s.setAllowLan(true); }, Way::none, {}},
        {"Geo low-memory mode to the value it has", [](SettingsAction &s) { s.setGeoLowMemory(false); }, Way::none,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " reaches the core as " + wayName(c.way));
        writeAndSettle(c.write, c.way);
        if (c.way == Way::inPlace)
            c.check(lastSent(QStringLiteral("updateConfig")));
        if (c.way == Way::apply)
            c.check(appliedConfig());
    }

    // The listener moved with the in-place mixed port, and the desktop's
    // proxy with it.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(movedPort));
    EXPECT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.abort();
    EXPECT_TRUE(setterCommands().contains(QStringLiteral("-setwebproxy | Desktop | 127.0.0.1 | %1").arg(movedPort)));

    // The test URL went to no update; the next setup carries it.
    ASSERT_TRUE(awaitTask(action().applyProfile({.force = true})));
    const Json setup = lastSent(QStringLiteral("setupConfig"));
    EXPECT_EQ(setup.value("test-url", Json()), Json("http://probe.test/generate_204"));
    EXPECT_EQ(setup.value("skip-cert-verify", Json()), Json(true));

    // Neither the secret nor the password is in a log line or in the text
    // form of the settings or of the update sent with them.
    const AuthenticationProps credentials = world().read(networkSettingProvider).authentication;
    ASSERT_FALSE(credentials.password.isEmpty());
    settings().setControllerSecret(QStringLiteral("s3cret-value"));
    settings().setExternalController(true);
    settings().setAuthenticationEnabled(true);
    QStringList texts = log.lines();
    texts << world().read(configProvider).toString() << world().read(updateParamsProvider).toString();
    ASSERT_EQ(world().read(updateParamsProvider).secret, QStringLiteral("s3cret-value"));
    ASSERT_TRUE(texts.last(2).first().contains(credentials.username)) << "the text form shows the account";
    for (const QString &text : texts) {
        EXPECT_FALSE(text.contains(credentials.password)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret-value"))) << text.toStdString();
    }
}

TEST_F(SettingsEffectsTest, LogcatStartsAndStopsTheCoresLogStreamWhileConnected)
{
    follow();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList logCalls{QStringLiteral("startLog"), QStringLiteral("stopLog")};
    settings().setOpenLogs(true);
    settings().setOpenLogs(true);
    EXPECT_TRUE(spinUntil([&] { return core->callsOf(logCalls) == QStringList{QStringLiteral("startLog")}; }));
    settings().setOpenLogs(false);
    EXPECT_TRUE(spinUntil([&] { return core->callsOf(logCalls).size() == 2; }));
    EXPECT_EQ(core->callsOf(logCalls), (QStringList{QStringLiteral("startLog"), QStringLiteral("stopLog")}));

    // Disconnected, the switch sends nothing; the stream follows it again
    // on the next connection.
    // The switch's listener runs within the write, and a call is recorded as
    // it is sent.
    world().notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
    settings().setOpenLogs(true);
    EXPECT_EQ(core->callsOf(logCalls).size(), 2);
    world().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    EXPECT_TRUE(spinUntil([&] { return core->callsOf(logCalls).size() == 3; }));
    EXPECT_EQ(core->callsOf(logCalls).last(), QStringLiteral("startLog"));
    EXPECT_EQ(core->count(QStringLiteral("updateConfig")) + core->count(QStringLiteral("setupConfig")), 0);
}

// The network page's rows: the TUN fields go to the running core in place,
// the outbound ones by a new setup whose configuration holds them, the
// system proxy and its bypass list to the desktop's setter only.
TEST_F(SettingsEffectsTest, EachNetworkSettingReachesTheCoreOrTheSystemProxySetter)
{
    follow();
    ASSERT_FALSE(HasFatalFailure());
    const auto tunOf = [](const Json &j) { return j.value("tun", Json::object()); };
    const auto excluded = [tunOf](const Json &j) {
        QStringList out;
        for (const Json &range : tunOf(j).value("route-exclude-address", Json::array()))
            out.append(QString::fromStdString(range.get<std::string>()));
        return out;
    };
    struct NetworkCase
    {
        const char *name;
        std::function<void(SettingsAction &)> write;
        Way way;
        Check check;
        // Part of each command line the system-proxy setter must have run;
        // none: it ran nothing.
        QStringList setter;
    };
    const NetworkCase cases[] = {
        {"MTU", [](SettingsAction &s) { s.setTunMtu(1500); }, Way::inPlace,
         [&](const Json &j) {
             EXPECT_EQ(tunOf(j).value("mtu", Json()), Json(1500)) << j.dump();
             EXPECT_EQ(tunOf(j).value("auto-route", Json()), Json(true));
             EXPECT_TRUE(excluded(j).contains(QStringLiteral("192.168.0.0/16"))) << j.dump();
             EXPECT_TRUE(excluded(j).contains(QStringLiteral("10.0.0.0/8")));
         },
         {}},
        {"Route exclude addresses", [](SettingsAction &s) { s.setRouteExcludeAddresses({"203.0.113.0/24"}); },
         Way::inPlace,
         [&](const Json &j) {
             EXPECT_EQ(excluded(j).value(0), QStringLiteral("203.0.113.0/24")) << j.dump();
             EXPECT_TRUE(excluded(j).contains(QStringLiteral("172.16.0.0/12")));
         },
         {}},
        {"Bypass private addresses", [](SettingsAction &s) { s.setBypassPrivateRoute(false); }, Way::inPlace,
         [&](const Json &j) {
             EXPECT_EQ(excluded(j), QStringList{QStringLiteral("203.0.113.0/24")}) << j.dump();
             EXPECT_EQ(tunOf(j).value("auto-route", Json()), Json(true));
         },
         {}},
        {"Stack mode", [](SettingsAction &s) { s.setTunStack(TunStack::system); }, Way::inPlace,
         [&](const Json &j) { EXPECT_EQ(tunOf(j).value("stack", Json()), Json("system")) << j.dump(); }, {}},
        {"TCP congestion control", [](SettingsAction &s) { s.setCongestionController("bbr"); }, Way::inPlace,
         [&](const Json &j) {
             EXPECT_EQ(tunOf(j).value("congestion-controller", Json()), Json("bbr")) << j.dump();
         },
         {}},
        {"Route addresses", [](SettingsAction &s) { s.setRouteAddresses({"10.0.0.0/8"}); }, Way::inPlace,
         [&](const Json &j) {
             EXPECT_EQ(tunOf(j).value("route-address", Json()), Json::array({"10.0.0.0/8"})) << j.dump();
         },
         {}},
        {"TCP keep-alive idle", [](SettingsAction &s) { s.setKeepAliveIdle(4294967295LL); }, Way::apply,
         holds("keep-alive-idle", Json(4294967295LL)), {}},
        {"TCP keep-alive interval", [](SettingsAction &s) { s.setKeepAliveInterval(0); }, Way::apply,
         holds("keep-alive-interval", Json(0)), {}},
        {"Disable TCP keep-alive", [](SettingsAction &s) { s.setDisableKeepAlive(true); }, Way::apply,
         holds("disable-keep-alive", Json(true)), {}},
        {"Outbound interface: Follow config",
         [](SettingsAction &s) { s.setInterfaceNameMode(InterfaceNameMode::follow); }, Way::apply, holds("interface-name", Json("wlan0")), {}},
        {"Interface name while following the profile", [](SettingsAction &s) { s.setInterfaceName("eth0"); },
         Way::none, {}, {}},
        {"Outbound interface: Custom", [](SettingsAction &s) { s.setInterfaceNameMode(InterfaceNameMode::custom); },
         Way::apply, holds("interface-name", Json("eth0")), {}},
        {"Outbound interface: Clear", [](SettingsAction &s) { s.setInterfaceNameMode(InterfaceNameMode::clear); },
         Way::apply, holds("interface-name", Json("")), {}},
        {"System proxy off", [](SettingsAction &s) { s.setSystemProxy(false); }, Way::none, {},
         proxytest::stopLines(QStringLiteral("Desktop"))},
        {"Bypass domains while off", [](SettingsAction &s) { s.setBypassDomains({"intranet.test"}); }, Way::none, {},
         {}},
        {"System proxy on", [](SettingsAction &s) { s.setSystemProxy(true); }, Way::none, {},
         {QStringLiteral("-setwebproxy | Desktop | 127.0.0.1 | %1"),
          QStringLiteral("-setproxybypassdomains | Desktop | intranet.test")}},
        {"Bypass domains while on", [](SettingsAction &s) { s.setBypassDomains({"intranet.test", "corp.test"}); },
         Way::none, {}, {QStringLiteral("-setproxybypassdomains | Desktop | intranet.test | corp.test")}},
        {"Auto-set system DNS without TUN", [](SettingsAction &s) { s.setAutoSetSystemDns(true); }, Way::none, {},
         {}},
        {"the VPN switch", [](SettingsAction &s) { s.setVpnEnabled(false); }, Way::none, {}, {}},
        {"the VPN's system proxy", [](SettingsAction &s) { s.setVpnSystemProxy(false); }, Way::none, {}, {}},
        {"Allow apps to bypass VPN", [](SettingsAction &s) { s.setVpnAllowBypass(false); }, Way::none, {}, {}},
        {"the VPN's IPv6", [](SettingsAction &s) { s.setVpnIpv6(true); }, Way::none, {}, {}},
        {"DNS hijacking", [](SettingsAction &s) { s.setVpnDnsHijacking(true); }, Way::none, {}, {}},
        {"the MTU it has", [](SettingsAction &s) { s.setTunMtu(1500); }, Way::none, {}, {}},
    };
    for (const NetworkCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " reaches the core as " + wayName(c.way));
        writeAndSettle(c.write, c.way);
        if (c.way == Way::inPlace)
            c.check(lastSent(QStringLiteral("updateConfig")));
        if (c.way == Way::apply)
            c.check(appliedConfig());
        const QStringList ran = setterCommands();
        if (c.setter.isEmpty())
            EXPECT_EQ(ran, QStringList{});
        for (const QString &wanted : c.setter) {
            const QString line = wanted.contains(u'%') ? wanted.arg(mixedPort) : wanted;
            EXPECT_TRUE(ran.contains(line)) << line.toStdString() << " not in " << ran.join(u'\n').toStdString();
        }
    }
}

} // namespace settingseffectstest
