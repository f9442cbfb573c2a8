#pragma once

// Loops in a custom profile: groups that contain themselves through other
// groups (membership loops), and proxies whose dialer chain leads back to
// them (dial loops). Pure functions over immutable values; names compare
// exactly. Every walk keeps its own explicit stack, so an imported chain of
// any length cannot exhaust the call stack.

#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/foundation/records/json_map.h"

#include <QHash>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace proxyloops {

// Group name to its member names, in group order.
using MembershipGraph = OrderedMap<QString, QList<QString>>;

// Strongly connected components (Tarjan) of nodes 0..n-1 given their
// successor lists: one component id per node. Components are numbered as
// they complete, so a component that another reaches has the smaller id.
[[nodiscard]] std::vector<int> _componentsOf(const std::vector<std::vector<int>> &successors);

// The group names of `graph` that lie on a membership loop, in key order: in
// a component of several groups, or listing themselves.
[[nodiscard]] OrderedSet<QString> _namesOnLoops(const MembershipGraph &graph);

// The first loop that a depth-first search in member order finds from
// `name` back to it: the names from `name` to `name`; none without one.
[[nodiscard]] std::optional<QList<QString>> _loopFrom(const QString &name, const MembershipGraph &graph);

// Whether the group includes every proxy of the profile without narrowing
// them by a filter, an exclude filter or an excluded type.
[[nodiscard]] bool _takesInEveryProxy(const ProxyGroup &group);

// Group membership and dialers as one graph: proxies lead to their dialer,
// groups to their members.
class DialerGraph
{
public:
    DialerGraph(const QList<ProxyGroup> &groups, const OrderedMap<QString, QString> &dialers);

    // Every name a group lists.
    QSet<QString> memberNames;
    // The dialer entries of listed proxies, in the dialer map's order.
    OrderedMap<QString, QString> memberDialers;
    // Node to successors: proxies to their dialer, then groups to their
    // members (and to every dialing proxy when they take in every proxy).
    OrderedMap<QString, QList<QString>> edges;
    OrderedSet<QString> groupSet;
    // Groups that take in every proxy; the last group of a name decides.
    OrderedSet<QString> everyProxyGroups;
    // The reverse of `edges`.
    QHash<QString, QList<QString>> incoming;

    // For the proxy `name`, a check of candidate dialers: the names on the
    // loop that choosing the candidate would close, in walk order; empty
    // when it closes none. A proxy that no group lists never loops.
    [[nodiscard]] std::function<OrderedSet<QString>(const QString &candidate)> loopsOf(const QString &name) const;
};

// The dial loops of a list of groups and a dialer map (proxy name to dialer).
class DialLoops
{
public:
    DialLoops(const QList<ProxyGroup> &groups, const OrderedMap<QString, QString> &dialers);

    // Proxies whose own dialer leads back to them.
    OrderedSet<QString> loopingProxies;
    // Group name to the dial loops that pass through the group, in dialer
    // order; only groups with at least one.
    OrderedMap<QString, CustomIssues> issuesByGroup;
};

// The membership summary of one profile's data, read by the checks of each
// stored group.
class StoredGroups
{
public:
    explicit StoredGroups(const CustomProfileData &data);

    // Whether `group` is the very value the data holds (not an equal copy).
    [[nodiscard]] bool holds(const ProxyGroup &group) const;

    QHash<QString, int> nameCounts;
    // A later group of one name replaces the members of an earlier one.
    MembershipGraph membersByName;
    OrderedSet<QString> looping;
    // The issues by group of the data's dial loops.
    OrderedMap<QString, CustomIssues> dialerLoops;

private:
    const ProxyGroup *_first = nullptr;
    qsizetype _count = 0;
};

// The summaries of a data value, made on first use and kept with the value.
[[nodiscard]] const StoredGroups &_storedGroupsOf(const CustomProfileData &data);
[[nodiscard]] const DialLoops &_dialLoopsIn(const CustomProfileData &data);

} // namespace proxyloops

// The membership loop of `group` (edited, perhaps not stored) among the
// stored groups, which it replaces by id: from its name back to it.
[[nodiscard]] std::optional<QList<QString>> proxyGroupLoop(const ProxyGroup &group, const QList<ProxyGroup> &groups);

// The candidate check of `proxy` over a fresh graph (the dialer picker).
[[nodiscard]] std::function<OrderedSet<QString>(const QString &candidate)>
dialerLoopsOf(const QList<ProxyGroup> &groups, const OrderedMap<QString, QString> &dialers, const QString &proxy);

// The names on the loop that dialing `proxy` through `candidate` closes.
[[nodiscard]] OrderedSet<QString> dialerLoop(const QString &candidate, const QList<ProxyGroup> &groups,
                                             const OrderedMap<QString, QString> &dialers, const QString &proxy);

// The custom proxies a custom profile sends to the core: those its groups
// list, each with "dialer-proxy" set from the dialer table (custom-proxy id
// to dialer name), or without it when that dialer leads back to the proxy
// (logged at warning).
[[nodiscard]] QList<JsonMap> appProxiesPayload(const QList<CustomProxy> &appProxies,
                                               const OrderedMap<qint64, QString> &proxyDialers,
                                               const QList<ProxyGroup> &proxyGroups);
