/*
 * Works out what the list editor shows and how its selection changes, from plain values and
 * without keeping state. The page calls listEditorContent on each refresh; the other functions
 * take that result or the selection and return a new value for the page to store.
 */
#include "app/views/shared/form/list_editor_content.h"

namespace form {

ListEditorContent listEditorContent(const ListEditorInput &input)
{
    ListEditorContent out;
    const QStringList all = input.keys.value_or(QStringList());
    out.total = int(all.size());
    out.arrived = input.arrived || input.keys.has_value();
    out.searchable = input.searchable;
    out.searching = input.searchable && input.query.isNotEmpty();

    QList<int> visible;
    visible.reserve(all.size());
    for (int i = 0; i < all.size(); ++i) {
        // While searching, a row with no search text at its index counts as not matching.
        if (out.searching && !(i < input.searchTexts.size() && input.query.matchesText(input.searchTexts.at(i))))
            continue;
        visible.append(i);
    }

    if (!input.selection.isEmpty() && input.keys) {
        // Walking the rows instead of the set gives row order and drops selected keys whose row is
        // gone.
        for (const QString &key : all) {
            if (input.selection.contains(key))
                out.liveSelection.append(key);
        }
    }
    out.selecting = !out.liveSelection.isEmpty();

    const int shown = int(visible.size());
    for (int at = 0; at < shown; ++at) {
        const int index = visible.at(at);
        const QString &key = all.at(index);
        const bool selected = out.selecting && input.selection.contains(key);
        // If only rows 1 and 3 match, they take places 0 and 1 of 2 but keep indices 1 and 3.
        out.rows.append({key, index, itemPositionOf(at, shown), selected});
        if (selected)
            out.visibleSelection.append(key);
    }
    if (!out.searching)
        out.visibleSelection = out.liveSelection;

    out.deleteEnabled = !out.visibleSelection.isEmpty();
    out.offerSort = input.hasItemMenu && !out.selecting && all.size() > 1;
    // Shown places equal row indices only without a query, so a drag during a search would report
    // the wrong rows.
    out.draggable = !out.searching;
    out.rowMenus = input.hasItemMenu && !out.selecting;

    if (!out.arrived)
        out.body = ListEditorBody::nothing;
    else if (out.rows.isEmpty())
        out.body = out.searching ? ListEditorBody::noResults : ListEditorBody::empty;
    else
        out.body = ListEditorBody::list;
    return out;
}

QSet<QString> toggledSelection(QSet<QString> selection, const QString &key)
{
    if (!selection.remove(key))
        selection.insert(key);
    return selection;
}

QSet<QString> selectAllSelection(const ListEditorContent &content, const QSet<QString> &selection)
{
    QSet<QString> target;
    for (const ListEditorRowContent &row : content.rows)
        target.insert(row.key);
    // An empty target is contained in any set, so with no rows shown this clears the selection.
    if (selection.contains(target))
        return {};
    return target;
}

ListEditorDeletion listEditorDeletion(const ListEditorContent &content, const QSet<QString> &selection)
{
    ListEditorDeletion out;
    out.deleted = content.visibleSelection;
    out.kept = selection;
    for (const QString &key : content.visibleSelection)
        out.kept.remove(key);
    return out;
}

} // namespace form
