#pragma once

// What the proxy-groups section of the custom-profile editor shows, read
// only: the body (nothing while loading, the empty state, or the rows in
// stored order), the header's actions for the selection and sort mode the
// section holds, each row's place, and one row's icon, name, type and
// problems.

#include "app/enum/ui_enums.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

struct ProxyGroup;

namespace cells {
class Ref;
} // namespace cells

enum class ProxyGroupsBody { loading, empty, list };

// The header's actions, in the order they stand.
enum class ProxyGroupsHeaderAction { sort, add, delete_, selectAll };

struct ProxyGroupRowPlace
{
    qint64 id = 0;
    ItemPosition position = ItemPosition::startAndEnd;

    friend bool operator==(const ProxyGroupRowPlace &, const ProxyGroupRowPlace &) = default;
};

struct ProxyGroupsSectionContent
{
    ProxyGroupsBody body = ProxyGroupsBody::loading;
    QList<ProxyGroupRowPlace> rows;
    // The held selection limited to the groups that exist.
    QSet<qint64> selection;
    // A selection is active.
    bool selecting = false;
    bool sorting = false;
    QList<ProxyGroupsHeaderAction> actions;
    // Back leaves the selection and sort mode before the editor.
    bool leaveGuard = false;

    [[nodiscard]] QList<qint64> ids() const;
    friend bool operator==(const ProxyGroupsSectionContent &, const ProxyGroupsSectionContent &) = default;
};

struct ProxyGroupItemContent
{
    qint64 id = 0;
    // The picture's URL, or "" for the monogram of the name.
    QString icon;
    QString name;
    // The name of the group's type.
    QString type;
    // The text of the group's problems; "" without any.
    QString issues;
    bool selecting = false;
    bool selected = false;

    [[nodiscard]] bool invalid() const { return !issues.isEmpty(); }
    friend bool operator==(const ProxyGroupItemContent &, const ProxyGroupItemContent &) = default;
};

// The section over the profile's stored groups.
[[nodiscard]] ProxyGroupsSectionContent proxyGroupsSectionContent(cells::Ref &ref, qint64 profileId,
                                                                  const QSet<qint64> &selectedIds, bool sorting);
// The same over the group ids in stored order (none while loading).
[[nodiscard]] ProxyGroupsSectionContent proxyGroupsSectionContentOf(const std::optional<QList<qint64>> &ids,
                                                                    const QSet<qint64> &selectedIds, bool sorting);

// The stored group with this id, watched alone; none once it is gone.
[[nodiscard]] std::optional<ProxyGroup> proxyGroupOf(cells::Ref &ref, qint64 profileId, qint64 id);
// One row; watches only the group's entry in the profile's issues.
[[nodiscard]] ProxyGroupItemContent proxyGroupItemContent(cells::Ref &ref, qint64 profileId, const ProxyGroup &group,
                                                          bool selecting, bool selected);

// Select all: none when every id is already held, else all of them.
[[nodiscard]] QSet<qint64> selectAllOf(const QSet<qint64> &selection, const QList<qint64> &ids);
// `selection` with `id` added when absent, removed when present.
[[nodiscard]] QSet<qint64> toggledOf(const QSet<qint64> &selection, qint64 id);
