/*
 * Merges the separate member fields of a record into one ordered list and splits an edited list
 * back into them. Reading goes through membersOf: runOf builds each run and interleave merges the
 * runs by the stored layout. Writing goes through withMembers: rewritten replaces the name fields
 * that changed and recomputes the layout, and for a group the provider positions follow.
 * GroupMembers and ProviderFilters supply the kinds, runs and field access; the helpers between
 * them are shared. Records are never changed in place, each step returns a copy.
 */
#include "app/views/profiles/custom/group_members.h"

#include "app/models/clash_config/filter_parts.h"

#include <QHash>

#include <algorithm>

QString toString(MemberKind kind)
{
    const QString prefix = QStringLiteral("_MemberKind.");
    // The provider is named apart because runNameOf calls it "proxy". Without this, a proxy and a
    // provider both named "A" would share the key "_MemberKind.proxy:A".
    return kind == MemberKind::provider ? prefix + QStringLiteral("provider") : prefix + runNameOf(kind);
}

// These strings are stored in memberLayout and looked up in runs(), so both must spell them alike;
// a name missing from runs() is skipped on reading.
QString runNameOf(MemberKind kind)
{
    switch (kind) {
    case MemberKind::proxy:
    case MemberKind::provider:
        return QStringLiteral("proxy");
    case MemberKind::filter:
        return QStringLiteral("filter");
    case MemberKind::excludeFilter:
        return QStringLiteral("excludeFilter");
    }
    return QStringLiteral("proxy");
}

bool isFilterKind(MemberKind kind)
{
    return kind == MemberKind::filter || kind == MemberKind::excludeFilter;
}

// The kind text holds no colon, so the first colon ends it even if the name has one. Two members
// of equal kind and name get equal keys.
QString keyOf(const Member &member)
{
    return toString(member.kind) + QLatin1Char(':') + member.name;
}

namespace {

QList<Member> membersNamed(MemberKind kind, const QStringList &names)
{
    QList<Member> out;
    out.reserve(names.size());
    for (const QString &name : names)
        out.append({kind, name});
    return out;
}

QStringList namesOf(const QList<Member> &members, MemberKind kind)
{
    QStringList out;
    for (const Member &member : members) {
        if (member.kind == kind)
            out.append(member.name);
    }
    return out;
}

// The stored names of one kind, as the list shows them.
QStringList storedNames(const ProxyGroup &group, MemberKind kind)
{
    // For providers this is the plain order of `use`, without their positions among the proxies;
    // only runOf with the proxy kind merges those in.
    switch (kind) {
    case MemberKind::proxy:
        return group.proxies.value_or(QList<QString>{});
    case MemberKind::provider:
        return group.use.value_or(QList<QString>{});
    case MemberKind::filter:
        return filterParts(group.filter);
    case MemberKind::excludeFilter:
        return filterParts(group.excludeFilter);
    }
    return {};
}

QStringList storedNames(const ProxyProviderOptions &options, MemberKind kind)
{
    switch (kind) {
    case MemberKind::filter:
        return filterParts(options.filter);
    case MemberKind::excludeFilter:
        return filterParts(options.excludeFilter);
    case MemberKind::proxy:
    case MemberKind::provider:
        break;
    }
    return {};
}

// An emptied list is stored as an absent field, not as a present but empty one.
std::optional<QList<QString>> listOrNone(const QStringList &names)
{
    if (names.isEmpty())
        return std::nullopt;
    return QList<QString>(names);
}

// The run names of the first members up to the last step back in run order;
// none when the list already stands run by run. Members of runs the host
// lacks are not counted.
std::optional<QStringList> layoutIn(const QStringList &runs, const QList<Member> &members)
{
    QList<qsizetype> order;
    QStringList names;
    for (const Member &member : members) {
        const QString run = runNameOf(member.kind);
        const qsizetype at = runs.indexOf(run);
        if (at < 0)
            continue;
        order.append(at);
        names.append(run);
    }
    // Searches from the back for the last place where the run index falls. For proxy, filter,
    // proxy, excludeFilter the indexes are 0, 1, 0, 2; the fall is at i = 2, so the layout is
    // [proxy, filter]. What follows only rises, which is the order interleave appends by itself.
    // With no members the signed index starts at -1 and the loop is skipped.
    for (qsizetype i = order.size() - 1; i >= 1; --i) {
        if (order.at(i) < order.at(i - 1))
            return names.mid(0, i);
    }
    return std::nullopt;
}

// Each run's members consumed by the layout's names, one at a time, then the
// rest of each run in run order.
QList<Member> interleave(const QStringList &runs, const QList<QList<Member>> &members,
                         const std::optional<QList<QString>> &layout)
{
    // One cursor per run, holding the index of its next unused member; `members` must be in the
    // same order as `runs`.
    QList<qsizetype> cursors(runs.size(), 0);
    QList<Member> out;
    for (const QString &name : layout.value_or(QList<QString>{})) {
        const qsizetype run = runs.indexOf(name);
        // A layout may be out of date, for instance after withNames removed a member but kept the
        // layout. Unknown names and used-up runs are skipped instead of read past the end.
        if (run < 0 || cursors.at(run) >= members.at(run).size())
            continue;
        out.append(members.at(run).at(cursors[run]++));
    }
    // Members the layout does not cover are appended here, so each one appears exactly once.
    // Layout [proxy, filter] over proxies A, B and filter x gives A, x, B.
    for (qsizetype run = 0; run < runs.size(); ++run)
        out.append(members.at(run).mid(cursors.at(run)));
    return out;
}

template <class Host>
typename Host::Record rewritten(const typename Host::Record &record, const QList<Member> &members)
{
    typename Host::Record out = record;
    for (MemberKind kind : Host::kinds()) {
        const QStringList names = namesOf(members, kind);
        // Compares names before writing, so an untouched field keeps its stored form: a present
        // but empty `proxies` is not turned into an absent one, and a filter text is not joined
        // anew.
        if (names != storedNames(record, kind))
            out = Host::withNames(out, kind, names);
    }
    std::optional<QList<QString>> layout;
    if (const auto computed = Host::layoutOf(members))
        layout = QList<QString>(*computed);
    // Also clears an old layout once the list stands run by run, since `layout` is then empty.
    if (layout != record.memberLayout)
        out.memberLayout = layout;
    return out;
}

} // namespace

QList<MemberKind> GroupMembers::kinds()
{
    return {MemberKind::proxy, MemberKind::provider, MemberKind::filter, MemberKind::excludeFilter};
}

// Three runs for four kinds, as providers travel in the proxy run. The order is the one in which
// leftovers are appended and must match the lists in membersOf.
QStringList GroupMembers::runs()
{
    return {QStringLiteral("proxy"), QStringLiteral("filter"), QStringLiteral("excludeFilter")};
}

QList<Member> GroupMembers::runOf(const ProxyGroup &group, MemberKind kind)
{
    if (kind != MemberKind::proxy)
        return membersNamed(kind, storedNames(group, kind));
    QList<Member> out;
    // memberEntries has already placed the providers among the proxies; here only the entry kinds
    // are translated.
    for (const GroupMemberEntry &entry : group.memberEntries()) {
        out.append({entry.kind == GroupMemberEntry::Kind::provider ? MemberKind::provider : MemberKind::proxy,
                    entry.name});
    }
    return out;
}

QSet<QString> GroupMembers::takenIn(const ProxyGroup &group, MemberKind kind)
{
    const QStringList names = storedNames(group, kind);
    QSet<QString> out(names.begin(), names.end());
    if (kind == MemberKind::proxy)
        out.insert(group.name);
    return out;
}

ProxyGroup GroupMembers::withNames(const ProxyGroup &group, MemberKind kind, const QStringList &names)
{
    ProxyGroup out = group;
    switch (kind) {
    case MemberKind::proxy:
        out.proxies = listOrNone(names);
        break;
    case MemberKind::provider:
        out.use = listOrNone(names);
        break;
    case MemberKind::filter:
        out.filter = joinFilterParts(names);
        break;
    case MemberKind::excludeFilter:
        out.excludeFilter = joinFilterParts(names);
        break;
    }
    return out;
}

ProxyGroup GroupMembers::withMembers(const ProxyGroup &group, const QList<Member> &members)
{
    // Names and layout alone miss one kind of move: from proxy P, provider Q to Q, P, `proxies`,
    // `use` and the layout all stay the same. Only the positions computed next record it.
    ProxyGroup out = rewritten<GroupMembers>(group, members);
    // A provider with c proxies before it stands before proxy c; after the
    // last proxy it needs no position.
    const auto total = std::count_if(members.begin(), members.end(),
                                     [](const Member &m) { return m.kind == MemberKind::proxy; });
    // Filters do not count. For P1, Q, P2 the total is 2 and Q is met at 1, so Q gets position 1,
    // before P2; for P1, P2, Q it is met at 2 and gets none.
    qint64 seen = 0;
    UsePosition positions;
    for (const Member &member : members) {
        if (member.kind == MemberKind::proxy)
            ++seen;
        else if (member.kind == MemberKind::provider && seen < total)
            positions.insert(member.name, seen);
    }
    std::optional<UsePosition> next;
    if (!positions.isEmpty())
        next = positions;
    if (next != group.usePosition)
        out.usePosition = next;
    return out;
}

std::optional<QStringList> GroupMembers::layoutOf(const QList<Member> &members)
{
    return layoutIn(runs(), members);
}

QList<Member> GroupMembers::membersOf(const ProxyGroup &group)
{
    // Same order as runs(): proxy, filter, excludeFilter. Providers have no list of their own, as
    // the first one already includes them.
    return interleave(runs(),
                      {runOf(group, MemberKind::proxy), runOf(group, MemberKind::filter),
                       runOf(group, MemberKind::excludeFilter)},
                      group.memberLayout);
}

QList<MemberKind> ProviderFilters::kinds()
{
    return {MemberKind::filter, MemberKind::excludeFilter};
}

// A "proxy" entry in a layout has no index here, so interleave passes over it.
QStringList ProviderFilters::runs()
{
    return {QStringLiteral("filter"), QStringLiteral("excludeFilter")};
}

QList<Member> ProviderFilters::runOf(const ProxyProviderOptions &options, MemberKind kind)
{
    return membersNamed(kind, storedNames(options, kind));
}

QSet<QString> ProviderFilters::takenIn(const ProxyProviderOptions &options, MemberKind kind)
{
    const QStringList names = storedNames(options, kind);
    return QSet<QString>(names.begin(), names.end());
}

ProxyProviderOptions ProviderFilters::withNames(const ProxyProviderOptions &options, MemberKind kind,
                                                const QStringList &names)
{
    ProxyProviderOptions out = options;
    // Proxy and provider have no field in these options; for them the copy is returned unchanged.
    if (kind == MemberKind::filter)
        out.filter = joinFilterParts(names);
    else if (kind == MemberKind::excludeFilter)
        out.excludeFilter = joinFilterParts(names);
    return out;
}

// Needs no position step as in GroupMembers, since only filter kinds occur.
ProxyProviderOptions ProviderFilters::withMembers(const ProxyProviderOptions &options, const QList<Member> &members)
{
    return rewritten<ProviderFilters>(options, members);
}

std::optional<QStringList> ProviderFilters::layoutOf(const QList<Member> &members)
{
    return layoutIn(runs(), members);
}

QList<Member> ProviderFilters::membersOf(const ProxyProviderOptions &options)
{
    return interleave(runs(), {runOf(options, MemberKind::filter), runOf(options, MemberKind::excludeFilter)},
                      options.memberLayout);
}
