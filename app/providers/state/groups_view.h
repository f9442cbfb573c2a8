#pragma once

// The chain from the groups the core reports to what the proxies page, the
// group cards, the tray menu and the hot keys list:
//   1. `currentGroupsStateProvider`: the groups the outbound mode shows,
//      without their current selections;
//   2. `visibleGroupsStateProvider`: less the members that failed the last
//      delay-test batch, when the user hides them;
//   3. `filterGroupsStateProvider(text)`: only the members that match the
//      search, groups left empty dropped;
//   4. the records of the page's list and tab layouts.
// No cell reorders groups or members: the raw list comes sorted. Selections
// and delays are left out of the lists so that they stay equal when only
// those change; the rows watch them through proxy_selection.h. Every cell is
// disposed when nothing watches it.

#include "app/enum/settings_enums.h"
#include "app/models/delay_state.h"
#include "app/models/proxies_view_state.h"

#include "platform/cells/provider.h"

// The record whose change makes the application fetch the groups again:
// entering the proxies page, a finished delay-test batch, a new sort order.
struct NeedUpdateGroups : Record<NeedUpdateGroups>
{
    bool isProxies = false;
    qint64 sortNum = 0;
    ProxiesSortType sortType = ProxiesSortType::none;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&NeedUpdateGroups::isProxies, "isProxies"),
            field(&NeedUpdateGroups::sortNum, "sortNum"),
            field(&NeedUpdateGroups::sortType, "sortType"),
        };
    }
    static constexpr std::string_view typeName = "NeedUpdateGroups";
};
REC_EXTERN(NeedUpdateGroups);

// `direct`: none; `rule`: those whose hidden flag is false (no flag counts
// as hidden); `global`: all. Each without its own or its members' `now`.
extern const cells::Provider<GroupsState> currentGroupsStateProvider;
// With `hideTimeoutProxies` on, the members whose delay in the last batch
// is 0 or less are left out, except the group's current pick and members
// that lead to a proxy that is never tested; a group that would be left
// empty keeps all its members.
extern const cells::Provider<GroupsState> visibleGroupsStateProvider;
// The visible groups reduced to the members whose name or type holds every
// word of the search text (in any case); without words, unchanged.
extern const cells::ProviderFamily<GroupsState, QString> filterGroupsStateProvider;
// The proxies page in the list layout, for the page's search text.
extern const cells::Provider<ProxiesListState> proxiesListStateProvider;
// The proxies page in the tab layout, with the current profile's last tab.
extern const cells::Provider<ProxiesTabState> proxiesTabStateProvider;
// The tab names and the current tab: unchanged when only members change.
extern const cells::Provider<ProxiesTabControllerState> proxiesTabControllerStateProvider;
// The delays as they stood when the last batch of delay tests completed (or
// the data was cleared): results of a batch under way hide nothing until it
// ends.
extern const cells::Provider<DelayMap> delaysAtLastTestBatchProvider;
extern const cells::Provider<NeedUpdateGroups> needUpdateGroupsProvider;
