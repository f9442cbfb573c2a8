/*
 * Turns a hand pick into a debounced selection change or a warning, depending on the group's type.
 */
#include "app/views/shared/proxies/select_group_proxy.h"

#include "app/l10n/l10n.h"
#include "app/actions/proxies_action.h"
#include "app/providers/dialogs.h"
#include "app/providers/state/proxy_selection.h"

#include "platform/cells/cells.h"

void selectGroupProxy(cells::ProviderContainer &container, const QString &groupName, GroupType groupType,
                      const QString &proxyName)
{
    switch (groupType) {
    case GroupType::Selector:
    case GroupType::URLTest:
    case GroupType::Fallback: {
        const bool computed = groupType != GroupType::Selector;
        const std::optional<QString> stored = container.read(proxyNameProvider(groupName));
        // With A pinned in a URLTest group, a tap on A sends an empty name and a tap on B sends B.
        // A Selector group sends the tapped name even when it is already stored.
        const QString name = computed && stored == proxyName ? QString() : proxyName;
        container.read(proxiesActionProvider)->changeProxyDebounce(groupName, name);
        return;
    }
    case GroupType::LoadBalance:
    case GroupType::Relay:
        dialogs().showNotifier(currentAppLocalizations().notSelectedTip(), MessageLevel::warning);
        return;
    }
}
