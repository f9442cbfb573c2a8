/*
 * Derives the navigation pages from watched cells, each step feeding the next: outbound mode and
 * groups give a has-proxies flag, that flag and the log setting filter the page table, the view
 * width narrows the result, and the shown label and its index are picked from what is left. The
 * table and the simple mode flag start as null pointers and are overridden at start-up, so the
 * code that uses them handles null. The dashboard, further tools and overlay offset cells are
 * small projections of settings and view state.
 */
#include "app/providers/state/navigation_state.h"

#include "app/foundation/base/constants.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"

#include <algorithm>

const cells::Provider<std::shared_ptr<const PageTable>> navigationTableProvider{
    "navigationTableProvider", [](cells::Ref &) { return std::shared_ptr<const PageTable>(); }};

const cells::Provider<std::shared_ptr<const SimpleModeFlag>> simpleModeFlagProvider{
    "simpleModeFlagProvider", [](cells::Ref &) { return std::shared_ptr<const SimpleModeFlag>(); }};

const cells::Provider<bool> hasCurrentGroupsProvider{"hasCurrentGroupsProvider", [](cells::Ref &ref) {
    const Mode mode = ref.watch(patchClashConfigProvider.select(&PatchClashConfig::mode));
    // Direct mode returns before the groups are watched, so this run does not depend on them.
    if (mode == Mode::direct)
        return false;
    const QList<Group> &groups = ref.watch(groupsProvider);
    if (mode == Mode::global)
        return !groups.isEmpty();
    // An empty group list gives false here, as it does in global mode.
    return std::any_of(groups.begin(), groups.end(), [](const Group &g) { return g.hidden == false; });
}};

const cells::Provider<NavigationItemsState> navigationItemsStateProvider{
    "navigationItemsStateProvider", [](cells::Ref &ref) {
        // Before initialisation the groups are not consulted: one stored profile is enough to
        // count as having proxies.
        const bool hasProxies =
            ref.watch(initProvider)
                ? ref.watch(hasCurrentGroupsProvider)
                : ref.watch(profilesProvider.select([](const QList<Profile> &profiles) { return !profiles.isEmpty(); }));
        const bool openLogs = ref.watch(appSettingProvider.select(&AppSettingProps::openLogs));
        const auto table = ref.watch(navigationTableProvider);
        if (!table)
            return NavigationItemsState{};
        // Read, not watched: the flag's owner invalidates this cell.
        const auto simpleMode = ref.read(simpleModeFlagProvider);
        // A missing flag counts as on: the negated pointer test short-circuits before isOn() is
        // called.
        return NavigationItemsState{.value = table->getItems(hasProxies, openLogs, !simpleMode || simpleMode->isOn())};
    }};

const cells::Provider<NavigationItemsState> currentNavigationItemsStateProvider{
    "currentNavigationItemsStateProvider", [](cells::Ref &ref) {
        const double width = ref.watch(viewWidthProvider);
        return ref.watch(navigationItemsStateProvider).forViewWidth(width);
    }};

// With items labelled A and B, label B stays B and label C becomes A. The empty check has to come
// first, because first() needs at least one item.
PageLabel shownPageLabelOf(PageLabel label, const QList<NavigationItem> &items)
{
    if (items.isEmpty())
        return label;
    const bool offered =
        std::any_of(items.begin(), items.end(), [label](const NavigationItem &item) { return item.label == label; });
    return offered ? label : items.first().label;
}

const cells::Provider<PageLabel> shownPageLabelProvider{"shownPageLabelProvider", [](cells::Ref &ref) {
    return shownPageLabelOf(ref.watch(currentPageLabelProvider), ref.watch(currentNavigationItemsStateProvider).value);
}};

const cells::Provider<NavigationState> navigationStateProvider{"navigationStateProvider", [](cells::Ref &ref) {
    const PageLabel label = ref.watch(shownPageLabelProvider);
    QList<NavigationItem> items = ref.watch(currentNavigationItemsStateProvider).value;
    // Taken before the list is moved into the state below. The label comes from the same list, so
    // it is found unless the list is empty.
    const qint64 index = NavigationState::indexOf(items, label);
    return NavigationState{.pageLabel = label,
                           .navigationItems = std::move(items),
                           .viewMode = ref.watch(viewModeProvider),
                           .locale = ref.watch(appSettingProvider.select(&AppSettingProps::locale)),
                           .currentIndex = index};
}};

const cells::Provider<DashboardState> dashboardStateProvider{"dashboardStateProvider", [](cells::Ref &ref) {
    return DashboardState{.dashboardWidgets =
                              ref.watch(appSettingProvider.select(&AppSettingProps::dashboardWidgets))};
}};

const cells::Provider<MoreToolsSelectorState> moreToolsSelectorStateProvider{
    "moreToolsSelectorStateProvider", [](cells::Ref &ref) {
        const ViewMode viewMode = ref.watch(viewModeProvider);
        // Selecting the filtered list keeps page changes that leave it equal from rebuilding this
        // cell.
        const auto kept = ref.watch(navigationItemsStateProvider.select(
            [viewMode](const NavigationItemsState &state) { return moreToolsItems(state.value, viewMode); }));
        return MoreToolsSelectorState{.navigationItems = kept.value};
    }};

const cells::Provider<double> overlayTopOffsetProvider{"overlayTopOffsetProvider", [](cells::Ref &ref) {
    // With the strip the offset is 64 + 92 = 156.
    const bool headerStrip = ref.watch(isMobileViewProvider) && ref.watch(versionProvider) > 10;
    return headerStrip ? 64 + kHeaderHeight : 64.0;
}};
