/*
 * Puts the list editor on screen and turns presses into changes of its query and selection.
 * Watched rows come in through read; setQuery, toggle, selectAll, clearSelection and a confirmed
 * delete change the page's own state. These paths meet in refresh, which recomputes _content and
 * passes it to the list, the app bar and the empty-state switcher. The list then asks buildRow for
 * widgets by shown index, so _content has to be current before the list's item count changes. Row
 * data stays with the callbacks in _body; the page keeps keys and search texts only.
 */
#include "app/views/shared/form/list_editor_page.h"

#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/screen_support/page_scopes.h"
#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace form {

// Delete keeps its place in the bar when nothing shown is selected; it is merely left without a
// press handler. Select all has its handler in either case.
QList<IconButtonData> selectionBarActions(bool deleteEnabled, std::function<void()> onDelete,
                                          std::function<void()> onSelectAll)
{
    const AppLocalizations &texts = currentAppLocalizations();
    IconButtonData remove;
    remove.glyph = kitglyphs::trash();
    remove.tooltip = texts.delete_();
    if (deleteEnabled)
        remove.onPressed = Callback<void()>(std::move(onDelete));
    IconButtonData all;
    all.glyph = formglyphs::selectAll();
    all.tooltip = texts.selectAll();
    all.onPressed = Callback<void()>(std::move(onSelectAll));
    return {remove, all};
}

namespace {

// The list between its insets: 16 at the sides, the content top inset above
// (the app bar's clearance), the docked bars' inset plus 24 below.
class ListColumn final : public ui::VStack
{
public:
    explicit ListColumn(SuperSliverReorderableList *list)
        : VStack(nullptr, {.padding = QMargins(16, 0, 16, 24)})
    {
        add(list);
        // The fraction of the inset is dropped: 34.5 gives a bottom padding of 34 + 24 = 58.
        onScope<ui::BottomInsetScope>([this](double inset) { setPadding(QMargins(16, 0, 16, int(inset) + 24)); },
                                      0.0);
    }
};

// A row's place in the list: its position scope and the row, filling it.
class RowHost final : public ui::View
{
public:
    RowHost(ItemPosition position, QWidget *child, std::optional<double> extent)
        : _child(child)
        , _extent(extent)
    {
        // The position scope is on the host before the row becomes its child, so the row is below
        // it from the start.
        new ItemPositionProvider(this, position);
        child->setParent(this);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // The host has no layout, so it passes on the row's own height: the one for this width
        // where the row supports that, otherwise its size hint.
        return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return _child->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        // Without a layout nothing else would size the row, so it follows the host here.
        _child->setGeometry(rect());
    }

private:
    QWidget *_child;
    std::optional<double> _extent;
};

} // namespace

ListEditorAddAction::ListEditorAddAction(std::function<void()> onAdd, std::function<void()> onQuickEdit,
                                         QList<CommonPopupMenuItem> addMenuItems, QWidget *parent)
    : ui::View(parent)
    , _onAdd(std::move(onAdd))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *row = new QVBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Shared by both forms of the action, so the plain button and the one that opens the menu look
    // the same.
    const auto button = [&texts](std::function<void()> pressed, QWidget *parent) {
        IconButtonData data;
        data.glyph = formglyphs::plusCircle();
        data.tooltip = texts.add();
        data.onPressed = Callback<void()>(std::move(pressed));
        auto *theme = new TonalButtonTheme(false, TonalButtonSize::bar, parent);
        theme->setChild(new ElasticButton(true, new AppBarActionButton(nullptr, data)));
        return theme;
    };
    if (!onQuickEdit && addMenuItems.isEmpty()) {
        row->addWidget(button([this] { press(); }, nullptr));
        return;
    }
    // Add itself leads the menu, since the button now only opens it. Two extra entries and a quick
    // edit make four: Add, the two extras, Quick edit.
    _items.append({.label = texts.add(), .icon = formglyphs::plusCircle(), .onPressed = _onAdd});
    _items.append(addMenuItems);
    if (onQuickEdit)
        _items.append({.label = texts.quickEdit(), .icon = formglyphs::edit(), .onPressed = std::move(onQuickEdit)});
    // The menu builder captures its own copy of the entries, so it doesn't reach back into this
    // object when the menu opens.
    const QList<CommonPopupMenuItem> items = _items;
    _box = new CommonPopupBox(
        this, [button](QWidget *parent, CommonPopupBox::Open open) { return button([open] { open({}); }, parent); },
        [items] { return new CommonPopupMenu(items, nullptr, 160, 280); });
    row->addWidget(_box);
}

void ListEditorAddAction::press()
{
    // _box is set only in the menu form; in the plain form the press runs the add callback, or
    // does nothing if none was given.
    if (_box)
        _box->open();
    else if (_onAdd)
        _onAdd();
}

ListEditorPageBase::ListEditorPageBase(ListEditorPageBody body, QWidget *parent)
    : Screen(parent)
    , _body(std::move(body))
{
    const AppLocalizations &texts = currentAppLocalizations();
    SuperSliverReorderableList::Options options;
    // The given extent is every row's height, so rows are not measured.
    if (_body.itemExtent) {
        options.estimatedExtent = *_body.itemExtent;
        options.fixedExtent = true;
    }
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    // Kept for awaitArrival, which puts it back once the route has settled.
    _defaultCacheExtent = options.cacheExtent;
    // Only the rows on screen are built until the page has arrived.
    options.cacheExtent = 0;
    // The list starts with no items; refresh sets the count. The indices it reports are shown
    // places, which match row indices because rows can't be dragged during a search.
    _list = new SuperSliverReorderableList(
        [this](int index) { return buildRow(index); }, 0,
        [this](int from, int to) {
            if (_body.onReorder)
                _body.onReorder(from, to);
        },
        options);
    _controller = sheetScrollController(parent);
    _scroll = new ScrollView(nullptr, _controller.get());
    _scroll->setWidget(new ListColumn(_list));

    auto *empty = new NullStatus({.title = _body.emptyText, .illustration = NullStatusIllustration::data});
    // Starts as loading, so the empty text doesn't flash up before the rows have been read.
    _switcher = new NullStatusSwitcher(empty, _scroll, {.loading = true});
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), {.title = _body.title});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);
    (void)texts;

    // Comes last because read goes on to use the list, the switcher and the scaffold made above.
    watch().part([this](cells::Ref &ref) { read(ref); });
}

void ListEditorPageBase::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // Awaited once, when the page first stands in its route.
    if (!_arrivalAwaited) {
        _arrivalAwaited = true;
        cells::spawn(awaitArrival(), u"ListEditorPage arrival"_s);
    }
}

// Defined here and not in the header, where ScrollController is only declared: the unique_ptr
// needs the complete type to delete it.
ListEditorPageBase::~ListEditorPageBase() = default;

QCoro::Task<> ListEditorPageBase::awaitArrival()
{
    // The page may be deleted while the route is settling, so it is checked again before its list
    // is touched.
    QPointer<ListEditorPageBase> self(this);
    co_await ui::whenRouteSettled(this);
    if (!self)
        co_return;
    self->_list->setCacheExtent(self->_defaultCacheExtent);
}

void ListEditorPageBase::read(cells::Ref &ref)
{
    // No value means the rows aren't there yet, which differs from a value with no keys. Reading
    // through ref is what lets the page follow later changes.
    _rows = _body.rowsOf(ref);
    refresh();
}

// Call after any change to _rows, _query or _selection; nothing on screen follows those fields by
// itself.
void ListEditorPageBase::refresh()
{
    _content = listEditorContent({.keys = _rows ? std::optional<QStringList>(_rows->keys) : std::nullopt,
                                  .searchTexts = _rows ? _rows->searchTexts : QStringList(),
                                  .arrived = _arrived,
                                  .searchable = _body.searchable,
                                  .hasItemMenu = bool(_body.itemMenuOf),
                                  .query = _query,
                                  .selection = _selection});
    // Fed back into the next call, so once rows have come, a later missing value shows the empty
    // state and not a blank page.
    _arrived = _content.arrived;
    // Counts the rows left by the search, and follows the new _content because buildRow looks its
    // index up there.
    _list->setItemCount(int(_content.rows.size()));
    applyScaffold();
    switch (_content.body) {
    case ListEditorBody::nothing:
        _switcher->setState({.loading = true});
        break;
    case ListEditorBody::empty:
        _switcher->setState({.loading = false, .isEmpty = true});
        break;
    case ListEditorBody::noResults:
        _switcher->setState({.loading = false, .isEmpty = true, .isSearching = true});
        break;
    case ListEditorBody::list:
        _switcher->setState({.loading = false});
        break;
    }
}

void ListEditorPageBase::applyScaffold()
{
    // The flags that decide the app bar's content. Selecting a second shown row leaves them at
    // true, true, false, so the bar isn't rebuilt. Anything else that should change the bar must
    // be added to this tuple. It is unset at first, so the first call goes through.
    const auto applied = std::make_tuple(_content.selecting, _content.deleteEnabled, _content.offerSort);
    if (_applied == applied)
        return;
    _applied = applied;
    _selectionActions.clear();
    if (_content.selecting) {
        _selectionActions = selectionBarActions(
            _content.deleteEnabled, [this] { cells::spawn(deleteSelected(), u"ListEditorPage delete"_s); },
            [this] { selectAll(); });
    }
    CommonScaffoldContent content{.title = _body.title};
    // The scaffold owns the action widgets it is given: a new one each time.
    _add = nullptr;
    if (!_content.selecting) {
        _add = new ListEditorAddAction(_body.onAdd, _body.onQuickEdit, _body.addMenuItems);
        content.actions = {_add};
    }
    content.selectionActions = _selectionActions;
    content.sortable = _content.offerSort;
    if (_body.searchable) {
        content.searchState = AppBarSearchState{
            .onSearch = Callback<void(const QString &)>([this](const QString &text) { setQuery(text); })};
    }
    _scaffold->setContent(std::move(content));
}

QWidget *ListEditorPageBase::buildRow(int index)
{
    // An index outside the current rows gets a blank widget, so a request made for an older count
    // can't read past the end.
    if (index < 0 || index >= _content.rows.size())
        return new QWidget;
    const ListEditorRowContent &row = _content.rows.at(index);
    // Copied because the toggle callback lives on with the row widget, while the next refresh
    // replaces _content and the row referred to here.
    const QString key = row.key;
    // The builder gets the index among all rows, not the shown place, since it uses it to find the
    // row's data.
    QWidget *view = _body.itemBuilder(ListEditorRowState{.index = row.index,
                                                         .selecting = _content.selecting,
                                                         .selected = row.selected,
                                                         .toggle = [this, key] { toggle(key); }});
    if (!_body.itemMenuOf) {
        if (_content.draggable)
            new DragStartListener(view, DragStartListener::Kind::delayed);
        auto *host = new RowHost(row.position, view, _body.itemExtent);
        host->setObjectName(key);
        return host;
    }
    std::optional<QList<CommonPopupMenuItem>> menu;
    // While rows are selected the menu stays unset, but the row keeps the same wrapping.
    if (_content.rowMenus)
        menu = _body.itemMenuOf(row.index);
    QWidget *inner = view;
    // The shown index serves here because a draggable list is unfiltered, so both indices agree.
    if (_content.draggable)
        inner = new SortableItem(index, view);
    auto *host = new RowHost(row.position, new ContextMenuRegion(nullptr, menu, inner), _body.itemExtent);
    host->setObjectName(key);
    return host;
}

void ListEditorPageBase::setQuery(const QString &text)
{
    SearchQuery next(text);
    // An equal query returns early and spares the list a refresh.
    if (next == _query)
        return;
    _query = std::move(next);
    refresh();
}

void ListEditorPageBase::toggle(const QString &key)
{
    _selection = toggledSelection(_selection, key);
    refresh();
}

void ListEditorPageBase::selectAll()
{
    _selection = selectAllSelection(_content, _selection);
    refresh();
}

bool ListEditorPageBase::clearSelection()
{
    // Selecting counts only keys of existing rows, so a selection made up of stale keys returns
    // false and Back isn't held up by it. True means that the selection was cleared.
    if (!_content.selecting)
        return false;
    _selection.clear();
    refresh();
    return true;
}

QCoro::Task<> ListEditorPageBase::deleteSelected()
{
    QPointer<ListEditorPageBase> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question{.text = texts.deleteMultipTip(_body.title), .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // A dialog closed without an answer stops here just like a refusal, as does a page deleted or
    // hidden in the meantime.
    if (!self || answer != true || !self->isVisible())
        co_return;
    // Worked out after the answer, from the content of that moment: a row that vanished while the
    // question was open isn't handed to onDelete.
    const ListEditorDeletion deletion = listEditorDeletion(self->_content, self->_selection);
    // Reduced before the callback, so that if onDelete changes the rows and causes a refresh, the
    // deleted keys are no longer selected.
    self->_selection = deletion.kept;
    if (self->_body.onDelete)
        self->_body.onDelete(deletion.deleted);
    // The callback may have closed and deleted the page, so it is checked once more.
    if (self)
        self->refresh();
}

} // namespace form
