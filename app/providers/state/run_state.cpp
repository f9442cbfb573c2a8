/*
 * Combines the run time, the core status and the settings into the records that the system proxy,
 * the DNS switch, the tray and the VPN listener follow. Most cells are synchronous and select just
 * the fields they use. The VPN part is a chain of two futures: the route list is computed first,
 * and the options wait for it while following the other settings themselves. Safe mode and Wi-Fi
 * suspension are applied here, in the derived records, and leave the stored settings as they are.
 */
#include "app/providers/state/run_state.h"

#include "app/common/proxies/proxy_delay.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"

namespace run_state_detail {

// Used as a selector on the run time, so watchers see starting and stopping but not each new
// value. A run time of 0 still counts as set.
bool isSet(const std::optional<qint64> &runTime)
{
    return runTime.has_value();
}

bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The listed delays of the groups' members, each looked up through nested
// selections at the group's test URL (else the default).
TrayDelays trayDelaysOf(const QList<Group> &shown, const QList<Group> &reported, const DelayMap &delays,
                        const OrderedMap<QString, QString> &selectedMap, const QString &defaultTestUrl)
{
    TrayDelays out;
    for (const Group &group : shown) {
        // A URL of blanks only counts as none, so "  " falls back to the default just as a missing
        // one does.
        const QString testUrl = blank(group.testUrl) ? defaultTestUrl : *group.testUrl;
        OrderedMap<QString, qint64> members;
        for (const Proxy &member : group.all) {
            // Nested selections are resolved against all reported groups, not just the shown ones,
            // since a member may lead through a group the menu does not list.
            const DelayState state = computeProxyDelayState(delays, reported, member.name, selectedMap, testUrl);
            // A delay of 0 means there is no result and is left out; any other value, a negative
            // one included, is kept. Members with 120, 0 and -1 yield two entries.
            if (state.delay != 0)
                members.insert(member.name, state.delay);
        }
        if (!members.isEmpty())
            out.insert(group.name, std::move(members));
    }
    return out;
}

OrderedMap<HotAction, HotKeyAction> trayHotKeys(cells::Ref &ref)
{
    const OrderedMap<HotAction, QString> failures = ref.watch(hotKeyFailuresProvider);
    const QList<HotKeyAction> bindings = ref.watch(hotKeyActionsProvider);
    OrderedSet<HotAction> failed;
    // Only the actions matter here; the failure texts are dropped, and the set tells menuHotKeys
    // which bindings failed.
    for (const HotAction action : failures.keys())
        failed.insert(action);
    return TrayState::menuHotKeys(bindings, failed);
}

QCoro::Task<QList<QString>> computeRoutes(cells::Ref &ref)
{
    // Copies just the two route lists into an otherwise default Tun, so that changing the stack or
    // the MTU, for example, leaves the selected value equal and the routes are not computed again.
    const Tun routes = ref.watch(patchClashConfigProvider.select([](const PatchClashConfig &general) {
        return Tun{}.copyWith([&](Tun &t) {
            t.routeAddress = general.tun.routeAddress;
            t.routeExcludeAddress = general.tun.routeExcludeAddress;
        });
    }));
    // Watched before the wait below, so the dependency is in place while the routes are being
    // computed.
    const bool bypassPrivate = ref.watch(networkSettingProvider.select(&NetworkProps::bypassPrivateRoute));
    co_return co_await routes.vpnRouteAddress(bypassPrivate);
}

// The part of the network settings the VPN options depend on; its equality is what lets a
// selection tell a relevant change from an irrelevant one.
struct VpnNetwork
{
    bool authenticated = false;
    QList<QString> bypassDomain;
    friend bool operator==(const VpnNetwork &, const VpnNetwork &) = default;
};

// The same for the general settings. The whole TUN section takes part in the comparison, so any
// TUN change counts.
struct VpnGeneral
{
    qint64 mixedPort = 0;
    Tun tun;
    friend bool operator==(const VpnGeneral &, const VpnGeneral &) = default;
};

QCoro::Task<VpnOptions> computeVpnOptions(cells::Ref &ref)
{
    const VpnNetwork network = ref.watch(networkSettingProvider.select([](const NetworkProps &n) {
        // Credentials are reduced to whether there are any: replacing one password with another
        // leaves this value equal, while adding the first or removing the last changes it.
        return VpnNetwork{!n.authentication.credentials().isEmpty(), n.bypassDomain};
    }));
    const VpnGeneral general = ref.watch(patchClashConfigProvider.select([](const PatchClashConfig &c) {
        return VpnGeneral{c.mixedPort, c.tun};
    }));
    const VpnProps vpn = ref.watch(vpnSettingProvider);
    const bool safeMode = ref.watch(safeModeProvider);
    // The only wait, placed after the other watches so that they are all registered before the
    // coroutine suspends. A failed route computation surfaces here and fails the options too.
    QList<QString> routes = co_await ref.watchFuture(vpnRouteAddressProvider);
    // With the VPN and its system proxy on, safe mode off and one credential set, enable is true
    // and systemProxy is false.
    co_return VpnOptions{
        .enable = vpn.enable && !safeMode,
        .port = general.mixedPort,
        .ipv6 = vpn.ipv6,
        .dnsHijacking = vpn.dnsHijacking,
        .accessControlProps = vpn.accessControlProps,
        .allowBypass = vpn.allowBypass,
        .systemProxy = vpn.systemProxy && !network.authenticated && !safeMode,
        .bypassDomain = network.bypassDomain,
        .stack = enumName(general.tun.stack),
        .routeAddress = std::move(routes),
        .mtu = general.tun.mtu,
        .congestionController = general.tun.congestionController,
    };
}

} // namespace run_state_detail

using namespace run_state_detail;

const cells::Provider<bool> isStartProvider{"isStartProvider",
                                            [](cells::Ref &ref) { return ref.watch(runTimeProvider.select(&isSet)); }};

const cells::Provider<bool> suspendProvider{"suspendProvider", [](cells::Ref &ref) {
    const std::optional<QString> ssid = ref.watch(currentSSIDProvider);
    const QList<QString> excluded = ref.watch(excludeSSIDsProvider);
    // The check on the optional comes first, so it is not dereferenced while no network name is
    // known.
    return ssid.has_value() && excluded.contains(*ssid);
}};

const cells::Provider<ProxyState> proxyStateProvider{"proxyStateProvider", [](cells::Ref &ref) {
    const bool suspended = ref.watch(suspendProvider);
    // A core that died under a run serves the port no more: the system
    // proxy is cleared until a core is connected again.
    const bool started = ref.watch(runTimeProvider.select(&isSet))
                         && ref.watch(coreStatusProvider) == CoreStatus::connected;
    // Both fields are selected as one pair, so a change of either gives a new state and other
    // network settings do not.
    const auto [systemProxy, bypassDomain] = ref.watch(networkSettingProvider.select(
        [](const NetworkProps &n) { return std::pair{n.systemProxy, n.bypassDomain}; }));
    const qint64 port = ref.watch(patchClashConfigProvider.select(&PatchClashConfig::mixedPort));
    // Suspension and a lost core clear only isStart. The systemProxy field stays the user's
    // switch, so a reader has to take both into account: when suspended with the switch on, the
    // record holds false and true.
    return ProxyState{.isStart = started && !suspended, .systemProxy = systemProxy, .bassDomain = bypassDomain,
                      .port = port};
}};

const cells::Provider<bool> shouldPatchSystemDnsProvider{"shouldPatchSystemDnsProvider", [](cells::Ref &ref) {
    // While the switch is off nothing further is watched; turning it on recomputes the cell, which
    // then picks up the remaining dependencies. Safe mode below works the same way.
    if (!ref.watch(networkSettingProvider.select(&NetworkProps::autoSetSystemDns)))
        return false;
    if (ref.watch(safeModeProvider))
        return false;
    const bool started = ref.watch(runTimeProvider.select(&isSet));
    const bool tun = ref.watch(patchClashConfigProvider.select([](const PatchClashConfig &c) { return c.tun.enable; }));
    const TunAuthorizationState authorization = ref.watch(authorizedTunEnableProvider);
    // Wanting TUN is not enough: any authorization state other than authorized gives false, so the
    // DNS is left alone until permission is there.
    return started && tun && authorization == TunAuthorizationState::authorized;
}};

const cells::Provider<TrayState> trayStateProvider{"trayStateProvider", [](cells::Ref &ref) {
    // Taken from the run time alone, unlike the proxy state: the menu keeps showing a started
    // proxy while it is suspended or the core is disconnected.
    const bool started = ref.watch(runTimeProvider.select(&isSet));
    const bool systemProxy = ref.watch(networkSettingProvider.select(&NetworkProps::systemProxy));
    const auto [mode, port, tunEnable] = ref.watch(patchClashConfigProvider.select(
        [](const PatchClashConfig &c) { return std::tuple{c.mode, c.mixedPort, c.tun.enable}; }));
    const auto [autoLaunch, showTrayTitle] = ref.watch(appSettingProvider.select(
        [](const AppSettingProps &a) { return std::pair{a.autoLaunch, a.showTrayTitle}; }));
    return TrayState{
        .mode = mode,
        .port = port,
        .autoLaunch = autoLaunch,
        .systemProxy = systemProxy,
        .tunEnable = tunEnable,
        .isStart = started,
        .groups = ref.watch(currentGroupsStateProvider).value,
        .selectedMap = ref.watch(selectedMapProvider),
        .showTrayTitle = showTrayTitle,
        .safeMode = ref.watch(safeModeProvider),
        .hotKeys = trayHotKeys(ref),
    };
}};

const cells::Provider<TrayDelays> trayDelaysProvider{"trayDelaysProvider", [](cells::Ref &ref) {
    const DelayMap delays = ref.watch(delayDataSourceProvider);
    // Returns before the groups and selections are watched, so until the first delay is recorded
    // their changes do not reach this cell.
    if (delays.isEmpty())
        return TrayDelays{};
    // The shown groups decide what is listed, while the full list serves to resolve nested names;
    // swapping these two arguments would lose or add entries.
    return trayDelaysOf(ref.watch(currentGroupsStateProvider).value, ref.watch(groupsProvider), delays,
                        ref.watch(selectedMapProvider),
                        ref.watch(appSettingProvider.select(&AppSettingProps::testUrl)));
}};

const cells::Provider<TrayTitleState> trayTitleStateProvider{"trayTitleStateProvider", [](cells::Ref &ref) {
    const bool show = ref.watch(appSettingProvider.select(&AppSettingProps::showTrayTitle));
    // New samples sit at the end of the list, so the last one is the newest. Older samples
    // dropping out do not matter to the title.
    const Traffic newest = ref.watch(trafficsProvider.select([](const FixedList<Traffic> &samples) {
        const QList<Traffic> &list = samples.list();
        return list.isEmpty() ? Traffic{} : list.last();
    }));
    return TrayTitleState{.traffic = newest, .showTrayTitle = show};
}};

const cells::ProviderFamily<HotKeyAction, HotAction> getHotKeyActionProvider{
    "getHotKeyActionProvider", [](cells::Ref &ref, const HotAction &action) {
        return ref.watch(hotKeyActionsProvider.select([action](const QList<HotKeyAction> &bindings) {
            // The order of the list decides between duplicates: the earlier binding of an action
            // hides later ones.
            for (const HotKeyAction &binding : bindings) {
                if (binding.action == action)
                    return binding;
            }
            // The fallback carries the requested action, so a caller can edit and store it without
            // filling that in.
            return HotKeyAction{.action = action};
        }));
    }};

const cells::FutureProvider<QList<QString>> vpnRouteAddressProvider{"vpnRouteAddressProvider", &computeRoutes,
                                                                    cells::Lifetime::keepAlive};

const cells::FutureProvider<VpnOptions> vpnOptionsProvider{"vpnOptionsProvider", &computeVpnOptions,
                                                           cells::Lifetime::keepAlive};
