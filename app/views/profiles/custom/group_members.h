#pragma once

// The members of a proxy group, or the filters of a proxy provider's
// options, as the one ordered list the editor shows. The record keeps them in
// separate fields (`proxies`, `use` with `usePosition`, `filter`,
// `excludeFilter`); `memberLayout` remembers how the user interleaved them.
//
// A run is what one field gives, in its own order: "proxy" (listed proxies
// with the used providers at their positions), "filter" and
// "excludeFilter". `membersOf` reads the layout's run names one member at a
// time, then appends what is left run by run; `withMembers` writes a list
// back so that `membersOf` gives the same list again.
//
//   const QList<Member> members = GroupMembers::membersOf(group);
//   const ProxyGroup moved = GroupMembers::withMembers(group, reordered);

#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/proxy_provider_options.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

enum class MemberKind { proxy, provider, filter, excludeFilter };

// "_MemberKind.<name>".
[[nodiscard]] QString toString(MemberKind kind);
// The run a kind belongs to: a provider stands in the proxy run.
[[nodiscard]] QString runNameOf(MemberKind kind);
[[nodiscard]] bool isFilterKind(MemberKind kind);

struct Member
{
    MemberKind kind = MemberKind::proxy;
    QString name;

    friend bool operator==(const Member &, const Member &) = default;
};

// Identifies a member among the shown entries (kind and name).
[[nodiscard]] QString keyOf(const Member &member);

// Over a proxy group: proxies, providers and both filter kinds.
struct GroupMembers
{
    using Record = ProxyGroup;

    [[nodiscard]] static QList<MemberKind> kinds();
    [[nodiscard]] static QStringList runs();
    // The members one field gives; for `proxy` the whole proxy run, each
    // provider before the proxy its effective position names, else after the
    // last proxy.
    [[nodiscard]] static QList<Member> runOf(const ProxyGroup &group, MemberKind kind);
    // The names a kind already holds; the group's own name counts as a
    // proxy.
    [[nodiscard]] static QSet<QString> takenIn(const ProxyGroup &group, MemberKind kind);
    // One kind's field replaced by `names` (absent when empty); every other
    // field, positions and layout included, carried over.
    [[nodiscard]] static ProxyGroup withNames(const ProxyGroup &group, MemberKind kind, const QStringList &names);
    [[nodiscard]] static ProxyGroup withMembers(const ProxyGroup &group, const QList<Member> &members);
    [[nodiscard]] static std::optional<QStringList> layoutOf(const QList<Member> &members);
    [[nodiscard]] static QList<Member> membersOf(const ProxyGroup &group);
};

// Over a proxy provider's options: the two filter kinds only.
struct ProviderFilters
{
    using Record = ProxyProviderOptions;

    [[nodiscard]] static QList<MemberKind> kinds();
    [[nodiscard]] static QStringList runs();
    [[nodiscard]] static QList<Member> runOf(const ProxyProviderOptions &options, MemberKind kind);
    [[nodiscard]] static QSet<QString> takenIn(const ProxyProviderOptions &options, MemberKind kind);
    [[nodiscard]] static ProxyProviderOptions withNames(const ProxyProviderOptions &options, MemberKind kind,
                                                        const QStringList &names);
    [[nodiscard]] static ProxyProviderOptions withMembers(const ProxyProviderOptions &options,
                                                          const QList<Member> &members);
    [[nodiscard]] static std::optional<QStringList> layoutOf(const QList<Member> &members);
    [[nodiscard]] static QList<Member> membersOf(const ProxyProviderOptions &options);
};
