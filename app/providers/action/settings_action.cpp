#include "app/providers/action/settings_action.h"

#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

namespace {

// Stores `change` applied to a copy of the proxies style when the copy
// differs; answers whether it did.
template <class Change>
bool updateProxiesStyle(cells::ProviderContainer &container, Change change)
{
    const ProxiesStyleProps current = container.read(proxiesStyleSettingProvider);
    ProxiesStyleProps next = current;
    change(next);
    if (next == current)
        return false;
    container.notifier(proxiesStyleSettingProvider).setValue(std::move(next));
    return true;
}

} // namespace

bool SettingsAction::setProxiesType(ProxiesType type)
{
    return updateProxiesStyle(_container, [type](ProxiesStyleProps &p) { p.type = type; });
}

bool SettingsAction::setProxiesSortType(ProxiesSortType sortType)
{
    return updateProxiesStyle(_container, [sortType](ProxiesStyleProps &p) { p.sortType = sortType; });
}

bool SettingsAction::setProxiesLayout(ProxiesLayout layout)
{
    return updateProxiesStyle(_container, [layout](ProxiesStyleProps &p) { p.layout = layout; });
}

bool SettingsAction::setProxyCardType(ProxyCardType cardType)
{
    return updateProxiesStyle(_container, [cardType](ProxiesStyleProps &p) { p.cardType = cardType; });
}

bool SettingsAction::setProxiesIconStyle(ProxiesIconStyle iconStyle)
{
    return updateProxiesStyle(_container, [iconStyle](ProxiesStyleProps &p) { p.iconStyle = iconStyle; });
}

bool SettingsAction::setHideTimeoutProxies(bool hide)
{
    return updateProxiesStyle(_container, [hide](ProxiesStyleProps &p) { p.hideTimeoutProxies = hide; });
}

const cells::Provider<std::shared_ptr<SettingsAction>> settingsActionProvider{
    "settingsActionProvider", [](cells::Ref &ref) { return std::make_shared<SettingsAction>(ref.container()); },
    cells::Lifetime::keepAlive};
