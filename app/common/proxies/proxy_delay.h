#pragma once

// Where a proxy name leads through the selections of nested groups, the
// delay shown for it, and the sorting and hiding of group members by delay.
// Pure functions of plain values: they run on the event loop and inside the
// groups job alike.

#include "app/models/delay_state.h"
#include "app/models/proxies_view_state.h"

// One resolution from `state`: follows each group's current selection down
// to a proxy, or to the last group whose selection is empty. A group met a
// second time on the way (a stale selection map can loop) ends the walk at
// that group, as if it had no selection.
[[nodiscard]] SelectedProxyState getRealSelectedProxyState(const SelectedProxyState &state,
                                                           const QList<Group> &groups,
                                                           const OrderedMap<QString, QString> &selectedMap);

// The resolution of `proxyName` from the starting state.
[[nodiscard]] SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups,
                                                               const OrderedMap<QString, QString> &selectedMap);

// The delay to show for `proxyName`: that of the proxy it leads to, at the
// test URL of the last group passed (else `defaultTestUrl`); 0 when none is
// recorded.
[[nodiscard]] DelayState computeProxyDelayState(const DelayMap &delayMap, const QList<Group> &groups,
                                                const QString &proxyName,
                                                const OrderedMap<QString, QString> &selectedMap,
                                                const QString &defaultTestUrl);

// The groups in their order, each with its members sorted: by name (code
// units), or by delay in the order of `DelayState::compareTo`.
[[nodiscard]] QList<Group> computeSort(const QString &defaultTestUrl, const DelayMap &delayMap,
                                       const QList<Group> &groups, const OrderedMap<QString, QString> &selectedMap,
                                       ProxiesSortType sortType);

// The visible groups in their order, each without the members whose last
// test failed (a recorded delay below 1). The current selection, members
// that lead to a proxy that is never tested (Reject, Pass, Dns, ...) and
// members without a record stay; a group left empty keeps all its members.
[[nodiscard]] QList<Group> computeHideTimeout(const QList<Group> &groups, const QString &defaultTestUrl,
                                              const DelayMap &delayMap, const QList<Group> &visibleGroups,
                                              const OrderedMap<QString, QString> &selectedMap);

// The key of a pending delay test: the URL, U+0000 and the proxy name.
[[nodiscard]] QString delayTestKey(const QString &testUrl, const QString &proxyName);
