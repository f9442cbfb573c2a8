/*
 * Finds cycles in a graph whose nodes are names of proxies and groups, and uses the result to
 * report issues, check candidate dialers and prepare the proxies sent to the core. DialerGraph
 * turns groups and dialers into edges. DialLoops numbers its nodes, condenses them into components
 * and spreads bit sets over these to learn which dialers loop through which group. Membership
 * loops use a simpler graph of groups alone. StoredGroups combines both results for one profile's
 * data, and the summaries are cached in that data, so repeated checks share one computation.
 */
#include "app/providers/state/proxy_loops.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>

namespace proxyloops {

namespace {

QList<QString> membersOf(const ProxyGroup &group)
{
    return group.proxies.value_or(QList<QString>{});
}

bool isEmptyText(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

// One bit per dialer edge, in 32-bit words, for each component.
class ComponentBits
{
public:
    // The word count rounds up, so 33 edges take two words per component. All rows lie in one
    // array, with `component * _words` as the start of a row.
    ComponentBits(int components, int edges)
        : _words((edges + 31) / 32)
        , _bits(size_t(components) * size_t(_words), 0)
    {
    }

    [[nodiscard]] int words() const { return _words; }
    [[nodiscard]] std::uint32_t *of(int component) { return _bits.data() + size_t(component) * size_t(_words); }
    [[nodiscard]] const std::uint32_t *of(int component) const
    {
        return _bits.data() + size_t(component) * size_t(_words);
    }
    // Edge 33 is bit 1 of word 1: 33 / 32 = 1 and 33 % 32 = 1.
    void set(int component, int bit) { of(component)[bit / 32] |= std::uint32_t(1) << (bit % 32); }
    [[nodiscard]] bool test(int component, int bit) const
    {
        return (of(component)[bit / 32] >> (bit % 32)) & 1U;
    }
    // Component `into` |= component `from`.
    void merge(int into, int from)
    {
        std::uint32_t *target = of(into);
        const std::uint32_t *source = of(from);
        for (int w = 0; w < _words; ++w)
            target[w] |= source[w];
    }

private:
    int _words;
    std::vector<std::uint32_t> _bits;
};

} // namespace

// Tarjan's search with `calls` in place of recursion. `visit` is the order of discovery, `low` the
// earliest open node known to be reachable, and `stack` holds the nodes not yet given a component.
// With 0 -> 1 -> 0, node 1 sees node 0 and gets low 0, node 0 then closes as a root and both
// become component 0. With 0 -> 1 alone, node 1 becomes component 0 and node 0 component 1.
std::vector<int> _componentsOf(const std::vector<std::vector<int>> &successors)
{
    const int n = int(successors.size());
    std::vector<int> visit(size_t(n), -1);
    std::vector<int> low(size_t(n), 0);
    std::vector<int> component(size_t(n), -1);
    std::vector<int> stack;
    // The open calls of the search: a node and its next successor to try.
    struct Call
    {
        int node;
        size_t next;
    };
    std::vector<Call> calls;
    int nextVisit = 0;
    int nextComponent = 0;
    const auto enter = [&](int v) {
        visit[size_t(v)] = low[size_t(v)] = nextVisit++;
        stack.push_back(v);
        calls.push_back({v, 0});
    };
    for (int root = 0; root < n; ++root) {
        if (visit[size_t(root)] != -1)
            continue;
        enter(root);
        while (!calls.empty()) {
            Call &call = calls.back();
            const int v = call.node;
            const std::vector<int> &next = successors[size_t(v)];
            if (call.next < next.size()) {
                // The position must advance before `enter`, whose push may reallocate `calls` and
                // leave `call` dangling. A visited successor counts for `low` only while it has no
                // component, which means that it is still on `stack`; a finished one cannot lead
                // back here.
                const int w = next[call.next++];
                if (visit[size_t(w)] == -1)
                    enter(w);
                else if (component[size_t(w)] == -1)
                    low[size_t(v)] = std::min(low[size_t(v)], visit[size_t(w)]);
                continue;
            }
            // Nothing below `v` reached an earlier open node, so `v` and what lies above it on
            // `stack` form one complete component.
            if (low[size_t(v)] == visit[size_t(v)]) {
                int popped = -1;
                do {
                    popped = stack.back();
                    stack.pop_back();
                    component[size_t(popped)] = nextComponent;
                } while (popped != v);
                ++nextComponent;
            }
            calls.pop_back();
            if (!calls.empty()) {
                // Stands in for the return from a recursive call: the parent can reach whatever
                // the finished node reached.
                const int parent = calls.back().node;
                low[size_t(parent)] = std::min(low[size_t(parent)], low[size_t(v)]);
            }
        }
    }
    return component;
}

OrderedSet<QString> _namesOnLoops(const MembershipGraph &graph)
{
    const QList<QString> &keys = graph.keys();
    QHash<QString, int> indexOf;
    indexOf.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        indexOf.insert(keys.at(i), int(i));
    std::vector<std::vector<int>> successors(size_t(keys.size()));
    graph.forEach([&](const QString &key, const QList<QString> &members) {
        std::vector<int> &out = successors[size_t(indexOf.value(key))];
        for (const QString &member : members) {
            // Members that are not groups in the graph are plain proxies and cannot continue a
            // membership loop, so they get no edge.
            if (const auto it = indexOf.constFind(member); it != indexOf.cend())
                out.push_back(it.value());
        }
    });
    const std::vector<int> component = _componentsOf(successors);
    std::vector<int> sizes(size_t(keys.size()), 0);
    for (const int c : component)
        ++sizes[size_t(c)];
    OrderedSet<QString> out;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const std::vector<int> &next = successors[size_t(i)];
        // A group that lists itself is a component of one, so the size alone would miss it.
        if (sizes[size_t(component[size_t(i)])] > 1 || std::find(next.cbegin(), next.cend(), int(i)) != next.cend())
            out.insert(keys.at(i));
    }
    return out;
}

// `path` and `steps` grow and shrink together, so at a hit `path` holds the open chain. For A: [B,
// C], B: [D], C: [A], where D is no group, the search enters B, skips D, drops B, enters C and
// returns A, C, A. A start that the graph lacks has null members and ends the search at once.
std::optional<QList<QString>> _loopFrom(const QString &name, const MembershipGraph &graph)
{
    struct Step
    {
        const QList<QString> *members;
        qsizetype next;
    };
    QSet<QString> visited;
    QList<QString> path{name};
    std::vector<Step> steps{{graph.find(name), 0}};
    while (!steps.empty()) {
        Step &step = steps.back();
        if (!step.members || step.next >= step.members->size()) {
            steps.pop_back();
            path.removeLast();
            continue;
        }
        const QString &member = step.members->at(step.next++);
        // Tested before `visited`, which never receives the start name, so that coming back to it
        // counts as the loop.
        if (member == name) {
            path.append(name);
            return path;
        }
        const QList<QString> *members = graph.find(member);
        // A visited name stays marked after its step is dropped: it was searched without finding a
        // way back, and searching it again would only repeat that.
        if (!members || visited.contains(member))
            continue;
        visited.insert(member);
        path.append(member);
        steps.push_back({members, 0});
    }
    return std::nullopt;
}

bool _takesInEveryProxy(const ProxyGroup &group)
{
    return (group.includeAll.value_or(false) || group.includeAllProxies.value_or(false)) && isEmptyText(group.filter)
           && isEmptyText(group.excludeFilter) && isEmptyText(group.excludeType);
}

// The member names must be complete before the dialers are filtered by them, and the dialing
// proxies known before the groups that take them all in. Proxy edges go in first, so a group with
// the name of a dialing proxy replaces that proxy's edge by its own members.
DialerGraph::DialerGraph(const QList<ProxyGroup> &groups, const OrderedMap<QString, QString> &dialers)
{
    for (const ProxyGroup &group : groups) {
        for (const QString &member : membersOf(group))
            memberNames.insert(member);
    }
    dialers.forEach([&](const QString &proxy, const QString &dialer) {
        if (memberNames.contains(proxy))
            memberDialers.insert(proxy, dialer);
    });
    memberDialers.forEach([&](const QString &proxy, const QString &dialer) { edges.insert(proxy, {dialer}); });
    const QList<QString> &dialing = memberDialers.keys();
    for (const ProxyGroup &group : groups) {
        const bool everyProxy = _takesInEveryProxy(group);
        QList<QString> next = membersOf(group);
        if (everyProxy)
            next += dialing;
        edges.insert(group.name, std::move(next));
        // `edges` keeps the last group of a name, so `everyProxyGroups` has to forget what an
        // earlier group of that name put in.
        groupSet.insert(group.name);
        if (everyProxy)
            everyProxyGroups.insert(group.name);
        else if (everyProxyGroups.contains(group.name))
            everyProxyGroups.remove(group.name);
    }
    // Built last, from the final edges, so that a replaced edge leaves no trace in the reverse
    // direction.
    edges.forEach([&](const QString &node, const QList<QString> &next) {
        for (const QString &successor : next)
            incoming[successor].append(node);
    });
}

// Works in two phases. The part that does not depend on the candidate, the set of nodes that can
// reach `name`, is computed once by walking `incoming` backwards. The returned function then walks
// forward from a candidate within that set, so a candidate outside it gives an empty result right
// away. With G: [p] and no dialer for p, `reaching` is {G}, and the candidate G yields {G}.
std::function<OrderedSet<QString>(const QString &)> DialerGraph::loopsOf(const QString &name) const
{
    if (!memberNames.contains(name))
        return [](const QString &) { return OrderedSet<QString>{}; };
    const bool noDialer = !memberDialers.contains(name);
    const bool isGroup = groupSet.contains(name);

    QSet<QString> reaching;
    QList<QString> stack = incoming.value(name);
    // While `name` has no dialer, `edges` has no link to it from the groups that take in every
    // proxy. Choosing a dialer would create those links, so they count here already.
    if (noDialer)
        stack += everyProxyGroups.items();
    while (!stack.isEmpty()) {
        const QString entry = stack.takeLast();
        // For a plain proxy the walk stops at `name`, because its present dialer is what the
        // candidate would replace. A group of that name keeps its member edges, so it is walked
        // through.
        if ((!isGroup && entry == name) || reaching.contains(entry))
            continue;
        reaching.insert(entry);
        stack += incoming.value(entry);
    }

    // The edges and groups are captured by copy, so the function can outlive the graph;
    // `dialerLoopsOf` builds the graph as a temporary.
    return [name, noDialer, reaching = std::move(reaching), graph = edges,
            everyProxyGroups = everyProxyGroups](const QString &candidate) {
        OrderedSet<QString> result;
        if (candidate == name) {
            result.insert(name);
            return result;
        }
        // Depth first in successor order; a group that takes in every proxy
        // also leads to `name`, which it takes in once `name` has a dialer.
        struct Step
        {
            const QList<QString> *next;
            qsizetype at;
            bool toName;
        };
        std::vector<Step> steps;
        const auto enter = [&](const QString &node) {
            if (!reaching.contains(node) || result.contains(node))
                return;
            result.insert(node);
            steps.push_back({graph.find(node), 0, noDialer && everyProxyGroups.contains(node)});
        };
        enter(candidate);
        while (!steps.empty()) {
            Step &step = steps.back();
            if (step.next && step.at < step.next->size()) {
                // `at` advances before `enter` runs, since a push can move the steps and
                // invalidate `step`.
                enter(step.next->at(step.at++));
            } else if (step.toName) {
                // Cleared before entering `name`, so the extra link is followed once and the step
                // can then be dropped.
                step.toName = false;
                enter(name);
            } else {
                steps.pop_back();
            }
        }
        return result;
    };
}

// Dialer `j` is proxy `j` and its target, and bit `j` stands for it in both bit sets. `outward` of
// a component says that proxy `j` can be reached from it, `inward` that it can be reached from
// target `j`. A group with both bits lies on the way from the target back to the proxy. With G:
// [p] and p dialing G, both names share component 0, bit 0 is set in both sets, p is looping and G
// gets the issue p -> G.
DialLoops::DialLoops(const QList<ProxyGroup> &groups, const OrderedMap<QString, QString> &dialers)
{
    const DialerGraph graph(groups, dialers);
    const QList<QString> &proxies = graph.memberDialers.keys();
    const QList<QString> targets = graph.memberDialers.values();
    const int edgeCount = int(proxies.size());
    // Without dialers there is nothing to report, and past this point `edges` has at least one
    // node, which `max_element` below relies on.
    if (edgeCount == 0)
        return;

    // Gives names dense numbers in order of first appearance, successors included, so that the
    // component search can work on indices.
    QHash<QString, int> number;
    const auto numbered = [&](const QString &name) {
        if (!number.contains(name))
            number.insert(name, int(number.size()));
    };
    graph.edges.forEach([&](const QString &node, const QList<QString> &next) {
        numbered(node);
        for (const QString &successor : next)
            numbered(successor);
    });
    std::vector<std::vector<int>> successors(size_t(number.size()));
    graph.edges.forEach([&](const QString &node, const QList<QString> &next) {
        std::vector<int> &out = successors[size_t(number.value(node))];
        out.reserve(size_t(next.size()));
        for (const QString &successor : next)
            out.push_back(number.value(successor));
    });
    const std::vector<int> component = _componentsOf(successors);
    const int componentCount = *std::max_element(component.cbegin(), component.cend()) + 1;
    std::vector<std::vector<int>> nodesOf(static_cast<size_t>(componentCount));
    for (size_t v = 0; v < component.size(); ++v)
        nodesOf[size_t(component[v])].push_back(int(v));

    ComponentBits outward(componentCount, edgeCount);
    ComponentBits inward(componentCount, edgeCount);
    std::vector<int> targetNode(size_t(edgeCount), -1);
    for (int j = 0; j < edgeCount; ++j) {
        outward.set(component[size_t(number.value(proxies.at(j)))], j);
        // A target can lack a number when a group of the proxy's name replaced the dialer edge and
        // nothing else mentions the target. It then stays -1 and takes no part in the reachability
        // tests.
        if (const auto it = number.constFind(targets.at(j)); it != number.cend())
            targetNode[size_t(j)] = it.value();
        // A proxy that dials itself is left out of `inward`; otherwise its bit would spread to
        // what it leads to, although the loop passes through no other node.
        if (targets.at(j) != proxies.at(j) && targetNode[size_t(j)] >= 0)
            inward.set(component[size_t(targetNode[size_t(j)])], j);
    }

    // Each component's neighbours along the edges, once each. Successors
    // always have smaller ids, so increasing order sees them complete.
    std::vector<int> seen(size_t(componentCount), -1);
    // `seen[d]` stores the last component that visited `d`, which removes duplicates without
    // clearing the array for each `c`.
    const auto forEachNeighbour = [&](int c, const auto &visit) {
        for (const int v : nodesOf[size_t(c)]) {
            for (const int s : successors[size_t(v)]) {
                const int d = component[size_t(s)];
                if (d == c || seen[size_t(d)] == c)
                    continue;
                seen[size_t(d)] = c;
                visit(d);
            }
        }
    };
    for (int c = 0; c < componentCount; ++c)
        forEachNeighbour(c, [&](int d) { outward.merge(c, d); });
    // The second pass uses the same component numbers, so marks left from the first would make it
    // skip neighbours.
    std::fill(seen.begin(), seen.end(), -1);
    // Decreasing order, because predecessors have larger ids: `inward` of `c` is complete before
    // it is passed on to its successors.
    for (int c = componentCount - 1; c >= 0; --c)
        forEachNeighbour(c, [&](int d) { inward.merge(d, c); });

    QHash<QString, int> edgeOfProxy;
    for (int j = 0; j < edgeCount; ++j) {
        edgeOfProxy.insert(proxies.at(j), j);
        const bool selfDial = targets.at(j) == proxies.at(j);
        // Asks whether the target reaches the proxy instead of comparing their components, because
        // a group of the proxy's name may have replaced the edge between the two.
        if (selfDial
            || (targetNode[size_t(j)] >= 0 && outward.test(component[size_t(targetNode[size_t(j)])], j)))
            loopingProxies.insert(proxies.at(j));
    }

    for (const QString &group : graph.groupSet) {
        const int v = number.value(group);
        const int c = component[size_t(v)];
        const std::vector<int> &next = successors[size_t(v)];
        const bool onCycle = nodesOf[size_t(c)].size() >= 2 || std::find(next.cbegin(), next.cend(), v) != next.cend();
        const int own = edgeOfProxy.value(group, -1);
        // The exact test for dialer `j`. A self-dial concerns only the group of that very name. A
        // group named like the proxy trivially reaches itself, so it must lie on a real cycle;
        // other groups need the outward bit. In both cases the target must also lead to the group.
        const auto counts = [&](int j) {
            const QString &proxy = proxies.at(j);
            if (targets.at(j) == proxy)
                return group == proxy;
            const bool through = group != proxy ? outward.test(c, j) : onCycle;
            return through && inward.test(c, j);
        };
        // Candidates word by word: the inward edges that could count, and
        // the group's own edge; the exact test decides each.
        const std::uint32_t *in = inward.of(c);
        const std::uint32_t *out = outward.of(c);
        CustomIssues issues;
        for (int w = 0; w < inward.words(); ++w) {
            // On a cycle the outward bits are not used as a filter, which may admit extra
            // candidates for `counts` to reject. The group's own edge is added by hand because a
            // self-dial has no inward bit.
            std::uint32_t mask = in[w] & (onCycle ? ~std::uint32_t(0) : out[w]);
            if (own >= 0 && own / 32 == w)
                mask |= std::uint32_t(1) << (own % 32);
            while (mask) {
                // Takes the lowest set bit, and the next line clears it. In word 1 a mask of
                // binary 1010 gives 33 and then 35, so issues come out in dialer order.
                const int j = w * 32 + std::countr_zero(mask);
                mask &= mask - 1;
                if (counts(j))
                    issues.append(DialerLoopIssue{.proxy = proxies.at(j), .target = targets.at(j)});
            }
        }
        if (!issues.isEmpty())
            issuesByGroup.insert(group, issues);
    }
}

// `_first` and `_count` describe the storage of the data's list without owning it, so `holds` is
// meaningful only while that storage stays in place.
StoredGroups::StoredGroups(const CustomProfileData &data)
    : _first(data.proxyGroups.constData())
    , _count(data.proxyGroups.size())
{
    for (const ProxyGroup &group : data.proxyGroups) {
        ++nameCounts[group.name];
        membersByName.insert(group.name, membersOf(group));
    }
    looping = _namesOnLoops(membersByName);
    dialerLoops = _dialLoopsIn(data).issuesByGroup;
}

bool StoredGroups::holds(const ProxyGroup &group) const
{
    // Compares addresses as integers, since ordering pointers into unrelated objects is
    // unspecified. The remainder test rejects an address that falls inside an element.
    const auto at = reinterpret_cast<std::uintptr_t>(&group);
    const auto first = reinterpret_cast<std::uintptr_t>(_first);
    return _count > 0 && at >= first && at < first + std::uintptr_t(_count) * sizeof(ProxyGroup)
           && (at - first) % sizeof(ProxyGroup) == 0;
}

const StoredGroups &_storedGroupsOf(const CustomProfileData &data)
{
    return *data._storedGroups.get([&] { return std::make_shared<const StoredGroups>(data); });
}

const DialLoops &_dialLoopsIn(const CustomProfileData &data)
{
    return *data._profileDialLoops.get(
        [&] { return std::make_shared<const DialLoops>(data.proxyGroups, data.dialers); });
}

} // namespace proxyloops

using namespace proxyloops;

std::optional<QList<QString>> proxyGroupLoop(const ProxyGroup &group, const QList<ProxyGroup> &groups)
{
    MembershipGraph graph;
    for (const ProxyGroup &stored : groups) {
        if (stored.id != group.id)
            graph.insert(stored.name, stored.proxies.value_or(QList<QString>{}));
    }
    // Inserted last, so the edited group also wins over a different stored group of the same name.
    // Its stored form was skipped by id, so after a rename the old name no longer leads anywhere.
    graph.insert(group.name, group.proxies.value_or(QList<QString>{}));
    return _loopFrom(group.name, graph);
}

std::function<OrderedSet<QString>(const QString &)>
dialerLoopsOf(const QList<ProxyGroup> &groups, const OrderedMap<QString, QString> &dialers, const QString &proxy)
{
    return DialerGraph(groups, dialers).loopsOf(proxy);
}

OrderedSet<QString> dialerLoop(const QString &candidate, const QList<ProxyGroup> &groups,
                               const OrderedMap<QString, QString> &dialers, const QString &proxy)
{
    return dialerLoopsOf(groups, dialers, proxy)(candidate);
}

QList<JsonMap> appProxiesPayload(const QList<CustomProxy> &appProxies, const OrderedMap<qint64, QString> &proxyDialers,
                                 const QList<ProxyGroup> &proxyGroups)
{
    QSet<QString> used;
    for (const ProxyGroup &group : proxyGroups) {
        for (const QString &member : group.proxies.value_or(QList<QString>{}))
            used.insert(member);
    }
    // Dialers are stored by proxy id but the graph works on names, so they are translated here,
    // for listed proxies only.
    OrderedMap<QString, QString> dialersByName;
    for (const CustomProxy &proxy : appProxies) {
        const QString name = proxy.name();
        if (!used.contains(name))
            continue;
        if (const QString *dialer = proxyDialers.find(proxy.id))
            dialersByName.insert(name, *dialer);
    }
    const OrderedSet<QString> looping = DialLoops(proxyGroups, dialersByName).loopingProxies;

    static const QString dialerKey = QStringLiteral("dialer-proxy");
    QList<JsonMap> out;
    for (const CustomProxy &proxy : appProxies) {
        const QString name = proxy.name();
        if (!used.contains(name))
            continue;
        const QString *dialer = proxyDialers.find(proxy.id);
        // Without a dialer, or with one that loops, the key is removed below; only the second case
        // is logged.
        const bool keep = dialer && !looping.contains(name);
        // Definitions keep keys in any letter case: a stored dialer under
        // another spelling must not reach the core past the dialer table.
        Json definition = proxy.definition.json();
        // The loop header does not advance, because `erase` already returns the next position.
        // "Dialer-Proxy" is removed in any case, while the exact "dialer-proxy" stays only if it
        // is about to be overwritten.
        for (auto it = definition.begin(); it != definition.end();) {
            const QString key = QString::fromStdString(it.key());
            if (key.compare(dialerKey, Qt::CaseInsensitive) == 0 && !(keep && key == dialerKey))
                it = definition.erase(it);
            else
                ++it;
        }
        if (keep)
            definition[dialerKey.toStdString()] = rec::toJsonText(*dialer);
        else if (dialer)
            commonPrint().log(QStringLiteral("Dropped the dialer of ") + name + QStringLiteral(": ") + *dialer
                                  + QStringLiteral(" leads back to it"),
                              LogLevel::warning);
        out.append(JsonMap(std::move(definition)));
    }
    return out;
}
