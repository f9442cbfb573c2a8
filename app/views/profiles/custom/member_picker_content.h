#pragma once

// What the member picker offers and what a tap writes: the categories of
// candidates not yet in the record the picker started from, the search over
// them, and the record with the picked names added.

#include "app/views/profiles/custom/group_members.h"

#include "app/foundation/text/search_query.h"
#include "app/models/app_setting_props.h"

#include <QList>
#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

struct MemberCandidate
{
    // What is added.
    QString name;
    std::optional<QString> subtitle;
    QString title;

    friend bool operator==(const MemberCandidate &, const MemberCandidate &) = default;
};

struct MemberCategory
{
    QString title;
    MemberKind kind = MemberKind::proxy;
    QList<MemberCandidate> candidates;

    friend bool operator==(const MemberCategory &, const MemberCategory &) = default;
};

// The names the categories draw from, as the cells give them.
struct MemberSources
{
    // Group name and core type word, in stored order.
    QList<std::pair<QString, QString>> groups;
    // Custom proxy name and type, in their order.
    QList<std::pair<QString, QString>> proxies;
    // Profiles that are not custom: display label and whether it is a URL.
    QList<std::pair<QString, bool>> providers;
    QList<Filter> filters;

    friend bool operator==(const MemberSources &, const MemberSources &) = default;
};

// Custom proxy name to type, first of a name kept, in order.
[[nodiscard]] QList<std::pair<QString, QString>> nodeTypes(cells::Ref &ref);
[[nodiscard]] MemberSources memberSources(cells::Ref &ref, qint64 profileId);

// The saved filters not wholly in `stored`: a filter whose pattern splits
// into parts that are all there already is left out.
[[nodiscard]] QList<Filter> presetsMissingFrom(const QList<Filter> &filters, const std::optional<QString> &stored);

// Non-empty categories, in order; provider options get only the filter two.
[[nodiscard]] QList<MemberCategory> memberCategories(const ProxyGroup &origin, const MemberSources &sources);
[[nodiscard]] QList<MemberCategory> memberCategories(const ProxyProviderOptions &origin, const MemberSources &sources);

// Each category's matching candidates; categories left empty are dropped.
[[nodiscard]] QList<MemberCategory> matchingCategories(const QList<MemberCategory> &categories,
                                                       const SearchQuery &query);
// A search field from 10 candidates on, and while a text is entered.
[[nodiscard]] bool offersSearch(const QList<MemberCategory> &categories, const QString &queryText);

// The picked entries after a tap on `entry`: removed when there, else
// appended.
[[nodiscard]] QList<Member> toggled(const QList<Member> &picked, const Member &entry);
// The origin with each kind's picked names appended, each name once over
// the kind's list; kinds without picks as in the origin.
[[nodiscard]] ProxyGroup withPicked(const ProxyGroup &origin, const QList<Member> &picked);
[[nodiscard]] ProxyProviderOptions withPicked(const ProxyProviderOptions &origin, const QList<Member> &picked);
