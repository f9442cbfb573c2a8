#pragma once

// The full page that edits a user-maintained list whose rows are edited
// elsewhere: search, a selection with Select all and Delete after a
// question, reordering (a long press, or a sort mode when rows have menus),
// an add button or add menu, and the empty and no-result states. It owns no
// data: it reads the rows through `itemsOf` and hands every change back
// through its callbacks.
//
//   auto *page = makeScreen<ListEditorPage<QString, QString>>(ListEditorPage<QString, QString>::Params{
//       .title = texts.filters(),
//       .itemsOf = [](cells::Ref &ref) { return filtersOf(ref); },
//       .itemBuilder = [](const ListEditorItem<QString> &item) { return new FilterRow(item); },
//       .onReorder = [](int from, int to) { … },
//       .onAdd = [] { … },
//       .emptyText = texts.nullTip(texts.filters()),
//       .keyOf = [](const QString &text) { return text; },
//       .onDelete = [](const QSet<QString> &keys) { … },
//       .searchTextsOf = [](const QString &text) { return SearchFields{text}; }});
//
// The template converts rows to keys as text and search texts; the one
// compiled body (`ListEditorPageBase`) works on those.

#include "app/views/shared/form/list_editor_content.h"
#include "app/shell/screen.h"
#include "app/widgets/scaffold/icon_button_content.h"
#include "app/widgets/popups/popup_menu.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CommonPopupBox;
class CommonScaffold;
class NullStatusSwitcher;
class ScrollController;
class ScrollView;
class SuperSliverReorderableList;

namespace form {

// The app bar's actions while rows are selected: delete (pressable only when
// `deleteEnabled`) and select all.
[[nodiscard]] QList<IconButtonData> selectionBarActions(bool deleteEnabled, std::function<void()> onDelete,
                                                        std::function<void()> onSelectAll);

// The add action of the page's app bar: one button, or a menu of "Add", the
// extra entries and "Quick edit".
class ListEditorAddAction final : public ui::View
{
public:
    ListEditorAddAction(std::function<void()> onAdd, std::function<void()> onQuickEdit,
                        QList<CommonPopupMenuItem> addMenuItems, QWidget *parent = nullptr);

    [[nodiscard]] bool isMenu() const { return _box != nullptr; }
    // The entries of the menu, in order; empty for the plain button.
    [[nodiscard]] const QList<CommonPopupMenuItem> &menuItems() const { return _items; }
    [[nodiscard]] CommonPopupBox *box() const { return _box; }
    // What a press on the button does.
    void press();

private:
    std::function<void()> _onAdd;
    QList<CommonPopupMenuItem> _items;
    CommonPopupBox *_box = nullptr;
};

// One row as the builder is given it.
struct ListEditorRowState
{
    int index = 0;
    // Any row is selected.
    bool selecting = false;
    bool selected = false;
    // Toggles this row's key in the selection.
    std::function<void()> toggle;
};

// What the compiled body is given: the rows as keys and search texts,
// followed while the page is shown.
struct ListEditorPageBody
{
    struct Rows
    {
        QStringList keys;
        QStringList searchTexts;
    };

    QString title;
    // None while the rows are not there.
    std::function<std::optional<Rows>(cells::Ref &)> rowsOf;
    std::function<QWidget *(const ListEditorRowState &row)> itemBuilder;
    std::function<void(int oldIndex, int newIndex)> onReorder;
    std::function<void()> onAdd;
    std::function<void()> onQuickEdit;
    QList<CommonPopupMenuItem> addMenuItems;
    QString emptyText;
    std::optional<double> itemExtent;
    std::function<void(const QStringList &keys)> onDelete;
    bool searchable = false;
    // None: rows have no menus and drag after a long press.
    std::function<QList<CommonPopupMenuItem>(int index)> itemMenuOf;
};

class ListEditorPageBase : public Screen
{
public:
    explicit ListEditorPageBase(ListEditorPageBody body, QWidget *parent = nullptr);
    ~ListEditorPageBase() override;

    [[nodiscard]] const ListEditorContent &content() const { return _content; }
    [[nodiscard]] const QSet<QString> &selection() const { return _selection; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    // Null while rows are selected (Delete and Select all replace it).
    [[nodiscard]] ListEditorAddAction *addAction() const { return _add; }
    // The app bar's actions as the page gives them now.
    [[nodiscard]] const QList<IconButtonData> &selectionActions() const { return _selectionActions; }

    // The intents of the app bar and the rows.
    void setQuery(const QString &text);
    void toggle(const QString &key);
    void selectAll();
    // Asks the delete question; on Confirm, while the page is shown, hands
    // the shown selection to `onDelete`.
    QCoro::Task<> deleteSelected();
    // Back clears the selection first.
    bool clearSelection();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void read(cells::Ref &ref);
    void refresh();
    void applyScaffold();
    [[nodiscard]] QWidget *buildRow(int index);
    QCoro::Task<> awaitArrival();

    ListEditorPageBody _body;
    std::optional<ListEditorPageBody::Rows> _rows;
    bool _arrived = false;
    SearchQuery _query;
    QSet<QString> _selection;
    ListEditorContent _content;
    std::unique_ptr<ScrollController> _controller;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_scroll = nullptr;
    SuperSliverReorderableList *_list = nullptr;
    QPointer<ListEditorAddAction> _add;
    bool _arrivalAwaited = false;
    QList<IconButtonData> _selectionActions;
    // What the scaffold was last given.
    std::optional<std::tuple<bool, bool, bool>> _applied;
    double _defaultCacheExtent = 0;
};

// One row as the user's builder is given it.
template <class T>
struct ListEditorItem
{
    const T &row;
    ListEditorRowState state;
};

template <class T, class K>
class ListEditorPage : public ListEditorPageBase
{
public:
    struct Params
    {
        QString title;
        std::function<std::optional<QList<T>>(cells::Ref &)> itemsOf;
        std::function<QWidget *(const ListEditorItem<T> &item)> itemBuilder;
        std::function<void(int oldIndex, int newIndex)> onReorder;
        std::function<void()> onAdd;
        std::function<void()> onQuickEdit;
        QList<CommonPopupMenuItem> addMenuItems;
        QString emptyText;
        std::optional<double> itemExtent;
        std::function<K(const T &)> keyOf;
        std::function<void(const QSet<K> &keys)> onDelete;
        std::function<SearchFields(const T &)> searchTextsOf;
        std::function<QList<CommonPopupMenuItem>(const T &)> itemMenuOf;
        // The text form of a key; QVariant's for others.
        std::function<QString(const K &)> keyText;
    };

    explicit ListEditorPage(Params params, QWidget *parent = nullptr)
        : ListEditorPageBase(bodyOf(std::move(params)), parent)
    {
    }

private:
    struct State
    {
        Params params;
        QList<T> rows;
        QHash<QString, K> keys;
        KeyedSearchTexts<K, T> texts;
    };

    static QString textOf(const State &state, const K &key)
    {
        if (state.params.keyText)
            return state.params.keyText(key);
        if constexpr (std::is_same_v<K, QString>)
            return key;
        else
            return QVariant::fromValue(key).toString();
    }

    static ListEditorPageBody bodyOf(Params params)
    {
        auto state = std::make_shared<State>(State{std::move(params), {}, {}, {}});
        const Params &p = state->params;
        ListEditorPageBody body;
        body.title = p.title;
        body.onReorder = p.onReorder;
        body.onAdd = p.onAdd;
        body.onQuickEdit = p.onQuickEdit;
        body.addMenuItems = p.addMenuItems;
        body.emptyText = p.emptyText;
        body.itemExtent = p.itemExtent;
        body.searchable = bool(p.searchTextsOf);
        body.rowsOf = [state](cells::Ref &ref) -> std::optional<ListEditorPageBody::Rows> {
            std::optional<QList<T>> rows = state->params.itemsOf(ref);
            if (!rows)
                return std::nullopt;
            state->rows = std::move(*rows);
            state->keys.clear();
            ListEditorPageBody::Rows out;
            QSet<K> seen;
            for (const T &row : std::as_const(state->rows)) {
                const K key = state->params.keyOf(row);
                const QString text = textOf(*state, key);
                state->keys.insert(text, key);
                out.keys.append(text);
                if (state->params.searchTextsOf) {
                    seen.insert(key);
                    out.searchTexts.append(state->texts.textOf(key, row, state->params.searchTextsOf));
                }
            }
            if (state->params.searchTextsOf)
                state->texts.retain(seen);
            return out;
        };
        body.itemBuilder = [state](const ListEditorRowState &row) -> QWidget * {
            return state->params.itemBuilder(ListEditorItem<T>{state->rows.at(row.index), row});
        };
        body.onDelete = [state](const QStringList &keys) {
            QSet<K> out;
            for (const QString &key : keys)
                out.insert(state->keys.value(key));
            if (state->params.onDelete)
                state->params.onDelete(out);
        };
        if (p.itemMenuOf) {
            body.itemMenuOf = [state](int index) { return state->params.itemMenuOf(state->rows.at(index)); };
        }
        return body;
    }
};

} // namespace form
