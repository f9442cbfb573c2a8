#pragma once

// The settings document in memory: one cell per section of `Config`, and
// `configProvider`, which puts the sections back together. The sections hold
// no logic; their callers change them with copies of the records.
//
// Start-up seeds the sections with `buildConfigOverrides` of the loaded
// document. All but `windowSettingProvider` are auto-dispose: the
// app-state manager keeps them alive by listening to `configProvider` for
// the life of the application, and saves the document 600 ms after the last
// change. A section dropped and read again starts from the start-up
// document, not from its last value.

#include "app/models/config.h"
#include "app/providers/notifier_mixin.h"

#include "platform/cells/cells.h"

class CurrentProfileId : public StartsFromDefault<std::optional<qint64>> {};
class HotKeyActions : public StartsFromDefault<QList<HotKeyAction>> {};
class AppSetting : public StartsFromDefault<AppSettingProps> {};
// None: no WebDAV server set up.
class DavSetting : public StartsFromDefault<std::optional<DAVProps>> {};
class NetworkSetting : public StartsFromDefault<NetworkProps> {};
class VpnSetting : public StartsFromDefault<VpnProps> {};
class ThemeSetting : public StartsFromDefault<ThemeProps> {};
class ProxiesStyleSetting : public StartsFromDefault<ProxiesStyleProps> {};
class WindowSetting : public StartsFromDefault<WindowProps> {};
class PatchClashConfigNotifier : public StartsFromDefault<PatchClashConfig> {};
// The Wi-Fi network names on which the proxy is suspended.
class ExcludeSSIDs : public StartsFromDefault<QList<QString>> {};
// The addresses of the lookup services and the release host.
class LookupEndpointsSetting : public StartsFromDefault<LookupEndpoints> {};

// In the order of the `Config` fields they hold.
extern const cells::NotifierProvider<CurrentProfileId> currentProfileIdProvider;
extern const cells::NotifierProvider<HotKeyActions> hotKeyActionsProvider;
extern const cells::NotifierProvider<AppSetting> appSettingProvider;
extern const cells::NotifierProvider<DavSetting> davSettingProvider;
extern const cells::NotifierProvider<NetworkSetting> networkSettingProvider;
extern const cells::NotifierProvider<VpnSetting> vpnSettingProvider;
extern const cells::NotifierProvider<ThemeSetting> themeSettingProvider;
extern const cells::NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider;
extern const cells::NotifierProvider<WindowSetting> windowSettingProvider;
extern const cells::NotifierProvider<PatchClashConfigNotifier> patchClashConfigProvider;
extern const cells::NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider;
extern const cells::NotifierProvider<LookupEndpointsSetting> lookupEndpointsProvider;

// The whole document, made of the current sections: what is saved, backed
// up and written at exit.
extern const cells::Provider<Config> configProvider;

// The twelve start-up seeds, one section of `config` each.
[[nodiscard]] QList<cells::Override> buildConfigOverrides(const Config &config);

// Replaces every section with that of `config` (the restore of a backup),
// watchers told once at the end. The general section first passes through
// `ensureControllerSecret`, so an open controller always has a secret and a
// closed one none.
void writeConfig(cells::ProviderContainer &container, const Config &config);
