/*
 * Checks a custom profile and keeps enough state to re-check only what an edit touches. A call to
 * issues() first tries checkEdited against the previous data; when that refuses, checkAll rebuilds
 * the name indexes, the integer graph and the per-group results. Group membership and dialer links
 * share one graph, whose components and searches yield the membership loops and the dial loops.
 * Per-group parts are joined by compose and collected by result(), so a changed part must be
 * composed again before it shows. ProfileDataReuse does the similar job one step earlier, for the
 * data being checked.
 */
#include "app/providers/state/profile_check.h"

#include "app/providers/state/custom_issues.h"
#include "app/providers/state/proxy_loops.h"

#include <QSet>

#include <algorithm>

namespace profile_check_detail {

// Returns a reference in both cases, the shared empty list standing in for a group without
// members, so callers can iterate without a copy. It must not outlive the group.
const QList<QString> &membersOf(const ProxyGroup &group)
{
    static const QList<QString> none;
    return group.proxies ? *group.proxies : none;
}

// The nodes reached from `starts` along `successors`, `starts` included.
std::vector<char> reachedFrom(const std::vector<int> &starts, const std::vector<std::vector<int>> &successors)
{
    std::vector<char> reached(successors.size(), 0);
    std::vector<int> stack(starts);
    // Nodes are marked when pushed, not when popped, so a node found by the search enters the
    // stack once and cycles end.
    for (const int start : starts)
        reached[size_t(start)] = 1;
    while (!stack.empty()) {
        const int node = stack.back();
        stack.pop_back();
        for (const int next : successors[size_t(node)]) {
            if (!reached[size_t(next)]) {
                reached[size_t(next)] = 1;
                stack.push_back(next);
            }
        }
    }
    return reached;
}

// Turns each edge round: 0 to 1 and 0 to 2 become 1 to 0 and 2 to 0. Searching the result from a
// node finds everything that leads to it.
std::vector<std::vector<int>> reversed(const std::vector<std::vector<int>> &successors)
{
    std::vector<std::vector<int>> out(successors.size());
    for (size_t node = 0; node < successors.size(); ++node) {
        for (const int next : successors[node])
            out[size_t(next)].push_back(int(node));
    }
    return out;
}

} // namespace profile_check_detail

using namespace profile_check_detail;

CustomProfileIssues ProfileCheck::issues(const CustomProfileData &data, const QList<CustomProxy> &proxies,
                                         const QList<Rule> &rules, const ProfileOverrides &overrides)
{
    // Must run before _data is replaced, since it compares the new data with the old. Without
    // earlier data there is nothing to compare and the full check runs.
    const bool edited = _data && checkEdited(data, proxies, rules, overrides);
    _data = data;
    if (edited)
        return result();
    // Stored only on the full path: a successful edited check has already found these three equal
    // to the kept ones.
    _proxies = proxies;
    _rules = rules;
    _overrides = overrides;
    checkAll(data, proxies);
    // Two groups share a name, so names do not identify nodes and the pure checks answer instead.
    if (!_incremental)
        return customProfileIssues(data, proxies, rules, overrides);
    checkRules(data, rules);
    checkNames(data, overrides);
    checkDialers(data);
    return result();
}

void ProfileCheck::checkAll(const CustomProfileData &data, const QList<CustomProxy> &proxies)
{
    const QList<ProxyGroup> &groups = data.proxyGroups;
    _groupCount = int(groups.size());
    _groupIndex.clear();
    _groupIndex.reserve(_groupCount);
    // Stays false until the last line, so the early return on a duplicate name leaves the
    // half-built state marked unusable for checkEdited.
    _incremental = false;
    for (int i = 0; i < _groupCount; ++i) {
        if (_groupIndex.contains(groups.at(i).name))
            return;
        _groupIndex.insert(groups.at(i).name, i);
    }
    _listed.clear();
    for (const ProxyGroup &group : groups) {
        for (const QString &member : membersOf(group))
            ++_listed[member];
    }
    _dialing.clear();
    _dialingTargets.clear();
    _dialingIndex.clear();
    // Dialer entries of unlisted proxies are skipped. With 3 groups, the first two listed proxies
    // that share no group's name become nodes 3 and 4. A proxy named like a group stays in
    // _dialing but gets no node of its own.
    data.dialers.forEach([&](const QString &proxy, const QString &dialer) {
        if (!_listed.contains(proxy))
            return;
        _dialing.append(proxy);
        _dialingTargets.append(dialer);
        if (!_groupIndex.contains(proxy))
            _dialingIndex.insert(proxy, _groupCount + int(_dialingIndex.size()));
    });
    // Sized only now, when the number of dialing nodes is final; nodeOf also needs both indexes
    // complete before any edge is added.
    _successors.assign(size_t(_groupCount) + size_t(_dialingIndex.size()), {});
    _memberEnds.assign(size_t(_groupCount), 0);
    for (qsizetype j = 0; j < _dialing.size(); ++j) {
        // Looked up in _dialingIndex, not through nodeOf, so a proxy named like a group yields -1
        // and its dialer link is not added to that group's edges. checkDialLoops handles that case
        // by search.
        const int proxy = _dialingIndex.value(_dialing.at(j), -1);
        const int target = nodeOf(_dialingTargets.at(j));
        if (proxy >= 0 && target >= 0)
            _successors[size_t(proxy)].push_back(target);
    }
    _groups.assign(size_t(_groupCount), {});
    for (int i = 0; i < _groupCount; ++i) {
        resolve(i, data);
        checkHead(i, data);
    }
    // Needs the edges of every group, hence the separate pass after all of them are resolved.
    _looping = namesOnLoops();
    for (int i = 0; i < _groupCount; ++i) {
        if (_looping[size_t(i)])
            _groups[size_t(i)].loop = loopFrom(i);
    }
    _loopingProxies = {};
    // The returned list of changed groups is not needed, as every group is composed next.
    checkDialLoops();
    for (int i = 0; i < _groupCount; ++i)
        compose(i);
    _dialingProxies.clear();
    // Keeps unlisted proxies too; checkDialers filters them by the listing of the moment, which an
    // edit may change.
    for (const CustomProxy &proxy : proxies) {
        QString name = proxy.name();
        if (data.dialers.find(name))
            _dialingProxies.emplace_back(proxy.id, std::move(name));
    }
    _incremental = true;
}

bool ProfileCheck::checkEdited(const CustomProfileData &data, const QList<CustomProxy> &proxies,
                               const QList<Rule> &rules, const ProfileOverrides &overrides)
{
    const CustomProfileData &last = *_data;
    // Only group fields may differ for the kept results to be reused. Any other difference, or a
    // group with another id or name at its position, returns false and leads to the full check.
    if (!_incremental || data.proxyGroups.size() != last.proxyGroups.size() || data.proxies != last.proxies
        || data.dialers != last.dialers || data.ruleTargets != last.ruleTargets
        || data.proxyProviders != last.proxyProviders || data.ruleProviders != last.ruleProviders
        || proxies != _proxies || rules != _rules || overrides != _overrides)
        return false;
    std::vector<int> changed;
    for (int i = 0; i < _groupCount; ++i) {
        const ProxyGroup &now = data.proxyGroups.at(i);
        const ProxyGroup &before = last.proxyGroups.at(i);
        if (now.id != before.id || now.name != before.name)
            return false;
        if (!(now == before))
            changed.push_back(i);
    }
    if (changed.empty())
        return true;

    // Which member names the edit lists for the first time or no longer.
    QHash<QString, int> counts;
    // Nets removals against additions over all edited groups: a name moved from one edited group
    // to another ends at 0 and is skipped below.
    for (const int i : changed) {
        for (const QString &member : membersOf(last.proxyGroups.at(i)))
            --counts[member];
        for (const QString &member : membersOf(data.proxyGroups.at(i)))
            ++counts[member];
    }
    bool namedChanged = false;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() == 0)
            continue;
        const int before = _listed.value(it.key());
        const int after = before + it.value();
        // Only crossing zero matters. A count going from 2 to 1 leaves the name listed; 1 to 0
        // unlists it.
        if ((before > 0) == (after > 0))
            continue;
        // A proxy with a dialer joins or leaves the dial graph: check anew.
        if (data.dialers.find(it.key()))
            return false;
        namedChanged = namedChanged || data.proxies.contains(it.key());
    }
    // Applied in a second pass, once no name can force a full check any more. Names that drop to
    // zero are removed, because other methods test listing with contains().
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int after = _listed.value(it.key()) + it.value();
        if (after > 0)
            _listed.insert(it.key(), after);
        else
            _listed.remove(it.key());
    }

    // The node numbers still hold here, since group names, dialers and the set of dialing proxies
    // are unchanged; only the edges of the edited groups need rebuilding.
    for (const int i : changed) {
        resolve(i, data);
        checkHead(i, data);
    }
    _looping = namesOnLoops();
    // Only a group that reaches an edited one can find another loop.
    std::vector<std::vector<int>> members(static_cast<size_t>(_groupCount));
    for (int i = 0; i < _groupCount; ++i)
        members[size_t(i)] = membershipOf(i);
    // Walks membership backwards from the edited groups. If A lists B and B lists C, an edit to C
    // selects all three, while a group that leads to none of them keeps its loop.
    const std::vector<char> reaching = reachedFrom(changed, reversed(members));
    std::vector<char> stale(size_t(_groupCount), 0);
    for (const int i : changed)
        stale[size_t(i)] = 1;
    for (int i = 0; i < _groupCount; ++i) {
        if (!reaching[size_t(i)])
            continue;
        std::optional<QList<QString>> loop = _looping[size_t(i)] ? loopFrom(i) : std::nullopt;
        if (loop != _groups[size_t(i)].loop) {
            _groups[size_t(i)].loop = std::move(loop);
            stale[size_t(i)] = 1;
        }
    }
    // Copied because checkDialLoops rebuilds the set; the comparison below decides whether the
    // dialer issues need another run.
    const OrderedSet<QString> loopingBefore = _loopingProxies;
    for (const int i : checkDialLoops())
        stale[size_t(i)] = 1;
    for (int i = 0; i < _groupCount; ++i) {
        if (stale[size_t(i)])
            compose(i);
    }
    if (namedChanged) {
        checkRules(data, rules);
        checkNames(data, overrides);
    }
    if (namedChanged || _loopingProxies != loopingBefore)
        checkDialers(data);
    return true;
}

// Group names take precedence over dialing proxies. The result is -1 for a name that is neither,
// such as a proxy without a dialer.
int ProfileCheck::nodeOf(const QString &name) const
{
    if (const auto it = _groupIndex.constFind(name); it != _groupIndex.cend())
        return it.value();
    return _dialingIndex.value(name, -1);
}

void ProfileCheck::resolve(int group, const CustomProfileData &data)
{
    const ProxyGroup &g = data.proxyGroups.at(group);
    std::vector<int> &out = _successors[size_t(group)];
    out.clear();
    for (const QString &member : membersOf(g)) {
        if (const int node = nodeOf(member); node >= 0)
            out.push_back(node);
    }
    // Recorded before the extra edges go in. For a group listing group 1 and proxy node 3, with
    // nodes 3 and 4 dialing and every proxy taken in, the edges are 1, 3, 3, 4 and the end is 2.
    _memberEnds[size_t(group)] = out.size();
    // A group that takes in every proxy leads to each dialing one.
    if (proxyloops::_takesInEveryProxy(g)) {
        // Names in _dialing are either groups or indexed proxies, so nodeOf cannot give -1 here.
        for (const QString &proxy : _dialing)
            out.push_back(nodeOf(proxy));
    }
}

// Both limits are needed: the member end cuts off the taken-in proxies, which can include a
// group's node, and the node test drops listed dialing proxies.
std::vector<int> ProfileCheck::membershipOf(int group) const
{
    const std::vector<int> &all = _successors[size_t(group)];
    std::vector<int> out;
    for (size_t k = 0; k < _memberEnds[size_t(group)]; ++k) {
        if (all[k] < _groupCount)
            out.push_back(all[k]);
    }
    return out;
}

// Covers the parts that do not depend on loops. The caller must still compose the group
// afterwards.
void ProfileCheck::checkHead(int group, const CustomProfileData &data)
{
    const ProxyGroup &g = data.proxyGroups.at(group);
    Group &checked = _groups[size_t(group)];
    // Names are distinct here, so only a custom proxy can clash.
    checked.head = _groupHeadIssues(g, data, data.proxies.contains(g.name));
    checked.badFallback = _invalidEmptyFallback(g);
    checked.id = g.id;
}

std::vector<bool> ProfileCheck::namesOnLoops() const
{
    std::vector<std::vector<int>> members(static_cast<size_t>(_groupCount));
    for (int i = 0; i < _groupCount; ++i)
        members[size_t(i)] = membershipOf(i);
    const std::vector<int> component = proxyloops::_componentsOf(members);
    std::vector<int> sizes(size_t(_groupCount), 0);
    for (const int c : component)
        ++sizes[size_t(c)];
    std::vector<bool> out(size_t(_groupCount), false);
    for (int i = 0; i < _groupCount; ++i) {
        const std::vector<int> &next = members[size_t(i)];
        // A component of two or more groups is a loop by itself. A group alone in its component
        // loops only if it lists itself, which the search for its own number finds.
        out[size_t(i)] = sizes[size_t(component[size_t(i)])] > 1 || std::find(next.cbegin(), next.cend(), i) != next.cend();
    }
    return out;
}

std::optional<QList<QString>> ProfileCheck::loopFrom(int group) const
{
    // Depth first in member order with one visited set, as `_loopFrom`.
    struct Step
    {
        int node;
        size_t next;
    };
    // The starting group is not marked, and the loop tests for it before looking at the marks. If
    // group 0 lists 1 and 2, 1 lists nothing and 2 lists 0, the path drops 1 again and the result
    // names 0, 2, 0.
    std::vector<char> visited(size_t(_groupCount), 0);
    std::vector<int> path{group};
    std::vector<Step> steps{{group, 0}};
    while (!steps.empty()) {
        Step &step = steps.back();
        if (step.next >= _memberEnds[size_t(step.node)]) {
            steps.pop_back();
            path.pop_back();
            continue;
        }
        // The position advances before anything is pushed, because push_back may move the steps
        // and leave this reference dangling.
        const int member = _successors[size_t(step.node)][step.next++];
        if (member == group) {
            path.push_back(group);
            QList<QString> names;
            names.reserve(qsizetype(path.size()));
            // During an edited check _data still holds the previous data, which gives the same
            // names because that path refuses renamed or moved groups.
            for (const int node : path)
                names.append(_data->proxyGroups.at(node).name);
            return names;
        }
        if (member >= _groupCount || visited[size_t(member)])
            continue;
        visited[size_t(member)] = 1;
        path.push_back(member);
        steps.push_back({member, 0});
    }
    return std::nullopt;
}

std::vector<int> ProfileCheck::checkDialLoops()
{
    const std::vector<int> component = proxyloops::_componentsOf(_successors);
    std::vector<int> sizes(_successors.size(), 0);
    for (const int c : component)
        ++sizes[size_t(c)];
    // The groups of each component, in group order.
    std::vector<std::vector<int>> groupsOf;
    // Built on first use, so profiles without a dial loop through a plain proxy skip the work.
    const auto groupsIn = [&](int c) -> const std::vector<int> & {
        if (groupsOf.empty()) {
            groupsOf.resize(_successors.size());
            for (int i = 0; i < _groupCount; ++i)
                groupsOf[size_t(component[size_t(i)])].push_back(i);
        }
        return groupsOf[size_t(c)];
    };
    std::vector<CustomIssues> loops(static_cast<size_t>(_groupCount));
    _loopingProxies = {};
    std::optional<std::vector<std::vector<int>>> incoming;
    for (qsizetype j = 0; j < _dialing.size(); ++j) {
        const QString &proxy = _dialing.at(j);
        const QString &target = _dialingTargets.at(j);
        const DialerLoopIssue issue{.proxy = proxy, .target = target};
        const int p = nodeOf(proxy);
        const int t = nodeOf(target);
        const bool proxyIsGroup = p < _groupCount;
        // A proxy that dials itself loops without any group's help, so only a group of the same
        // name, if there is one, receives the issue.
        if (target == proxy) {
            _loopingProxies.insert(proxy);
            if (proxyIsGroup)
                loops[size_t(p)].append(issue);
            continue;
        }
        // The target is neither a group nor a dialing proxy, so it has no outgoing edges and
        // cannot lead back.
        if (t < 0)
            continue;
        if (!proxyIsGroup) {
            // The proxy leads only to its dialer, so the dialer leads back
            // exactly when both lie in one component, and every group of
            // that component lies on the loop.
            if (component[size_t(t)] != component[size_t(p)])
                continue;
            _loopingProxies.insert(proxy);
            for (const int g : groupsIn(component[size_t(p)]))
                loops[size_t(g)].append(issue);
            continue;
        }
        // A proxy named like a group is that group's node: search.
        if (!incoming)
            incoming = reversed(_successors);
        // A group both reached from the target and leading to the proxy lies between the two. The
        // reversed graph is built at most once per call and shared by later entries.
        const std::vector<char> fromTarget = reachedFrom({t}, _successors);
        const std::vector<char> toProxy = reachedFrom({p}, *incoming);
        if (fromTarget[size_t(p)])
            _loopingProxies.insert(proxy);
        const std::vector<int> &own = _successors[size_t(p)];
        const bool onCycle = sizes[size_t(component[size_t(p)])] >= 2 || std::find(own.cbegin(), own.cend(), p) != own.cend();
        for (int g = 0; g < _groupCount; ++g) {
            // The proxy's own group is trivially in toProxy, since a search includes its starts.
            // It therefore counts only if it also lies on a cycle of the graph, which does not
            // hold its dialer link.
            const bool counts = g == p ? onCycle && fromTarget[size_t(g)] : fromTarget[size_t(g)] && toProxy[size_t(g)];
            if (counts)
                loops[size_t(g)].append(issue);
        }
    }
    std::vector<int> changed;
    for (int g = 0; g < _groupCount; ++g) {
        // Comparing with the kept lists limits the return value to groups that need composing
        // again.
        if (loops[size_t(g)] != _groups[size_t(g)].dialerLoops) {
            _groups[size_t(g)].dialerLoops = std::move(loops[size_t(g)]);
            changed.push_back(g);
        }
    }
    return changed;
}

// Has to follow any change to the head, fallback, loop or dial-loop parts, since result() reads
// only the joined list.
void ProfileCheck::compose(int group)
{
    Group &g = _groups[size_t(group)];
    g.all = _groupIssuesOf(g.head, g.loop, g.dialerLoops, g.badFallback);
}

void ProfileCheck::checkRules(const CustomProfileData &data, const QList<Rule> &rules)
{
    _ruleChecks = _ruleIssues(data, rules);
}

void ProfileCheck::checkNames(const CustomProfileData &data, const ProfileOverrides &overrides)
{
    _dns = _dnsIssues(data, overrides);
    _ntp = _ntpIssues(data, overrides);
}

// Relies on current _listed and _loopingProxies, so it runs after the dial loops. A missing dialer
// takes precedence, and a proxy gets at most one of the two issues.
void ProfileCheck::checkDialers(const CustomProfileData &data)
{
    _dialerChecks = {};
    for (const auto &[id, name] : _dialingProxies) {
        if (!isNamedProxy(name, data))
            continue;
        // The entry exists: _dialingProxies holds only names that had one, and a change to the
        // dialers forces a full check that refills it.
        const QString &dialer = *data.dialers.find(name);
        if (!isRuleTarget(dialer, data))
            _dialerChecks.insert(id, {MissingDialerIssue{.name = dialer}});
        else if (_loopingProxies.contains(name))
            _dialerChecks.insert(id, {DialerLoopIssue{.proxy = name, .target = dialer}});
    }
}

// A custom proxy counts only while some group lists it, which is why an edit that changes the
// listing re-runs the rule, name and dialer checks.
bool ProfileCheck::isNamedProxy(const QString &name, const CustomProfileData &data) const
{
    return _listed.contains(name) && data.proxies.contains(name);
}

bool ProfileCheck::isRuleTarget(const QString &name, const CustomProfileData &data) const
{
    return data.ruleTargets.contains(name) || name == u"GLOBAL" || isNamedProxy(name, data);
}

CustomProfileIssues ProfileCheck::result() const
{
    CustomProfileIssues out;
    out.dns = _dns;
    for (const Group &group : _groups) {
        // Groups without issues get no entry, so an absent id means nothing was found.
        if (!group.all.isEmpty())
            out.proxyGroups.insert(group.id, group.all);
    }
    out.rules = _ruleChecks;
    out.dialers = _dialerChecks;
    out.ntp = _ntp;
    return out;
}

CustomProfileData ProfileDataReuse::build(const QList<ProxyGroup> &groups, const OrderedSet<QString> &proxyProviders,
                                          const OrderedSet<QString> &ruleProviders,
                                          const QList<CustomProxy> &customProxies,
                                          const OrderedMap<qint64, QString> &dialerTargets)
{
    CustomProfileData data;
    if (_last && customProxies == _proxies && dialerTargets == _dialerTargets) {
        // The four-iterator form also compares lengths, so an added or removed group counts as a
        // name change. Editing only other fields of a group keeps the old rule targets.
        const bool sameNames = std::equal(groups.cbegin(), groups.cend(), _last->proxyGroups.cbegin(),
                                          _last->proxyGroups.cend(),
                                          [](const ProxyGroup &a, const ProxyGroup &b) { return a.name == b.name; });
        data = CustomProfileData{.proxyGroups = groups,
                                 .proxyProviders = proxyProviders,
                                 .ruleProviders = ruleProviders,
                                 .ruleTargets = sameNames ? _last->ruleTargets : CustomProfileData::ruleTargetsOf(groups),
                                 .proxies = _last->proxies,
                                 .dialers = _last->dialers};
    } else {
        // The full build takes its targets as a hash, so the ordered map is copied over first.
        QHash<qint64, QString> targets;
        targets.reserve(dialerTargets.size());
        dialerTargets.forEach([&](qint64 proxyId, const QString &target) { targets.insert(proxyId, target); });
        data = CustomProfileData::build(groups, proxyProviders, ruleProviders, customProxies, targets);
    }
    // The result and the inputs it came from are stored together; the next call may reuse parts
    // only if those inputs compare equal.
    _last = data;
    _proxies = customProxies;
    _dialerTargets = dialerTargets;
    return data;
}

// Hands out a shared pointer to mutable memory, one object per key, so what one build stores is
// there for the next.
const cells::ProviderFamily<std::shared_ptr<CustomProfileMemory>, qint64> customProfileMemoryProvider{
    "customProfileMemoryProvider",
    [](cells::Ref &, const qint64 &) { return std::make_shared<CustomProfileMemory>(); }};
