#pragma once

// What the members section of a proxy group or a provider's options shows,
// read from the record under edit and the profile's names: the member list
// and, per member, its title, its kind label and whether the profile knows
// the name. Only reads.

#include "app/views/profiles/custom/group_members.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
struct Filter;

namespace cells {
class Ref;
} // namespace cells
namespace colour {
struct ColorScheme;
} // namespace colour

struct MemberRowContent
{
    Member member;
    QString title;
    std::optional<QString> label;
    bool valid = true;
    // Empty while valid.
    QString invalidMessage;

    friend bool operator==(const MemberRowContent &, const MemberRowContent &) = default;
};

struct MembersSectionContent
{
    QList<Member> members;
    // One per member, by `keyOf`.
    QHash<QString, MemberRowContent> rows;

    friend bool operator==(const MembersSectionContent &, const MembersSectionContent &) = default;
};

struct MemberChipColors
{
    QColor background;
    QColor foreground;

    friend bool operator==(const MemberChipColors &, const MemberChipColors &) = default;
};

// Whether the profile knows the name. Everything passes while its data
// loads; filter parts always pass.
[[nodiscard]] bool isValid(cells::Ref &ref, qint64 profileId, MemberKind kind, const QString &name);
// "<name> is an invalid proxy" / "… proxy provider"; "" for filter parts.
[[nodiscard]] QString invalidMessage(const AppLocalizations &texts, MemberKind kind, const QString &name);
// Proxies and providers in the secondary container pair, include filters in
// the tertiary one and exclude filters in the error one; a scheme without
// the container colour gives the plain role.
[[nodiscard]] MemberChipColors chipColorsOf(MemberKind kind, const colour::ColorScheme &scheme);

// The label of the saved filter whose pattern is `part`, else the part.
[[nodiscard]] QString filterTitleOf(const QList<Filter> &filters, const QString &part);

// The group's members with their group or proxy types, and the provider
// options' filters (which name neither).
[[nodiscard]] MembersSectionContent membersSectionContent(cells::Ref &ref, GroupMembers host, qint64 profileId);
[[nodiscard]] MembersSectionContent membersSectionContent(cells::Ref &ref, ProviderFilters host, qint64 profileId);
