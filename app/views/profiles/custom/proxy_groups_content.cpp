/*
 * Turns the stored proxy groups, together with the section's selection and sort mode, into plain
 * values for the widgets to show. The watching functions narrow a provider down through select, to
 * the group ids, to one group or to one group's issues. proxyGroupsSectionContentOf, selectAllOf
 * and toggledOf take no ref and depend on their arguments alone. That split lets the section
 * recompute its content from ids it already holds, without reading a provider again.
 */
#include "app/views/profiles/custom/proxy_groups_content.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/foundation/records/enum_table.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/custom_issues.h"

#include "platform/cells/cells.h"

namespace {

// Only row: start and end; first: start; last: end; else middle.
ItemPosition positionOf(int index, int count)
{
    // Tested first because a single row is both first and last; the next test would make it start
    // only.
    if (count <= 1)
        return ItemPosition::startAndEnd;
    if (index == 0)
        return ItemPosition::start;
    return index == count - 1 ? ItemPosition::end : ItemPosition::middle;
}

} // namespace

QList<qint64> ProxyGroupsSectionContent::ids() const
{
    QList<qint64> out;
    out.reserve(rows.size());
    for (const ProxyGroupRowPlace &row : rows)
        out.append(row.id);
    return out;
}

ProxyGroupsSectionContent proxyGroupsSectionContent(cells::Ref &ref, qint64 profileId,
                                                    const QSet<qint64> &selectedIds, bool sorting)
{
    // The selector gives nullopt while the provider holds no list, and a list, possibly empty,
    // once it does. That difference is what later tells loading from empty. Only ids are taken, so
    // renaming a group leaves the selected value equal.
    const std::optional<QList<qint64>> ids =
        ref.watch(proxyGroupsProvider(profileId).select([](const cells::AsyncValue<QList<ProxyGroup>> &groups) {
            std::optional<QList<qint64>> out;
            if (const QList<ProxyGroup> *held = groups.valueOrNull()) {
                out.emplace();
                for (const ProxyGroup &group : *held)
                    out->append(group.id);
            }
            return out;
        }));
    return proxyGroupsSectionContentOf(ids, selectedIds, sorting);
}

ProxyGroupsSectionContent proxyGroupsSectionContentOf(const std::optional<QList<qint64>> &ids,
                                                      const QSet<qint64> &selectedIds, bool sorting)
{
    ProxyGroupsSectionContent out;
    out.sorting = sorting;
    // While loading this is an empty list, so rows and selection come out empty and only sort mode
    // can set leaveGuard.
    const QList<qint64> held = ids.value_or(QList<qint64>());
    // Ids that are not stored drop out of the result: ids [4, 7] with selectedIds {7, 9} give the
    // selection {7}. With selectedIds {9} nothing is left and selecting stays false.
    for (const qint64 id : held) {
        if (selectedIds.contains(id))
            out.selection.insert(id);
    }
    out.selecting = !out.selection.isEmpty();
    out.leaveGuard = out.selecting || sorting;
    if (!ids)
        out.body = ProxyGroupsBody::loading;
    else
        out.body = held.isEmpty() ? ProxyGroupsBody::empty : ProxyGroupsBody::list;
    const int count = int(held.size());
    for (int i = 0; i < count; ++i)
        out.rows.append({.id = held.at(i), .position = positionOf(i, count)});
    // A selection takes precedence over sort mode: with both on, sort and add are withheld until
    // the selection is empty.
    if (out.selecting) {
        out.actions = {ProxyGroupsHeaderAction::delete_, ProxyGroupsHeaderAction::selectAll};
    } else {
        // Sort mode can always be left, even once one group is left.
        if (sorting || count > 1)
            out.actions.append(ProxyGroupsHeaderAction::sort);
        out.actions.append(ProxyGroupsHeaderAction::add);
    }
    return out;
}

std::optional<ProxyGroup> proxyGroupOf(cells::Ref &ref, qint64 profileId, qint64 id)
{
    // Gives nullopt both while the groups load and when no group has the id, so a caller cannot
    // tell the two apart.
    return ref.watch(
        proxyGroupsProvider(profileId).select([id](const cells::AsyncValue<QList<ProxyGroup>> &groups) {
            std::optional<ProxyGroup> out;
            if (const QList<ProxyGroup> *held = groups.valueOrNull()) {
                for (const ProxyGroup &group : *held) {
                    if (group.id == id) {
                        out = group;
                        break;
                    }
                }
            }
            return out;
        }));
}

ProxyGroupItemContent proxyGroupItemContent(cells::Ref &ref, qint64 profileId, const ProxyGroup &group,
                                            bool selecting, bool selected)
{
    const qint64 id = group.id;
    // The entry is copied into the optional, so the selected value stands on its own instead of
    // pointing into the provider's data.
    const std::optional<CustomIssues> issues =
        ref.watch(customProfileIssuesProvider(profileId).select([id](const CustomProfileIssues &all) {
            const CustomIssues *found = all.proxyGroups.find(id);
            return found ? std::optional<CustomIssues>(*found) : std::nullopt;
        }));
    // invalid() is derived from the issues text, so a group without an entry has to get an empty
    // string here.
    return {.id = group.id,
            .icon = group.icon.value_or(QString()),
            .name = group.name,
            .type = enumName(group.type),
            .issues = issues ? customIssuesMessage(currentAppLocalizations(), *issues) : QString(),
            .selecting = selecting,
            .selected = selected};
}

QSet<qint64> selectAllOf(const QSet<qint64> &selection, const QList<qint64> &ids)
{
    // The test is for a superset, so ids outside the list do not matter: selection {1, 2, 9} over
    // ids [1, 2] gives an empty set, while {1} gives {1, 2}. An empty id list also gives an empty
    // set.
    const QSet<qint64> all(ids.cbegin(), ids.cend());
    if (selection.contains(all))
        return {};
    return all;
}

QSet<qint64> toggledOf(const QSet<qint64> &selection, qint64 id)
{
    QSet<qint64> out = selection;
    // remove() reports whether the id was there, so one lookup both removes a held id and detects
    // an absent one.
    if (!out.remove(id))
        out.insert(id);
    return out;
}
