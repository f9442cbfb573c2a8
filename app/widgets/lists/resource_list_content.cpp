/*
 * Pure rules on plain list values: a row's place in its group, menu order, menu offset and row
 * moves. They keep no state and return new values, leaving the caller's lists untouched.
 */
#include "app/widgets/lists/resource_list_content.h"

namespace resourcelist {

ItemPosition positionOf(int index, int count)
{
    // Tested first because a sole row is both the first and the last.
    if (count <= 1)
        return ItemPosition::startAndEnd;
    if (index <= 0)
        return ItemPosition::start;
    if (index >= count - 1)
        return ItemPosition::end;
    return ItemPosition::middle;
}

bool offersSort(const ResourceListContent &content)
{
    return content.rows.size() > 1;
}

QList<ResourceMenuEntry> menuOrder(const QList<ResourceMenuEntry> &entries)
{
    QList<ResourceMenuEntry> ordered;
    QList<ResourceMenuEntry> last;
    for (const ResourceMenuEntry &entry : entries)
        (entry.danger ? last : ordered).append(entry);
    ordered.append(last);
    return ordered;
}

QPointF addMenuOffset(bool mobile, double drop)
{
    return mobile ? QPointF() : QPointF(0, drop);
}

QList<ResourceListRow> reordered(const QList<ResourceListRow> &rows, int from, int to)
{
    if (from < 0 || from >= rows.size() || to < 0 || to >= rows.size())
        return rows;
    QList<ResourceListRow> next = rows;
    const ResourceListRow moved = next.takeAt(from);
    // Removing first makes `to` the final index: moving 0 to 2 in a, b, c leaves b, c and then
    // gives b, c, a.
    next.insert(to, moved);
    return next;
}

} // namespace resourcelist
