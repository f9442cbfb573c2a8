#include "app/providers/action/settings_action.h"

#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

// The dashboard's switches.

void SettingsAction::setTunEnabled(bool enabled)
{
    _container.notifier(patchClashConfigProvider).update([enabled](const PatchClashConfig &config) {
        PatchClashConfig next = config;
        next.tun.enable = enabled;
        return next;
    });
}

void SettingsAction::setSystemProxyEnabled(bool enabled)
{
    _container.notifier(networkSettingProvider).update([enabled](const NetworkProps &props) {
        NetworkProps next = props;
        next.systemProxy = enabled;
        return next;
    });
}

void SettingsAction::setDashboardWidgets(const QList<DashboardWidget> &widgets)
{
    _container.notifier(appSettingProvider).update([&widgets](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.dashboardWidgets = widgets;
        return next;
    });
}

void SettingsAction::setHideIp(bool hideIp)
{
    _container.notifier(appSettingProvider).update([hideIp](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.hideIp = hideIp;
        return next;
    });
}

const cells::Provider<std::shared_ptr<SettingsAction>> settingsActionProvider{
    "settingsActionProvider", [](cells::Ref &ref) { return std::make_shared<SettingsAction>(ref.container()); },
    cells::Lifetime::keepAlive};
