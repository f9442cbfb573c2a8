/*
 * Holds the settings cells and the three ways between them and a whole `Config`: one provider
 * gathers the sections into a record, one function turns a record into start-up seeds, and one
 * pushes a record into the running cells. Each of the three has to name every section. A section
 * left out of the gathering would be saved as its default, one left out of the seeds would start
 * from its default, and one left out of the push would keep its old value through a restore.
 */
#include "app/providers/settings_cells.h"

using cells::Lifetime;

const cells::NotifierProvider<CurrentProfileId> currentProfileIdProvider{"currentProfileIdProvider"};
const cells::NotifierProvider<HotKeyActions> hotKeyActionsProvider{"hotKeyActionsProvider"};
const cells::NotifierProvider<AppSetting> appSettingProvider{"appSettingProvider"};
const cells::NotifierProvider<DavSetting> davSettingProvider{"davSettingProvider"};
const cells::NotifierProvider<NetworkSetting> networkSettingProvider{"networkSettingProvider"};
const cells::NotifierProvider<VpnSetting> vpnSettingProvider{"vpnSettingProvider"};
const cells::NotifierProvider<ThemeSetting> themeSettingProvider{"themeSettingProvider"};
const cells::NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider{"proxiesStyleSettingProvider"};
// Lives on without a listener. With the default lifetime its last value would go with the last
// listener, and the next read would begin again from the seed.
const cells::NotifierProvider<WindowSetting> windowSettingProvider{"windowSettingProvider", Lifetime::keepAlive};
const cells::NotifierProvider<PatchClashConfigNotifier> patchClashConfigProvider{"patchClashConfigProvider"};
const cells::NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider{"excludeSSIDsProvider"};
const cells::NotifierProvider<LookupEndpointsSetting> lookupEndpointsProvider{"lookupEndpointsProvider"};

// Watching each section has two effects: a change in one of them makes a new record, and the
// auto-dispose sections stay alive while something listens here. Designated initialisers have to
// follow the declared order of the `Config` fields, so a new section goes in at the place of its
// field.
const cells::Provider<Config> configProvider{"configProvider", [](cells::Ref &ref) {
                                                 return Config{
                                                     .currentProfileId = ref.watch(currentProfileIdProvider),
                                                     .hotKeyActions = ref.watch(hotKeyActionsProvider),
                                                     .appSettingProps = ref.watch(appSettingProvider),
                                                     .davProps = ref.watch(davSettingProvider),
                                                     .networkProps = ref.watch(networkSettingProvider),
                                                     .vpnProps = ref.watch(vpnSettingProvider),
                                                     .themeProps = ref.watch(themeSettingProvider),
                                                     .proxiesStyleProps = ref.watch(proxiesStyleSettingProvider),
                                                     .windowProps = ref.watch(windowSettingProvider),
                                                     .patchClashConfig = ref.watch(patchClashConfigProvider),
                                                     .excludeSSIDs = ref.watch(excludeSSIDsProvider),
                                                     .lookupEndpoints = ref.watch(lookupEndpointsProvider),
                                                 };
                                             }};

// The sections are seeded just as `config` holds them, without the `ensureControllerSecret` step
// that `writeConfig` has. Each override names its own cell, so the order of the list carries no
// meaning.
QList<cells::Override> buildConfigOverrides(const Config &config)
{
    return {
        appSettingProvider.overrideWithValue(config.appSettingProps),
        windowSettingProvider.overrideWithValue(config.windowProps),
        vpnSettingProvider.overrideWithValue(config.vpnProps),
        networkSettingProvider.overrideWithValue(config.networkProps),
        themeSettingProvider.overrideWithValue(config.themeProps),
        currentProfileIdProvider.overrideWithValue(config.currentProfileId),
        davSettingProvider.overrideWithValue(config.davProps),
        hotKeyActionsProvider.overrideWithValue(config.hotKeyActions),
        proxiesStyleSettingProvider.overrideWithValue(config.proxiesStyleProps),
        patchClashConfigProvider.overrideWithValue(config.patchClashConfig),
        excludeSSIDsProvider.overrideWithValue(config.excludeSSIDs),
        lookupEndpointsProvider.overrideWithValue(config.lookupEndpoints),
    };
}

void writeConfig(cells::ProviderContainer &container, const Config &config)
{
    // Without the batch, watchers of `configProvider` could see records that mix old and new
    // sections while the twelve values are set one after another.
    container.batch([&] {
        container.notifier(appSettingProvider).setValue(config.appSettingProps);
        container.notifier(windowSettingProvider).setValue(config.windowProps);
        container.notifier(vpnSettingProvider).setValue(config.vpnProps);
        container.notifier(networkSettingProvider).setValue(config.networkProps);
        container.notifier(themeSettingProvider).setValue(config.themeProps);
        container.notifier(currentProfileIdProvider).setValue(config.currentProfileId);
        container.notifier(davSettingProvider).setValue(config.davProps);
        container.notifier(hotKeyActionsProvider).setValue(config.hotKeyActions);
        container.notifier(proxiesStyleSettingProvider).setValue(config.proxiesStyleProps);
        // The one section changed on its way in: afterwards the cell may differ from
        // `config.patchClashConfig`.
        container.notifier(patchClashConfigProvider).setValue(config.patchClashConfig.ensureControllerSecret());
        container.notifier(excludeSSIDsProvider).setValue(config.excludeSSIDs);
        container.notifier(lookupEndpointsProvider).setValue(config.lookupEndpoints);
    });
}
