#include "app/providers/state/groups_view.h"

#include "app/foundation/text/search_query.h"
#include "app/common/proxies/proxy_delay.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/providers/state/proxy_selection.h"

#include <QHash>

#include <algorithm>

REC_INSTANTIATE(NeedUpdateGroups);

namespace groups_view_detail {

bool hasNow(const std::optional<QString> &now)
{
    return now && !now->isEmpty();
}

// Member lists without their picks, remembered for the raw lists of the
// last build they were made from. A re-read that leaves a group's members as
// they were (the same shared list) gets the very list it got before, which
// compares equal at once, so only the groups that changed cost a pass over
// their members. A raw list is held while it is a key: its storage cannot be
// reused for other members meanwhile.
class StrippedMembers
{
public:
    QList<Proxy> of(const QList<Proxy> &raw)
    {
        const auto found = _last.constFind(raw.constData());
        QList<Proxy> stripped;
        if (found != _last.cend() && found->first.size() == raw.size()) {
            stripped = found->second;
        } else {
            stripped = raw;
            for (Proxy &member : stripped) {
                if (hasNow(member.now))
                    member.now.reset();
            }
        }
        _next.insert(raw.constData(), {raw, stripped});
        return stripped;
    }
    // The lists of this build are the ones the next build looks up.
    void endBuild()
    {
        _last = std::move(_next);
        _next.clear();
    }

private:
    QHash<const Proxy *, std::pair<QList<Proxy>, QList<Proxy>>> _last;
    QHash<const Proxy *, std::pair<QList<Proxy>, QList<Proxy>>> _next;
};

// The group with no current pick of its own or of its members, so that a
// new selection leaves the list equal.
Group withoutSelection(const Group &group, StrippedMembers &stripped)
{
    Group copy = group;
    copy.now.reset();
    if (std::any_of(group.all.cbegin(), group.all.cend(), [](const Proxy &p) { return hasNow(p.now); }))
        copy.all = stripped.of(group.all);
    return copy;
}

bool shownInMode(const Group &group, Mode mode)
{
    switch (mode) {
    case Mode::direct:
        return false;
    case Mode::rule:
        return group.hidden == false;
    case Mode::global:
        return true;
    }
    return false;
}

// Each distinct member is matched once.
QList<Group> filterGroups(const QList<Group> &groups, const SearchQuery &query)
{
    QHash<Proxy, bool> matched;
    QList<Group> out;
    for (const Group &group : groups) {
        QList<Proxy> kept;
        for (const Proxy &member : group.all) {
            auto it = matched.constFind(member);
            if (it == matched.cend()) {
                const QStringList fields = member.searchFields();
                it = matched.insert(member, query.matches(SearchFields(fields.cbegin(), fields.cend())));
            }
            if (*it)
                kept.append(member);
        }
        if (kept.isEmpty())
            continue;
        Group copy = group;
        copy.all = std::move(kept);
        out.append(std::move(copy));
    }
    return out;
}

QList<Group> pageGroups(cells::Ref &ref)
{
    const QString search = ref.watch(queryProvider(QueryTag::proxies));
    return ref.watch(filterGroupsStateProvider(search)).value;
}

ProxyCardType cardType(cells::Ref &ref)
{
    return ref.watch(proxiesStyleSettingProvider.select(&ProxiesStyleProps::cardType));
}

} // namespace groups_view_detail

using namespace groups_view_detail;

const cells::Provider<GroupsState> currentGroupsStateProvider{
    "currentGroupsStateProvider", [](cells::Ref &ref) {
        // Builds run on the event loop; each thread keeps its own lists.
        static thread_local StrippedMembers stripped;
        const Mode mode = ref.watch(patchClashConfigProvider.select(&PatchClashConfig::mode));
        GroupsState state;
        for (const Group &group : ref.watch(groupsProvider)) {
            if (shownInMode(group, mode))
                state.value.append(withoutSelection(group, stripped));
        }
        stripped.endBuild();
        return state;
    }};

const cells::Provider<GroupsState> visibleGroupsStateProvider{
    "visibleGroupsStateProvider", [](cells::Ref &ref) {
        GroupsState current = ref.watch(currentGroupsStateProvider);
        if (!ref.watch(proxiesStyleSettingProvider.select(&ProxiesStyleProps::hideTimeoutProxies)))
            return current;
        const QList<Group> groups = ref.watch(groupsProvider);
        const DelayMap snapshot = ref.watch(delaysAtLastTestBatchProvider);
        const OrderedMap<QString, QString> selectedMap = ref.watch(selectedMapProvider);
        const QString defaultTestUrl = ref.watch(realTestUrlProvider(std::nullopt));
        return GroupsState{.value = computeHideTimeout(groups, defaultTestUrl, snapshot, current.value, selectedMap)};
    }};

const cells::ProviderFamily<GroupsState, QString> filterGroupsStateProvider{
    "filterGroupsStateProvider", [](cells::Ref &ref, const QString &text) {
        GroupsState visible = ref.watch(visibleGroupsStateProvider);
        const SearchQuery query(text);
        if (!query.isNotEmpty())
            return visible;
        return GroupsState{.value = filterGroups(visible.value, query)};
    }};

const cells::Provider<ProxiesListState> proxiesListStateProvider{"proxiesListStateProvider", [](cells::Ref &ref) {
    return ProxiesListState{
        .groups = pageGroups(ref),
        .currentUnfoldSet = ref.watch(unfoldSetProvider),
        .proxyCardType = cardType(ref),
    };
}};

const cells::Provider<ProxiesTabState> proxiesTabStateProvider{"proxiesTabStateProvider", [](cells::Ref &ref) {
    return ProxiesTabState{
        .groups = pageGroups(ref),
        .currentGroupName = ref.watch(currentProfileProvider.select([](const std::optional<Profile> &profile) {
            return profile ? profile->currentGroupName : std::nullopt;
        })),
        .proxyCardType = cardType(ref),
    };
}};

const cells::Provider<ProxiesTabControllerState> proxiesTabControllerStateProvider{
    "proxiesTabControllerStateProvider", [](cells::Ref &ref) {
        return ref.watch(proxiesTabStateProvider.select([](const ProxiesTabState &tabs) {
            ProxiesTabControllerState state{.currentGroupName = tabs.currentGroupName};
            for (const Group &group : tabs.groups)
                state.groupNames.append(group.name);
            return state;
        }));
    }};

const cells::Provider<DelayMap> delaysAtLastTestBatchProvider{
    "delaysAtLastTestBatchProvider", [](cells::Ref &ref) {
        ref.watch(sortNumProvider);
        // Cleared data takes effect at once, without waiting for a batch.
        ref.listen(delayDataSourceProvider.select(&DelayMap::isEmpty), [self = ref](bool empty) mutable {
            if (empty && self.mounted())
                self.invalidateSelf();
        });
        // The delay data is a value that is replaced, never written into:
        // what is read here stays as it was.
        return ref.read(delayDataSourceProvider);
    }};

const cells::Provider<NeedUpdateGroups> needUpdateGroupsProvider{
    "needUpdateGroupsProvider", [](cells::Ref &ref) {
        return NeedUpdateGroups{
            .isProxies =
                ref.watch(currentPageLabelProvider.select([](PageLabel page) { return page == PageLabel::proxies; })),
            .sortNum = ref.watch(sortNumProvider),
            .sortType = ref.watch(proxiesStyleSettingProvider.select(&ProxiesStyleProps::sortType)),
        };
    }};
