#pragma once

// The pages that edit a list of texts or a map of texts to texts: add one
// entry or a batch, edit, select and delete in bulk, reorder by a long
// press, reset every change, and hand the whole collection back when the
// page closes (the back action clears a selection first). Nothing is saved
// while the page is open; the opener compares the result with what it
// stored.
//
//   ListItem::open(RowText::title(texts.bypassDomain()), [=] {
//       return new ListEditView({.title = texts.bypassDomain(), .value = domains, .maxLength = 255});
//   }, {.onChanged = [](const std::any &result) { ... std::any_cast<QStringList>(result) ... }});
//
// Every entry has a serial of its own, so a stored list that holds the same
// text twice shows, selects, edits and deletes both rows apart.

#include "app/models/glyph_record.h"
#include "app/foundation/records/collections.h"
#include "platform/ui/controls/view.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <any>
#include <functional>
#include <optional>

class Button;
class CommonScaffold;
struct CommonScaffoldContent;
class NullStatusSwitcher;
class RowText;
class ScrollView;
class SelectedDecorationListItem;
class SuperSliverReorderableList;

using TextMap = OrderedMap<QString, QString>;

// The working copy of an edit page, its entries as the page opened and the
// selection for bulk deletion. A list entry is its `key`; a map entry is a
// key and a value.
class EditEntries final
{
public:
    struct Entry
    {
        QString key;
        QString value;
        quint64 serial = 0;
    };

    // `byIdentity`: an edited entry counts as a change even when it is
    // equal to what it replaced (map entries); else entries compare by text.
    EditEntries(const QList<Entry> &entries, bool byIdentity);

    [[nodiscard]] const QList<Entry> &entries() const { return _entries; }
    [[nodiscard]] int size() const { return int(_entries.size()); }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }
    [[nodiscard]] QStringList keys() const;
    // The entries differ from those at opening.
    [[nodiscard]] bool isChanged() const;

    void append(const QList<Entry> &entries);
    // A new entry in place of the one at `index`.
    void replace(int index, const Entry &entry);
    // The entry at `from` moves to the final index `to`.
    void reorder(int from, int to);
    // Back to the entries as the page opened.
    void reset();

    [[nodiscard]] bool isSelecting() const { return !_selection.isEmpty(); }
    [[nodiscard]] bool isSelected(int index) const;
    [[nodiscard]] int selectedCount() const { return int(_selection.size()); }
    void toggleSelected(int index);
    void selectAll();
    void clearSelection() { _selection.clear(); }
    // Keeps the entries that are not selected; ends the selection.
    void removeSelected();

private:
    [[nodiscard]] Entry numbered(Entry entry);

    QList<Entry> _entries;
    QList<Entry> _initial;
    QSet<quint64> _selection;
    bool _byIdentity;
    quint64 _next = 1;
};

// Asks whether to drop the page's changes; true to reset.
using ConfirmReset = std::function<QCoro::Task<bool>(QWidget *context)>;

// The page both views share: the page frame with its title and actions, its
// body (the "No data" state or the reorderable rows) and the back action.
class EditView : public ui::View
{
public:
    ~EditView() override;

    [[nodiscard]] const EditEntries &entries() const { return _entries; }
    [[nodiscard]] QString title() const { return _title; }

    // The back action: clears a selection and stays, else closes the page
    // with the entries.
    void back();
    void add();
    void edit(int index);
    void deleteSelected();
    void selectAll();
    void toggleSelected(int index);
    void reorder(int from, int to);
    // Asks first (by default a message dialog), then restores the entries.
    void reset();

    // The page's actions in the bar, in order: Delete and Select all while
    // rows are selected; else Reset after a change, then Add.
    enum class Action { remove, reset, selectAll, add };
    [[nodiscard]] QList<Action> actions() const;
    [[nodiscard]] CommonScaffold *frame() const { return _frame; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    // The built row of `index`, else null.
    [[nodiscard]] SelectedDecorationListItem *row(int index) const;

    void setConfirmReset(ConfirmReset confirm) { _confirmReset = std::move(confirm); }

protected:
    EditView(QString title, EditEntries entries, QWidget *parent);

    // The dialog of one entry (none: a new one); answers the new entries.
    [[nodiscard]] virtual QCoro::Task<std::optional<QList<EditEntries::Entry>>>
    askEntry(std::optional<int> index) = 0;
    [[nodiscard]] virtual QWidget *titleOf(const EditEntries::Entry &entry) const = 0;
    [[nodiscard]] virtual QWidget *subtitleOf(const EditEntries::Entry &entry) const = 0;
    // What the page is closed with.
    [[nodiscard]] virtual std::any result() const = 0;

    // Shows the entries; the subclass calls it once it is made.
    void start();

private:
    [[nodiscard]] CommonScaffoldContent frameContent();

    QCoro::Task<> runAdd();
    QCoro::Task<> runEdit(int index);
    QCoro::Task<> runReset();
    [[nodiscard]] QWidget *buildRow(int index);
    // The bar's actions and the body after a change.
    void refresh();

    QString _title;
    EditEntries _entries;
    ConfirmReset _confirmReset;
    CommonScaffold *_frame = nullptr;
    QList<Action> _shownActions;
    NullStatusSwitcher *_switcher;
    ScrollView *_scroll;
    SuperSliverReorderableList *_list;
    // A dialog is open: a second one waits for it.
    bool _asking = false;
};

struct ListEditViewOptions
{
    QString title;
    QStringList value;
    int maxLength = 0;
    // Checks new items and marks stored ones that break the rules.
    std::function<std::optional<QString>(const QString &item)> itemValidator;
    // The row's title; a plain text of the item when absent.
    std::function<QWidget *(const QString &item)> titleBuilder;
};

// Closes with a QStringList.
class ListEditView final : public EditView
{
public:
    explicit ListEditView(ListEditViewOptions options, QWidget *parent = nullptr);

protected:
    QCoro::Task<std::optional<QList<EditEntries::Entry>>> askEntry(std::optional<int> index) override;
    [[nodiscard]] QWidget *titleOf(const EditEntries::Entry &entry) const override;
    [[nodiscard]] QWidget *subtitleOf(const EditEntries::Entry &entry) const override;
    [[nodiscard]] std::any result() const override;

private:
    ListEditViewOptions _options;
};

struct MapEditViewOptions
{
    QString title;
    TextMap value;
    int keyMaxLength = 512;
    int valueMaxLength = 2048;
    // The row's two lines; the key and the value as plain texts when absent.
    std::function<QWidget *(const QString &key, const QString &value)> titleBuilder;
    std::function<QWidget *(const QString &key, const QString &value)> subtitleBuilder;
};

// Closes with a TextMap in the entries' order. Keys and values are kept
// trimmed.
class MapEditView final : public EditView
{
public:
    explicit MapEditView(MapEditViewOptions options, QWidget *parent = nullptr);

    // The key field's check: a key another entry has is refused.
    [[nodiscard]] std::optional<QString> checkKey(const QString &key, std::optional<int> editing) const;

protected:
    QCoro::Task<std::optional<QList<EditEntries::Entry>>> askEntry(std::optional<int> index) override;
    [[nodiscard]] QWidget *titleOf(const EditEntries::Entry &entry) const override;
    [[nodiscard]] QWidget *subtitleOf(const EditEntries::Entry &entry) const override;
    [[nodiscard]] std::any result() const override;

private:
    MapEditViewOptions _options;
};

// The question of Reset: "This page has changes. Are you sure you want to
// reset?" with Cancel and Confirm; true once confirmed.
[[nodiscard]] QCoro::Task<bool> confirmPageReset(QWidget *context);

// The glyphs of the page's actions.
[[nodiscard]] const Glyph &editDeleteGlyph();
[[nodiscard]] const Glyph &editResetGlyph();
[[nodiscard]] const Glyph &editAddGlyph();
