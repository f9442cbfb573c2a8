#pragma once

// What ties the running state and the settings to the system: whether the
// proxy is started or suspended on the current Wi-Fi network, the record the
// system-proxy manager follows, whether the system DNS is taken over, what
// the status-bar menu and its title show, the binding of each hot key, and
// the VPN routes and options that go with every start of the core's
// listener. The tray cells select only the fields the menu shows, so a
// settings change the menu does not show does not rebuild it.
//
// `vpnRouteAddressProvider` and `vpnOptionsProvider` are kept alive for the
// life of the container; every other cell is disposed when unwatched.

#include "app/models/hot_key_action.h"
#include "app/models/proxies_view_state.h"
#include "app/models/shell_state.h"
#include "app/models/vpn_options.h"

#include "platform/cells/async.h"
#include "platform/cells/provider.h"


// The run time is set.
extern const cells::Provider<bool> isStartProvider;
// The current Wi-Fi name is among the excluded names, compared exactly
// (case and blanks count); false while no name is known.
extern const cells::Provider<bool> suspendProvider;
// Started, with the core connected, and not suspended, with the network
// settings' system-proxy switch and bypass domains and the mixed port.
extern const cells::Provider<ProxyState> proxyStateProvider;
// With `autoSetSystemDns` on and safe mode off: the core is started, TUN is
// on in the general settings and the core may run it.
extern const cells::Provider<bool> shouldPatchSystemDnsProvider;
// The status-bar menu: mode, port, switches, the groups of the outbound
// mode with the saved selections, and the hot keys it shows as shortcuts.
extern const cells::Provider<TrayState> trayStateProvider;
// The recorded delays of the members of the groups the menu lists; empty
// while no delay exists at all, and a group without any result is absent.
extern const cells::Provider<TrayDelays> trayDelaysProvider;
// The newest traffic sample (zero without one) and whether the title shows.
extern const cells::Provider<TrayTitleState> trayTitleStateProvider;
// The first binding of the action, else one with no key and no modifiers.
extern const cells::ProviderFamily<HotKeyAction, HotAction> getHotKeyActionProvider;
// The VPN routes: the general settings' TUN routes (the whole address space
// when none) less its excluded routes and, with `bypassPrivateRoute`, the
// private ranges; computed on a worker; empty when both lists are empty.
extern const cells::FutureProvider<QList<QString>> vpnRouteAddressProvider;
// The options of the next start of the listener. Safe mode turns both
// `enable` and `systemProxy` off, and so does, for `systemProxy`, a local
// proxy that asks for credentials (the system's proxy settings cannot carry
// them).
extern const cells::FutureProvider<VpnOptions> vpnOptionsProvider;
