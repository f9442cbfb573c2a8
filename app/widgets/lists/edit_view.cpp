/*
 * Runs an editing page over a working copy of a list of strings or a key-value map, and hands the
 * edited collection back when the page is left. Each entry carries a serial number, which ties
 * selection marks, row callbacks and pending dialogs to the entry rather than to its index. User
 * actions change the entries first and then call refresh(), which brings bar, empty state and rows
 * into line. The two subclasses supply the entry dialog, the row texts and the result type, and
 * call start() once they are constructed, because building rows needs their overrides.
 */
#include "app/widgets/lists/edit_view.h"
#include "app/widgets/style/list_row_style.h"

#include "app/foundation/base/collection_helpers.h"
#include "app/screen_support/page_scopes.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/dialogs/entry_dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/text/text.h"
#include "platform/cells/task.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/look/theme_context.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace editview {

// A row of the list: the card row under its item position, padded to the
// page's sides. The list's top and bottom padding are the scroll view's and
// the list's own, so that a lifted row carries none of it.
class RowSlot final : public ui::View
{
public:
    RowSlot(QWidget *row, ItemPosition position)
    {
        new ItemPositionProvider(this, position);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(defaultReorder.editSidePadding, 0, defaultReorder.editSidePadding, 0);
        column->setSpacing(0);
        column->addWidget(row);
    }
    // Takes the same side padding off the width as the layout's margins do, so the row is measured
    // at the width it will really get. A row that does not trade height for width answers with its
    // size hint instead.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        QWidget *row = layout()->itemAt(0)->widget();
        const int inner = width - 2 * defaultReorder.editSidePadding;
        return row->hasHeightForWidth() ? row->heightForWidth(inner) : row->sizeHint().height();
    }
};

// The rows with room below the last one.
class EntryList final : public SuperSliverReorderableList
{
public:
    using SuperSliverReorderableList::SuperSliverReorderableList;
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return SuperSliverReorderableList::heightForWidth(width) + defaultReorder.editBottomPadding;
    }
    // Goes through the override above, so the hint includes the bottom padding too. The width of 0
    // asks for nothing, and the height belongs to the width the list has now.
    [[nodiscard]] QSize sizeHint() const override { return {0, heightForWidth(width())}; }
};

// The scroll view of the rows, its viewport below the page's top padding
// (under the frame's bar).
class PaddedScrollView final : public ScrollView
{
public:
    void setTopPadding(int top) { setViewportMargins(0, top, 0, 0); }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The padding is looked up from this widget's place in the page, so it is read when the
        // view is shown and not in the constructor, where it has no parent yet. Viewport margins
        // are whole pixels: 55.5 is rounded to 56, where the cast alone would cut it to 55.
        ScrollView::showEvent(event);
        setTopPadding(int(std::round(ui::contentTopPadding(this))));
    }
};

// A text in the error colour: the message of a stored item that breaks the
// rules.
RowText *errorText(const QString &text)
{
    // The style is a function of the theme, not a fixed colour, so the error colour comes from the
    // theme that is passed in.
    return new RowText(text, [](const ui::ThemeContext &theme) {
        return BuildContextExtension::listSubtitleStyle(theme).withColor(ui::toQColor(theme.colorScheme.error));
    });
}

Button *iconButton(const Glyph &glyph, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new Button(ButtonKind::icon);
    button->setIcon(glyph);
    button->setTooltip(tooltip);
    button->setOnPressed(std::move(onPressed));
    return button;
}

// Puts each string in the key and leaves the value empty. Duplicates and order are kept; serials
// are given later, when EditEntries takes the entries in.
QList<EditEntries::Entry> listEntries(const QStringList &items)
{
    QList<EditEntries::Entry> entries;
    for (const QString &item : items)
        entries.append({.key = item});
    return entries;
}

QList<EditEntries::Entry> mapEntries(const TextMap &map)
{
    QList<EditEntries::Entry> entries;
    map.forEach([&entries](const QString &key, const QString &value) { entries.append({.key = key, .value = value}); });
    return entries;
}

} // namespace editview

EditEntries::EditEntries(const QList<Entry> &entries, bool byIdentity)
    : _byIdentity(byIdentity)
{
    for (const Entry &entry : entries)
        _entries.append(numbered(entry));
    // Copied after numbering, so both lists hold the same serials. Comparing by identity relies on
    // this: a fresh page would otherwise count as changed.
    _initial = _entries;
}

// Gives the entry the next serial and overwrites the one it came with. Entries taken in by the
// constructor, append() and replace() pass through here, which keeps serials unique within one
// EditEntries.
EditEntries::Entry EditEntries::numbered(Entry entry)
{
    entry.serial = _next++;
    return entry;
}

QStringList EditEntries::keys() const
{
    QStringList keys;
    for (const Entry &entry : _entries)
        keys.append(entry.key);
    return keys;
}

bool EditEntries::isChanged() const
{
    if (_entries.size() != _initial.size())
        return true;
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        const Entry &now = _entries.at(i);
        const Entry &then = _initial.at(i);
        // By identity, an entry replaced through the dialog counts as changed even if its text is
        // the same, since replace() gives it a new serial; moving an entry away and back does not.
        // By value, only the texts in their order matter: editing "a" to "b" and back to "a"
        // leaves the list unchanged.
        const bool same = _byIdentity ? now.serial == then.serial : now.key == then.key && now.value == then.value;
        if (!same)
            return true;
    }
    return false;
}

void EditEntries::append(const QList<Entry> &entries)
{
    for (const Entry &entry : entries)
        _entries.append(numbered(entry));
}

// The new entry takes the old one's place but gets a serial of its own. The selection holds
// serials, so the mark has to be carried from the old serial to the new one, or a selected row
// would lose it. An index out of range does nothing.
void EditEntries::replace(int index, const Entry &entry)
{
    if (index < 0 || index >= _entries.size())
        return;
    const quint64 old = _entries.at(index).serial;
    const bool wasSelected = _selection.remove(old);
    _entries[index] = numbered(entry);
    if (wasSelected)
        _selection.insert(_entries.at(index).serial);
}

// Both positions must be existing indices; a target equal to the size is rejected too. Entries
// keep their serials when they move, so marks and row callbacks still find them.
void EditEntries::reorder(int from, int to)
{
    if (from < 0 || from >= _entries.size() || to < 0 || to >= _entries.size())
        return;
    _entries = ListExt::copyAndReorder(_entries, from, to);
}

void EditEntries::reset()
{
    // Deleted entries return with the serials they had at the start, while added or replaced ones
    // vanish with theirs. The serial counter is not rewound, so an entry added later cannot share
    // a serial with an earlier one.
    _entries = _initial;
    // Only entries that are back keep their mark.
    QSet<quint64> present;
    for (const Entry &entry : _entries)
        present.insert(entry.serial);
    _selection.intersect(present);
}

bool EditEntries::isSelected(int index) const
{
    return index >= 0 && index < _entries.size() && _selection.contains(_entries.at(index).serial);
}

void EditEntries::toggleSelected(int index)
{
    if (index < 0 || index >= _entries.size())
        return;
    const quint64 serial = _entries.at(index).serial;
    // remove() tells whether the serial was in the set, so one lookup decides: a marked entry
    // loses its mark, an unmarked one gains it.
    if (!_selection.remove(serial))
        _selection.insert(serial);
}

void EditEntries::selectAll()
{
    for (const Entry &entry : _entries)
        _selection.insert(entry.serial);
}

void EditEntries::removeSelected()
{
    QList<Entry> kept;
    for (const Entry &entry : _entries) {
        if (!_selection.contains(entry.serial))
            kept.append(entry);
    }
    _entries = kept;
    // The marked entries are gone, so no serial may stay behind in the selection.
    _selection.clear();
}

EditView::EditView(QString title, EditEntries entries, QWidget *parent)
    : View(parent)
    , _title(std::move(title))
    , _entries(std::move(entries))
    , _confirmReset(&confirmPageReset)
{
    // No rows before the subclass is made (their parts are its own): start()
    // gives the list its count.
    _list = new editview::EntryList([this](int index) { return buildRow(index); }, 0,
                                    [this](int from, int to) { reorder(from, to); },
                                    {.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
                                        return commonProxyDecorator(row, lift, parent);
                                    }});
    _scroll = new editview::PaddedScrollView;
    _scroll->setWidget(_list);
    auto *empty = new NullStatus(
        {.title = currentAppLocalizations().noData(), .illustration = NullStatusIllustration::data});
    _switcher = new NullStatusSwitcher(empty, _scroll, {.isEmpty = _entries.isEmpty()});

    // Remembered before the frame is built, so that the first refresh() finds the same actions and
    // leaves the frame alone.
    _shownActions = actions();
    _frame = new CommonScaffold(this, _switcher, frameContent());
    // The empty text and the bar's tooltips are read again in a new language.
    onTexts([this, empty] {
        empty->setContent({.title = currentAppLocalizations().noData(), .illustration = NullStatusIllustration::data});
        // A title that is a message follows the language too.
        _title = relabel(_title);
        _frame->setContent(frameContent());
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_frame);

    // The handler answers false because back() does the leaving itself: it either ends the
    // selection or pops the page with its result.
    new ui::CommonPopScope(this, [this](QWidget *) -> QCoro::Task<bool> {
        back();
        co_return false;
    });
}

EditView::~EditView() = default;

// To be called from the subclass constructor's body. Only there do titleOf() and subtitleOf()
// reach the subclass, and only then are the options they read in place.
void EditView::start()
{
    refresh();
}

QWidget *EditView::buildRow(int index)
{
    const EditEntries::Entry &entry = _entries.entries().at(index);
    // The serial is copied out because the callbacks outlive this call, while the entry is only a
    // reference into a list that may change.
    const quint64 serial = entry.serial;
    // The row's index when it is used: entries move while it stands.
    auto at = [this, serial]() -> int {
        const QList<EditEntries::Entry> &all = _entries.entries();
        // A linear search at each use. An entry that is gone gives -1, which edit() and
        // EditEntries::toggleSelected() both ignore.
        const auto found = std::find_if(all.begin(), all.end(), [serial](const auto &e) { return e.serial == serial; });
        return found == all.end() ? -1 : int(found - all.begin());
    };
    auto *item = new SelectedDecorationListItem({.selected = _entries.isSelected(index),
                                                 .selecting = _entries.isSelecting(),
                                                 .title = titleOf(entry),
                                                 .subtitle = subtitleOf(entry),
                                                 .onSelected = [this, at] { toggleSelected(at()); },
                                                 .onPressed = [this, at] { edit(at()); }});
    auto *slot = new editview::RowSlot(item, itemPositionOf(index, _entries.size()));
    new DragStartListener(item, DragStartListener::Kind::delayed);
    return slot;
}

// Finds the card row inside the slot that buildRow() made. Null when the list has no widget for
// the index, so callers must check.
SelectedDecorationListItem *EditView::row(int index) const
{
    QWidget *slot = _list->rowWidget(index);
    if (!slot)
        return nullptr;
    // By the dynamic type: the row has no meta-object of its own.
    for (QObject *child : slot->findChildren<QObject *>()) {
        if (auto *row = dynamic_cast<SelectedDecorationListItem *>(child))
            return row;
    }
    return nullptr;
}

// The order here is the order in the bar, and refresh() compares it as a whole. Selecting gives
// remove and selectAll; otherwise a changed page gives reset and add, and an unchanged one only
// add. Reset is thus not offered while rows are selected, even if the page has changed.
QList<EditView::Action> EditView::actions() const
{
    QList<Action> shown;
    const bool selecting = _entries.isSelecting();
    if (selecting)
        shown.append(Action::remove);
    if (!selecting && _entries.isChanged())
        shown.append(Action::reset);
    shown.append(selecting ? Action::selectAll : Action::add);
    return shown;
}

CommonScaffoldContent EditView::frameContent()
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<IconButtonData> bar;
    QList<QWidget *> widgets;
    for (const Action action : actions()) {
        switch (action) {
        case Action::remove:
            bar.append(IconButtonData{.glyph = editDeleteGlyph(),
                                      .onPressed = Callback<void()>([this] { deleteSelected(); }),
                                      .tooltip = texts.delete_()});
            break;
        case Action::reset:
            bar.append(IconButtonData{.glyph = editResetGlyph(),
                                      .onPressed = Callback<void()>([this] { reset(); }),
                                      .tooltip = texts.reset()});
            break;
        case Action::add:
            bar.append(IconButtonData{
                .glyph = editAddGlyph(), .onPressed = Callback<void()>([this] { add(); }), .tooltip = texts.add()});
            break;
        // Select all is a labelled button and goes among the frame's widgets, while the other
        // actions are icons in the bar. A new button is made on each call, one more reason for
        // refresh() to call this only when the actions differ.
        case Action::selectAll: {
            auto *button = new Button(ButtonKind::filled);
            button->setLabel(texts.selectAll());
            button->setOnPressed([this] { selectAll(); });
            widgets.append(button);
            break;
        }
        }
    }
    return {.title = _title, .actions = widgets, .barActions = bar};
}

// To be called after a change to the entries or the selection, as nothing here observes them.
void EditView::refresh()
{
    // The frame's actions are made anew only when they change.
    if (const QList<Action> shown = actions(); shown != _shownActions) {
        _shownActions = shown;
        _frame->setContent(frameContent());
    }
    _switcher->setState({.isEmpty = _entries.isEmpty()});
    // With an unchanged count the rows may still differ in text, mark or position, for example
    // after an edit or a move, so they are reloaded. A new count is passed on instead.
    if (_list->itemCount() != _entries.size())
        _list->setItemCount(_entries.size());
    else
        _list->reload();
}

// Leaves in two steps while rows are selected: the first call only clears the selection, the next
// one pops the page. The result is handed over whether or not anything changed, so leaving is also
// how edits are delivered.
void EditView::back()
{
    if (_entries.isSelecting()) {
        _entries.clearSelection();
        refresh();
        return;
    }
    ui::safeNestedPop(this, result());
}

void EditView::add()
{
    cells::spawn(runAdd(), QStringLiteral("adding an entry"));
}

// Checks the index before the coroutine starts, because runEdit() reads the entry without a check
// of its own.
void EditView::edit(int index)
{
    if (index < 0 || index >= _entries.size())
        return;
    cells::spawn(runEdit(index), QStringLiteral("editing an entry"));
}

QCoro::Task<> EditView::runAdd()
{
    // One flag is shared by adding, editing and resetting, so a second tap or another action
    // cannot open a dialog while one is up. Each path that outlives its dialog must clear it
    // again.
    if (std::exchange(_asking, true))
        co_return;
    QPointer<EditView> self(this);
    const std::optional<QList<EditEntries::Entry>> added = co_await askEntry(std::nullopt);
    // The page may be destroyed while the dialog is open. No member may be touched before this
    // check, not even the flag.
    if (!self)
        co_return;
    _asking = false;
    if (added && !added->isEmpty()) {
        _entries.append(*added);
        refresh();
    }
}

QCoro::Task<> EditView::runEdit(int index)
{
    if (std::exchange(_asking, true))
        co_return;
    QPointer<EditView> self(this);
    // Taken before the wait, since the index may point at another entry by the time the dialog
    // closes.
    const quint64 serial = _entries.entries().at(index).serial;
    const std::optional<QList<EditEntries::Entry>> edited = co_await askEntry(index);
    if (!self)
        co_return;
    _asking = false;
    if (!edited || edited->isEmpty())
        co_return;
    // The entry may have moved while the dialog was open; nothing else
    // changes the entries then.
    const QList<EditEntries::Entry> &all = _entries.entries();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).serial == serial) {
            // Only the first entry of the answer is used, as an edit replaces one row with one
            // row. If no entry has the serial any more, the loop ends without a change.
            _entries.replace(i, edited->first());
            break;
        }
    }
    refresh();
}

void EditView::deleteSelected()
{
    _entries.removeSelected();
    refresh();
}

void EditView::selectAll()
{
    _entries.selectAll();
    refresh();
}

void EditView::toggleSelected(int index)
{
    _entries.toggleSelected(index);
    refresh();
}

void EditView::reorder(int from, int to)
{
    _entries.reorder(from, to);
    // The list has moved its rows already; their places (corners, paddings)
    // follow once the drop has finished.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void EditView::reset()
{
    cells::spawn(runReset(), QStringLiteral("resetting a page"));
}

QCoro::Task<> EditView::runReset()
{
    if (std::exchange(_asking, true))
        co_return;
    QPointer<EditView> self(this);
    // Asked through the member, which the constructor sets to confirmPageReset(). A refusal still
    // clears the flag below, so the page can ask again.
    const bool confirmed = co_await _confirmReset(this);
    if (!self)
        co_return;
    _asking = false;
    if (confirmed) {
        _entries.reset();
        refresh();
    }
}

// The base is built before the members, so it can read the title and the value from the options
// before they are moved into _options. Entries are compared by value here, so undoing an edit by
// hand makes the page unchanged again.
ListEditView::ListEditView(ListEditViewOptions options, QWidget *parent)
    : EditView(options.title, EditEntries(editview::listEntries(options.value), false), parent)
    , _options(std::move(options))
{
    start();
}

QCoro::Task<std::optional<QList<EditEntries::Entry>>> ListEditView::askEntry(std::optional<int> index)
{
    std::optional<QString> value;
    // Left empty when adding; an edit starts from the text of the entry's key.
    if (index)
        value = entries().entries().at(*index).key;
    // A named request: GCC 12 destroys a braced temporary of a co_await
    // expression twice.
    ListEntryRequest request{.existing = entries().keys(),
                             .value = value,
                             .maxLength = _options.maxLength,
                             .label = title(),
                             .itemValidator = _options.itemValidator};
    const std::optional<QStringList> items = co_await showListEntryDialog(this, std::move(request));
    if (!items)
        co_return std::nullopt;
    co_return editview::listEntries(*items);
}

QWidget *ListEditView::titleOf(const EditEntries::Entry &entry) const
{
    if (_options.titleBuilder)
        return _options.titleBuilder(entry.key);
    return RowText::title(entry.key);
}

// Checks items already in the list, not just new input, so a stored item that breaks the rules
// shows its message under the title. Null means no subtitle: there is no validator, or it has no
// complaint.
QWidget *ListEditView::subtitleOf(const EditEntries::Entry &entry) const
{
    if (!_options.itemValidator)
        return nullptr;
    if (const std::optional<QString> message = _options.itemValidator(entry.key))
        return editview::errorText(*message);
    return nullptr;
}

// The any holds a QStringList, in the order shown on the page. The receiver must cast to exactly
// that type; the map page returns a TextMap instead.
std::any ListEditView::result() const
{
    return entries().keys();
}

// Entries are compared by identity here, so confirming an edit marks the page as changed even when
// key and value stay the same.
MapEditView::MapEditView(MapEditViewOptions options, QWidget *parent)
    : EditView(options.title, EditEntries(editview::mapEntries(options.value), true), parent)
    , _options(std::move(options))
{
    start();
}

// Returns a message when another entry already has the key, and nothing when the key is free. The
// key is trimmed first because the dialog's toEntry stores it trimmed: " a " would end up as "a"
// and collide with an existing "a".
std::optional<QString> MapEditView::checkKey(const QString &key, std::optional<int> editing) const
{
    const QString trimmed = key.trimmed();
    const QList<EditEntries::Entry> &all = entries().entries();
    for (int i = 0; i < all.size(); ++i) {
        // The entry being edited is skipped, so it may keep its own key: with editing at 2, entry
        // 2 is passed over and the others are compared. When adding, the optional is empty and
        // differs from each index, so all entries are compared.
        if (i != editing && all.at(i).key == trimmed)
            return currentAppLocalizations().existsTip(currentAppLocalizations().key());
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QList<EditEntries::Entry>>> MapEditView::askEntry(std::optional<int> index)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const std::optional<EditEntries::Entry> entry =
        index ? std::optional<EditEntries::Entry>(entries().entries().at(*index)) : std::nullopt;
    std::optional<BatchInput<QPair<QString, QString>>> batch;
    // Batch input is offered only when adding, since an edit yields a single entry. The parser
    // gets its own copy of the keys as they stand when the dialog opens.
    if (!entry) {
        const QStringList keys = entries().keys();
        const int keyMax = _options.keyMaxLength;
        const int valueMax = _options.valueMaxLength;
        batch = BatchInput<QPair<QString, QString>>{
            .label = title(),
            .tip = texts.batchMapInputTip(),
            .parse = [existing = QSet<QString>(keys.begin(), keys.end())](
                         const QString &text) { return parseMapInput(text, existing); },
            .issueMessage = [keyMax, valueMax](const InputIssue &issue) {
                // Looked up again for each message, so the text follows a language change while
                // the dialog is open. Issues other than the two length limits get the empty-value
                // message.
                const AppLocalizations &t = currentAppLocalizations();
                switch (issue.kind) {
                case InputIssueKind::keyTooLong:
                    return t.maxLengthTip(t.key(), keyMax);
                case InputIssueKind::valueTooLong:
                    return t.maxLengthTip(t.value(), valueMax);
                default:
                    return t.emptyTip(t.value());
                }
            }};
    }
    // The validator lives in the dialog, which may outlast the page, so it holds a guarded
    // pointer. Once the page is gone it reports no error.
    QPointer<MapEditView> self(const_cast<MapEditView *>(this));
    Field keyField{.label = texts.key(), .value = entry ? entry->key : QString()};
    keyField.validator = FieldValidator([self, index](const std::optional<QString> &text) -> std::optional<QString> {
        return self ? self->checkKey(text.value_or(QString()), index) : std::nullopt;
    });
    auto *dialog = new EntryDialog<QPair<QString, QString>>(
        {.title = entry ? texts.edit() : texts.add(),
         .keyField = keyField,
         .valueField = Field{.label = texts.value(), .value = entry ? entry->value : QString()},
         .keyMaxLength = _options.keyMaxLength,
         .valueMaxLength = _options.valueMaxLength,
         .toEntry = [](const std::optional<QString> &key,
                       const QString &value) { return qMakePair(key.value_or(QString()).trimmed(), value.trimmed()); },
         .batch = std::move(batch),
         .blankIsEmpty = true});
    // An empty optional means the dialog was left without an answer. It is passed on as such, and
    // runAdd() and runEdit() then leave the entries alone.
    const std::optional<QList<QPair<QString, QString>>> pairs =
        co_await showCommonDialog<QList<QPair<QString, QString>>>(dialog, this);
    if (!pairs)
        co_return std::nullopt;
    QList<EditEntries::Entry> out;
    for (const auto &[key, value] : *pairs)
        out.append({.key = key, .value = value});
    co_return out;
}

QWidget *MapEditView::titleOf(const EditEntries::Entry &entry) const
{
    if (_options.titleBuilder)
        return _options.titleBuilder(entry.key, entry.value);
    return RowText::title(entry.key);
}

QWidget *MapEditView::subtitleOf(const EditEntries::Entry &entry) const
{
    if (_options.subtitleBuilder)
        return _options.subtitleBuilder(entry.key, entry.value);
    return RowText::subtitle(entry.value);
}

// Rebuilds the map from the entries in page order and returns it as a TextMap inside the any.
std::any MapEditView::result() const
{
    TextMap map;
    for (const EditEntries::Entry &entry : entries().entries())
        map.insert(entry.key, entry.value);
    return map;
}

// Closing the dialog without pressing a button gives no answer, which counts as a refusal, so a
// page is reset only on an explicit confirmation.
QCoro::Task<bool> confirmPageReset(QWidget *context)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *dialog = new CommonDialog;
    dialog->setTitle(texts.tip());
    dialog->setContent(new TooltipText({.text = texts.resetPageChangesTip()}));
    dialog->setActions({dialogparts::textButton(texts.cancel(), [dialog] { popDialog(dialog, false); }),
                        dialogparts::textButton(texts.confirm(), [dialog] { popDialog(dialog, true); })});
    const std::optional<bool> answer = co_await showCommonDialog<bool>(dialog, context);
    co_return answer.value_or(false);
}

// Built once, on first use, and kept until the program ends, so callers may hold the reference.
// The lid line runs from 3.8 to 20.2 and overhangs the body, 5.8 to 18.2 at its top, by 2 on each
// side.
const Glyph &editDeleteGlyph()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{5.8, 6.8}, {18.2, 6.8}, {17.2, 21, 2.5}, {6.8, 21, 2.5}},
                      .closed = true,
                      .role = GlyphRole::body},
        GlyphPolyline{.vertices = {{10, 10.5}, {10, 17.5}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{14, 10.5}, {14, 17.5}}, .role = GlyphRole::detail},
        GlyphPolyline{.vertices = {{3.8, 6.8}, {20.2, 6.8}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9, 6.8}, {9, 3.2, 1.4}, {15, 3.2, 1.4}, {15, 6.8}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &editResetGlyph()
{
    static const Glyph glyph({
        GlyphArc{.cx = 12,
                 .cy = 13.77,
                 .radius = 7.07,
                 .startAngle = 1.15 * M_PI,
                 .sweepAngle = -1.65 * M_PI,
                 .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 6.7}, {9.9, 6.7}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13.7, 10.5}, {9.9, 6.7, 0.4}, {13.7, 2.9}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &editAddGlyph()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.8, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 7.8}, {12, 16.2}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.8, 12}, {16.2, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}
