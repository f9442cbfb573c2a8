/*
 * Follows proxy names through nested group selections and uses where they end to show delays, sort
 * members and hide failed ones. The functions that resolve names build an index from group name to
 * group, and resolve walks it; delayStateOf then joins the result with the delay recorded at the
 * chosen test URL. The index holds pointers into the caller's group list, so it is good for one
 * call only and the list must not change meanwhile.
 */
#include "app/common/proxies/proxy_delay.h"

#include "app/foundation/text/text_helpers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace proxy_delay_detail {

using GroupIndex = QHash<QString, const Group *>;

// The first group of each name, as `getGroup` finds it.
GroupIndex indexGroups(const QList<Group> &groups)
{
    GroupIndex index;
    index.reserve(groups.size());
    // By reference, because the index keeps the address of the list's own element; the address of
    // a loop copy would dangle.
    for (const Group &group : groups) {
        // QHash::insert replaces an existing entry, so without this check the last of two groups
        // with one name would win.
        if (!index.contains(group.name))
            index.insert(group.name, &group);
    }
    return index;
}

// With A selecting B and B selecting the proxy p1, a start at A ends with the name p1 and the test
// URL of B.
SelectedProxyState resolve(SelectedProxyState state, const GroupIndex &groups,
                           const OrderedMap<QString, QString> &selectedMap)
{
    if (state.proxyName.isEmpty())
        return state;
    // Set for every name that is not empty, also for a plain proxy where the walk ends at once.
    state.group = true;
    QSet<QString> visited;
    while (true) {
        const Group *group = groups.value(state.proxyName);
        // A name without a group is the end of the walk. For a loop A, B, A the second meeting
        // with A returns A, with the test URL of B.
        if (!group || visited.contains(group->name))
            return state;
        visited.insert(group->name);
        const QString selected = group->getCurrentSelectedName(selectedMap.value(group->name));
        if (selected.isEmpty())
            return state;
        state.proxyName = selected;
        // Overwritten at each step, also with nothing: when the innermost group has no URL, the
        // caller's fallback applies and not the URL of an outer group.
        state.testUrl = group->testUrl;
    }
}

QString urlOf(const std::optional<QString> &testUrl, const QString &fallback)
{
    return StringNullExt::takeFirstValid(testUrl.value_or(QString()), {fallback});
}

// The recorded delay; none when nothing is recorded.
std::optional<qint64> recordedDelay(const DelayMap &delayMap, const QString &url, const QString &proxyName)
{
    // Delays are kept by URL first and then by proxy name, so a result measured at another URL
    // does not count here.
    const auto *byProxy = delayMap.find(url);
    if (!byProxy)
        return std::nullopt;
    const auto *delay = byProxy->find(proxyName);
    // An entry can exist without a delay; it gives the same answer as a missing one.
    return delay ? *delay : std::nullopt;
}

DelayState delayStateOf(const DelayMap &delayMap, const GroupIndex &groups, const QString &proxyName,
                        const OrderedMap<QString, QString> &selectedMap, const QString &defaultTestUrl)
{
    const SelectedProxyState state = resolve(SelectedProxyState{.proxyName = proxyName}, groups, selectedMap);
    const QString url = urlOf(state.testUrl, defaultTestUrl);
    // No record becomes 0 here. computeHideTimeout calls recordedDelay itself, since it must tell
    // a missing record from a recorded 0.
    return DelayState{.delay = recordedDelay(delayMap, url, state.proxyName).value_or(0), .group = state.group};
}

bool isUntestedType(const QString &type)
{
    static const QSet<QString> types{QStringLiteral("Reject"),  QStringLiteral("RejectDrop"),
                                     QStringLiteral("Pass"),    QStringLiteral("PassRule"),
                                     QStringLiteral("Rematch"), QStringLiteral("Compatible"),
                                     QStringLiteral("Dns")};
    return types.contains(type);
}

} // namespace proxy_delay_detail

using namespace proxy_delay_detail;

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState &state, const QList<Group> &groups,
                                             const OrderedMap<QString, QString> &selectedMap)
{
    return resolve(state, indexGroups(groups), selectedMap);
}

SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups,
                                                 const OrderedMap<QString, QString> &selectedMap)
{
    return resolve(SelectedProxyState{.proxyName = proxyName}, indexGroups(groups), selectedMap);
}

DelayState computeProxyDelayState(const DelayMap &delayMap, const QList<Group> &groups, const QString &proxyName,
                                  const OrderedMap<QString, QString> &selectedMap, const QString &defaultTestUrl)
{
    return delayStateOf(delayMap, indexGroups(groups), proxyName, selectedMap, defaultTestUrl);
}

QList<Group> computeSort(const QString &defaultTestUrl, const DelayMap &delayMap, const QList<Group> &groups,
                         const OrderedMap<QString, QString> &selectedMap, ProxiesSortType sortType)
{
    if (sortType == ProxiesSortType::none)
        return groups;
    const GroupIndex index = indexGroups(groups);
    QList<Group> sorted;
    sorted.reserve(groups.size());
    for (const Group &group : groups) {
        // Sorting works on a copy, so the caller's groups, which the index points into, keep their
        // order.
        Group copy = group;
        if (sortType == ProxiesSortType::name) {
            std::stable_sort(copy.all.begin(), copy.all.end(),
                             [](const Proxy &a, const Proxy &b) { return a.name < b.name; });
        } else {
            // Each member's delay once, not inside the comparison.
            const QString url = urlOf(group.testUrl, defaultTestUrl);
            // The group's own URL, or else the default, is passed on as the fallback. A member
            // that is a plain proxy has no URL of its own and is looked up at that one.
            QList<std::pair<DelayState, Proxy>> keyed;
            keyed.reserve(copy.all.size());
            for (const Proxy &member : copy.all)
                keyed.append({delayStateOf(delayMap, index, member.name, selectedMap, url), member});
            // Stable, so members that compare equal keep their order within the group.
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return a.first.compareTo(b.first) < 0; });
            copy.all.clear();
            for (auto &[delay, member] : keyed)
                copy.all.append(std::move(member));
        }
        sorted.append(std::move(copy));
    }
    return sorted;
}

QList<Group> computeHideTimeout(const QList<Group> &groups, const QString &defaultTestUrl, const DelayMap &delayMap,
                                const QList<Group> &visibleGroups, const OrderedMap<QString, QString> &selectedMap)
{
    // Index and types come from all groups, not just the visible ones, because a visible member
    // may lead through a group that is not shown.
    const GroupIndex index = indexGroups(groups);
    QHash<QString, QString> typeOf;
    for (const Group &group : groups) {
        for (const Proxy &member : group.all)
            typeOf.insert(member.name, member.type);
    }
    QHash<QString, SelectedProxyState> resolved;
    // Remembers each name's resolution, so a proxy listed in many groups is walked once. The
    // reference points into the hash and may be invalid after the next insertion, so it must not
    // be kept past the next call.
    const auto resolution = [&](const QString &name) -> const SelectedProxyState & {
        auto it = resolved.find(name);
        if (it == resolved.end())
            it = resolved.insert(name, resolve(SelectedProxyState{.proxyName = name}, index, selectedMap));
        return *it;
    };

    QList<Group> out;
    out.reserve(visibleGroups.size());
    for (const Group &group : visibleGroups) {
        const QString url = urlOf(group.testUrl, defaultTestUrl);
        // The current selection is worked out on the group from the full list; the visible one
        // stands in only when its name is not indexed.
        const Group *known = index.value(group.name, &group);
        const QString current = known->getCurrentSelectedName(selectedMap.value(group.name));
        QList<Proxy> kept;
        for (const Proxy &member : group.all) {
            const SelectedProxyState &state = resolution(member.name);
            const auto delay = recordedDelay(delayMap, urlOf(state.testUrl, url), state.proxyName);
            // A record of -1 or 0 drops the member unless an exception applies; 250 keeps it. The
            // type looked up is that of the proxy the member leads to, not the member's own.
            if (member.name == current || isUntestedType(typeOf.value(state.proxyName)) || !delay || *delay >= 1)
                kept.append(member);
        }
        Group copy = group;
        // When no member would stay, the copy keeps its full list, so a group whose tests all
        // failed does not turn empty.
        if (!kept.isEmpty())
            copy.all = std::move(kept);
        out.append(std::move(copy));
    }
    return out;
}

// The separator keeps pairs apart that would otherwise join to the same text, such as "ab" with
// "c" and "a" with "bc".
QString delayTestKey(const QString &testUrl, const QString &proxyName)
{
    return testUrl + QChar(u'\0') + proxyName;
}
