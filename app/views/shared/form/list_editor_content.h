#pragma once

// What the list editor page shows, from its rows' keys and search texts, its
// query and its selection: a pure function of plain values, tested without
// widgets. The page over rows of any type reduces them to keys as text and
// search texts; `KeyedSearchTexts` makes those texts once per row value.

#include "app/foundation/text/search_query.h"
#include "app/enum/ui_enums.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace form {

// The body below the app bar.
enum class ListEditorBody {
    // No rows have come yet: nothing at all, no empty state.
    nothing,
    // No rows: the empty text with the data illustration.
    empty,
    // A search without hits: "No matching results".
    noResults,
    list,
};

struct ListEditorInput
{
    // The rows' keys in row order; none while the rows are not there.
    std::optional<QStringList> keys;
    // The rows' search texts (joined and lowered), one per key; ignored
    // when the page has no search.
    QStringList searchTexts;
    // Rows were there before: a later none counts as an empty list.
    bool arrived = false;
    bool searchable = false;
    // Rows have menus of their own: reordering moves to a sort mode.
    bool hasItemMenu = false;
    // Braced: a designated initializer that omits it would otherwise
    // copy-initialise it, which its explicit constructor refuses (clang).
    SearchQuery query{};
    // The keys selected, stale ones included.
    QSet<QString> selection;
};

// One shown row.
struct ListEditorRowContent
{
    QString key;
    // Its index among all rows (what a drag and the builder are given).
    int index = 0;
    // Its place among the shown rows, for corners and separators.
    ItemPosition position = ItemPosition::startAndEnd;
    bool selected = false;
    friend bool operator==(const ListEditorRowContent &, const ListEditorRowContent &) = default;
};

struct ListEditorContent
{
    // The rows shown: all of them, or those the query matches.
    QList<ListEditorRowContent> rows;
    // The total count of rows (shown or not).
    int total = 0;
    bool arrived = false;
    bool searchable = false;
    bool searching = false;
    // The selected keys of existing rows, in row order; and those shown.
    QStringList liveSelection;
    QStringList visibleSelection;
    bool selecting = false;
    // The app bar: Delete is enabled only with a shown row selected.
    bool deleteEnabled = false;
    // "Sort" is offered: rows with menus, none selected, two rows or more.
    bool offerSort = false;
    // Rows can be dragged (by a long press, or in sort mode with menus).
    bool draggable = false;
    // Rows open their menus: only while nothing is selected.
    bool rowMenus = false;
    ListEditorBody body = ListEditorBody::nothing;
    friend bool operator==(const ListEditorContent &, const ListEditorContent &) = default;
};

[[nodiscard]] ListEditorContent listEditorContent(const ListEditorInput &input);

// The selection after a toggle of `key`.
[[nodiscard]] QSet<QString> toggledSelection(QSet<QString> selection, const QString &key);
// The selection after Select all: exactly the shown keys, or empty when every
// shown key is selected already (rows hidden by the search drop out too).
[[nodiscard]] QSet<QString> selectAllSelection(const ListEditorContent &content, const QSet<QString> &selection);

// A confirmed Delete: the keys handed to the page's user (the shown
// selection, in row order) and what stays selected (rows hidden by the
// search).
struct ListEditorDeletion
{
    QStringList deleted;
    QSet<QString> kept;
    friend bool operator==(const ListEditorDeletion &, const ListEditorDeletion &) = default;
};
[[nodiscard]] ListEditorDeletion listEditorDeletion(const ListEditorContent &content, const QSet<QString> &selection);

// The search text of each row, kept by the row's key and made again when
// the row's value differs from the one it was made for.
template <class K, class T>
class KeyedSearchTexts
{
public:
    // `fieldsOf(row)` gives the row's `SearchFields`.
    template <class FieldsOf>
    const QString &textOf(const K &key, const T &row, FieldsOf &&fieldsOf)
    {
        auto it = _entries.find(key);
        if (it == _entries.end() || !(it->row == row))
            it = _entries.insert(key, Entry{row, SearchQuery::textOf(fieldsOf(row))});
        return it->text;
    }

    // Drops the texts of keys not in `keys`.
    void retain(const QSet<K> &keys)
    {
        for (auto it = _entries.begin(); it != _entries.end();) {
            if (keys.contains(it.key()))
                ++it;
            else
                it = _entries.erase(it);
        }
    }

    [[nodiscard]] qsizetype size() const { return _entries.size(); }

private:
    struct Entry
    {
        T row;
        QString text;
    };
    QHash<K, Entry> _entries;
};

} // namespace form
