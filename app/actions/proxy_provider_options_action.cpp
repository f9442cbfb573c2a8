/*
 * Changes a provider's options in the sheet's scope and writes them into the profile on save. Each
 * control's change is a function from the old options to the new ones, passed through update. Only
 * save touches profilesProvider.
 */
#include "app/actions/proxy_provider_options_action.h"

#include "app/providers/editor_cells.h"
#include "app/providers/profiles.h"
#include "app/models/clash_config/provider_option.h"

#include "platform/cells/container.h"
#include "platform/cells/notifier.h"

using provideroptions::ProviderOption;

const cells::Provider<std::shared_ptr<ProxyProviderOptionsAction>> proxyProviderOptionsActionProvider{
    "proxyProviderOptionsActionProvider",
    [](cells::Ref &ref) { return std::make_shared<ProxyProviderOptionsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

QList<cells::Override> proxyProviderOptionsScope(const ProxyProviderOptions &options)
{
    // inScope builds the action beside the overridden working copy, so its container resolves this
    // sheet's options.
    return {proxyProviderOptionsProvider.overrideWithValue(options), proxyProviderOptionsActionProvider.inScope()};
}

void ProxyProviderOptionsAction::update(const std::function<ProxyProviderOptions(const ProxyProviderOptions &)> &change)
{
    _scope.notifier(proxyProviderOptionsProvider).update([&change](const ProxyProviderOptions &current) {
        return change(current);
    });
}

void ProxyProviderOptionsAction::addOption(ProviderOption option)
{
    // Goes through the virtual update, as do the two setters below, so an override of update sees
    // these changes too.
    update([option](const ProxyProviderOptions &current) { return provideroptions::reset(option, current); });
}

void ProxyProviderOptionsAction::removeOption(ProviderOption option)
{
    update([option](const ProxyProviderOptions &current) { return provideroptions::clear(option, current); });
}

void ProxyProviderOptionsAction::setIpVersion(IpVersion version)
{
    update([version](const ProxyProviderOptions &current) { return provideroptions::withIpVersion(version, current); });
}

bool ProxyProviderOptionsAction::save(qint64 profileId, const QString &name)
{
    const ProxyProviderOptions options = _scope.read(proxyProviderOptionsProvider);
    // The options are merged into the profile that updateProfile hands over, so no earlier read of
    // the profile is written back.
    _scope.notifier(profilesProvider).updateProfile(profileId, [&](const Profile &profile) {
        return provideroptions::withProviderOptions(profile, name, options);
    });
    return true;
}
