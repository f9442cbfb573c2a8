/*
 * Gathers what the tabbed proxies page shows into one comparable value and answers the page's
 * questions from plain data. Cells are read in a single function, which watches the tab state, the
 * settings, the query and the profile; the other functions take values and keep no state, so equal
 * input gives an equal answer. A view reads the content first, asks whether its tab names call for
 * a new controller, and then picks the body from that content and from whether a controller
 * exists.
 */
#include "app/views/shared/proxies/proxies_tab_content.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/profile_state.h"
#include "app/providers/state/proxy_selection.h"
#include "app/widgets/proxy/proxy_geometry.h"

#include "platform/cells/cells.h"

#include <algorithm>

ProxiesTabContent proxiesTabContent(cells::Ref &ref)
{
    const ProxiesTabState state = ref.watch(proxiesTabStateProvider);
    ProxiesTabContent content;
    content.groups = state.groups;
    content.tabNames.reserve(state.groups.size());
    for (const Group &group : state.groups) {
        content.tabNames.push_back(group.name);
        // Each listed group's selection is watched on its own, and a group without one leaves no
        // entry, so a lookup can tell "none" from an empty name.
        if (const std::optional<QString> selected = ref.watch(selectedProxyNameProvider(group.name)))
            content.selectedNames.insert(group.name, *selected);
    }
    content.currentName = state.currentGroupName;
    content.cardType = state.proxyCardType;
    content.layout = ref.watch(proxiesStyleSettingProvider.select([](const ProxiesStyleProps &p) { return p.layout; }));
    content.textScale = ref.watch(themeSettingProvider.select(
        [](const ThemeProps &p) { return p.textScale.enable ? p.textScale.scale : 1.0; }));
    // A query of blanks alone counts as no search, since simplified() strips it to nothing; an
    // empty page then reads as empty rather than as without results.
    content.hasSearchTerms = ref.watch(queryProvider(QueryTag::proxies).select([](const QString &query) {
        return !query.simplified().isEmpty();
    }));
    content.isMobileView = ref.watch(isMobileViewProvider);
    content.profileId = ref.watch(currentProfileProvider.select([](const std::optional<Profile> &profile) {
        return profile ? std::optional<qint64>(profile->id) : std::nullopt;
    }));
    return content;
}

std::optional<QString> selectedNameOf(const ProxiesTabContent &content, const QString &name)
{
    const auto found = content.selectedNames.constFind(name);
    return found == content.selectedNames.cend() ? std::nullopt : std::optional<QString>(*found);
}

ProxiesTabBody proxiesTabBody(const ProxiesTabContent &content, bool hasController)
{
    // Groups without a controller fall through to the line below, so for that moment the page
    // shows an empty state instead of tabs.
    if (!content.groups.isEmpty() && hasController)
        return ProxiesTabBody::tabs;
    return content.hasSearchTerms ? ProxiesTabBody::noResults : ProxiesTabBody::empty;
}

std::optional<TabControllerPlan> tabControllerPlan(const std::optional<QList<QString>> &previousNames,
                                                   const QList<QString> &names,
                                                   const std::optional<QString> &currentName)
{
    // The order counts: [A, B] after [A, B] keeps the controller, while [B, A] asks for a new one.
    if (previousNames && *previousNames == names)
        return std::nullopt;
    if (names.isEmpty())
        return std::nullopt;
    // A missing name gives -1, which is raised to 0. For [A, B, C] a stored C gives length 3 and
    // index 2, and a stored X gives index 0.
    const auto index = currentName ? names.indexOf(*currentName) : -1;
    return TabControllerPlan{.length = int(names.size()), .index = int(std::max<qsizetype>(index, 0))};
}

std::optional<Group> groupAtTab(const QList<Group> &groups, int index)
{
    if (index < 0 || index >= groups.size())
        return std::nullopt;
    return groups.at(index);
}

QString proxiesTabPageKey(const std::optional<qint64> &profileId, const QString &groupName)
{
    // The id leads the key, so groups of one name in two profiles keep separate offsets.
    const QString id = profileId ? QString::number(*profileId) : QStringLiteral("null");
    return id + QStringLiteral("_proxiesTabList_") + groupName;
}

QList<QString> goneGroupNames(const QList<QString> &held, const QList<Group> &groups)
{
    QList<QString> gone;
    for (const QString &name : held) {
        const bool present = std::any_of(groups.cbegin(), groups.cend(),
                                         [&](const Group &group) { return group.name == name; });
        if (!present)
            gone.push_back(name);
    }
    return gone;
}

QList<GroupPickerItem> groupPickerItems(const QList<QString> &names, const std::optional<QString> &currentName)
{
    QList<GroupPickerItem> items;
    items.reserve(names.size());
    // An absent current name equals no string, so then no item is selected.
    for (const QString &name : names)
        items.push_back({.name = name, .selected = currentName == name});
    return items;
}

std::optional<double> groupSelectedScrollTarget(int columns, const Group &group,
                                                const std::optional<QString> &selected, double rowExtent)
{
    return selectedRowOffset(columns, group.all, selected, rowExtent);
}
