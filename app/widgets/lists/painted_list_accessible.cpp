/*
 * Presents a list painted on one canvas to assistive technology as a tree of canvas, rows and
 * focusable parts, although no row has a widget. A factory answers for the canvas; its interface
 * turns child indexes into rows, skipping those held back, and asks Rows for the row's interface,
 * which in turn makes its parts on demand. Rows and parts have no QObject, so they are registered
 * with QAccessible by id and deleted by hand. Each row interface is tied to its text key and
 * follows the row as the model changes. Removals and resets must reach Rows after the list has
 * applied them, because lost rows are found by looking their keys up again.
 */
#include "app/widgets/lists/painted_list_accessible.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/lists/painted_list.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <map>

namespace paintedlistaccessible {

namespace {

// Child index `index` of the canvas as a row, past the rows held back.
int rowOfChild(const PaintedList &list, int index)
{
    // Starts from the row the child would be if none were held back.
    int row = index;
    for (const int held : list.heldBackRows()) {
        // Needs the held rows in ascending order, as each one passed moves the row on before the
        // next is compared. With rows 1 and 2 held back, child 1 becomes 2 and then 3, while child
        // 0 stops at the first comparison and stays row 0.
        if (held <= row)
            ++row;
        else
            break;
    }
    // An index past the last offered child runs off the end of the rows and gives -1.
    return row < list.rowCount() ? row : -1;
}

// The inverse of rowOfChild: with rows 1 and 2 held back, row 3 is child 1. A held row gives -1
// and a negative row stays negative, so callers can test for "not offered" with a single
// comparison against 0.
int childOfRow(const PaintedList &list, int row)
{
    int before = 0;
    for (const int held : list.heldBackRows()) {
        if (held == row)
            return -1;
        if (held < row)
            ++before;
    }
    return row - before;
}

// Uses the drawn place, not the laid one, so a pinned or sliding row is reported where the user
// sees it. The rectangle is aligned outwards to whole pixels before its corner is mapped to the
// screen.
QRect globalRectOf(const PaintedList &list, int row)
{
    const QRect local = list.drawnRect(row).toAlignedRect();
    return {list.viewport()->mapToGlobal(local.topLeft()), local.size()};
}

class RowInterface;

// A part of a row above 0, such as a button the painter draws. It keeps only its row and part
// number and asks the list and painter afresh on each call, so it has no state to update when the
// model changes.
class PartInterface final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    PartInterface(RowInterface *row, int part)
        : _row(row)
        , _part(part)
    {
    }

    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override;
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override;
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    // The cast to the action base matters: the caller gets a void pointer, and with several base
    // classes the action interface does not start at the same address as the object.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return isValid() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Not owned. The row makes its parts and deletes them in its destructor, so the row outlives
    // them.
    RowInterface *_row;
    int _part;
};

// One row, found by its key rather than by a fixed index. Once the key is gone or the row is
// retired, row() gives -1 and the methods answer with invalid or empty values, which lets a reader
// go on holding the pointer.
class RowInterface final : public QAccessibleInterface,
                           public QAccessibleActionInterface,
                           public QAccessibleTextInterface
{
public:
    RowInterface(PaintedList *list, QString key, int row)
        : _list(list)
        , _key(std::move(key))
        , _hint(row)
    {
    }
    ~RowInterface() override
    {
        // The parts point back at this row, so they have to go with it. This touches only ids, not
        // the list, which may already be on its way out.
        for (const auto &[part, id] : _parts)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The row now, or -1 once it went (or its list did).
    [[nodiscard]] int row() const
    {
        if (_retired || !_list)
            return -1;
        // The remembered index is trusted only while it is in range and still carries this key;
        // otherwise the key is looked up. A failed lookup stores -1, so the next call searches
        // again and finds a key that has come back, unless the row was retired.
        if (_hint < 0 || _hint >= _list->rowCount() || _list->keyOf(_hint) != _key)
            _hint = _list->rowOfKey(_key);
        return _hint;
    }
    // Final: a retired row stays invalid even if its key returns, because by then a new interface
    // may stand for that key.
    void retire() { _retired = true; }
    // Keeps the remembered index right after an insertion and so spares a key lookup. With three
    // rows inserted at 2, index 5 becomes 8 and index 1 stays. An index of -1 is below any
    // insertion point and is left alone.
    void shift(int from, int by)
    {
        if (_hint >= from)
            _hint += by;
    }
    [[nodiscard]] PaintedList *list() const { return _list; }

    [[nodiscard]] bool isValid() const override { return row() >= 0; }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override { return _list ? _list->window()->windowHandle() : nullptr; }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *part = child(i);
            if (part && part->rect().contains(x, y))
                return part;
        }
        return nullptr;
    }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return _list ? QAccessible::queryAccessibleInterface(_list->canvas()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        const std::vector<int> parts = ownParts();
        if (index < 0 || index >= int(parts.size()))
            return nullptr;
        return partInterface(parts[std::size_t(index)]);
    }
    [[nodiscard]] int childCount() const override { return int(ownParts().size()); }
    // Comparing pointers works because partInterface returns the same object for a part each time.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const int r = row();
        if (r < 0 || !_list->painter())
            return {};
        if (t == QAccessible::Name)
            return _list->painter()->accessibleName(_list->modelIndex(r), 0);
        if (t == QAccessible::Description)
            return _list->painter()->accessibleDescription(_list->modelIndex(r), 0);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override
    {
        const int r = row();
        return r < 0 ? QRect() : globalRectOf(*_list, r);
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        const int r = row();
        if (r < 0) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        // Focus on one of the row's parts does not count as focus on the row; that part reports it
        // itself.
        const bool current = _list->focused().key == _key && _list->focused().part == 0;
        // The list remembers its focused row when the canvas loses keyboard focus, so the row
        // stays selected then but is no longer focused.
        state.focused = current && _list->canvas()->hasFocus();
        state.selected = current;
        // Tested against the drawn place, so a pinned row held at the top counts as on screen
        // although its laid place has scrolled away.
        state.offscreen = !_list->drawnRect(r).intersects(QRectF(_list->viewport()->rect()));
        state.selectableText = _list->isTextSelectable();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        // The text interface is offered only while the list allows selection, in step with the
        // selectableText state.
        if (type == QAccessible::TextInterface && _list && _list->isTextSelectable())
            return static_cast<QAccessibleTextInterface *>(this);
        return nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return isValid() ? QStringList{pressAction()} : QStringList{};
    }

    // The row's selectable text and its one selection.
    [[nodiscard]] QString wholeText() const { return _list ? _list->selectableTextOf(row()) : QString(); }
    // Offsets are both 0 when there is no selection or when an index other than 0 is asked for,
    // since a row has at most one span.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const std::optional<std::pair<int, int>> span = _list ? _list->selectedSpanOf(row()) : std::nullopt;
        if (selectionIndex == 0 && span) {
            *startOffset = span->first;
            *endOffset = span->second;
        }
    }
    [[nodiscard]] int selectionCount() const override
    {
        return _list && _list->selectedSpanOf(row()) ? 1 : 0;
    }
    // With only one selection to a row, adding one replaces the one that is there.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        // A count of 1 also proves that the list still exists, so it can be used without another
        // check.
        if (selectionIndex == 0 && selectionCount() == 1)
            _list->clearTextSelection();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0 && _list && row() >= 0)
            _list->selectText(row(), startOffset, endOffset);
    }
    [[nodiscard]] int cursorPosition() const override
    {
        // The two branches differ in type, so the conditional makes a temporary optional, which
        // the reference keeps alive to the end of the method. The selection belongs to the whole
        // list, hence the key check: other rows report 0. The caret is the moving end and may lie
        // before the anchor.
        const auto &selection = _list ? _list->textSelection() : std::nullopt;
        return selection && selection->key == _key ? selection->caret : 0;
    }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        // The end offset is exclusive: 1 to 4 of "hello" gives "ell". A reversed span is cut to
        // length 0, because a negative length would make mid() return everything up to the end.
        return wholeText().mid(startOffset, std::max(0, endOffset - startOffset));
    }
    [[nodiscard]] QRect characterRect(int offset) const override
    {
        const int r = row();
        if (r < 0)
            return {};
        const QRectF box = _list->characterRectOf(r, offset);
        return QRect(_list->viewport()->mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
    }
    [[nodiscard]] int characterCount() const override { return int(wholeText().size()); }
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override
    {
        const int r = row();
        if (r < 0)
            return -1;
        // Passing the row asks for the closest position within it, so a point beside the text
        // still gets an offset.
        const std::optional<std::pair<int, int>> at = _list->textAt(_list->viewport()->mapFromGlobal(point), r);
        return at ? at->second : -1;
    }
    void scrollToSubstring(int, int) override {}
    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }
    void doAction(const QString &name) override
    {
        const int r = row();
        if (name == pressAction() && r >= 0)
            _list->activateRow(r, 0);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // Makes the part's interface on first request and returns the same one afterwards. It stays
    // registered when the painter stops listing the part; it is then merely invalid, and becomes
    // valid again if the part returns.
    [[nodiscard]] QAccessibleInterface *partInterface(int part) const
    {
        auto found = _parts.find(part);
        if (found == _parts.end()) {
            // Reached from const queries such as child(), while the part needs a mutable pointer
            // to its row; hence the cast and the mutable map.
            auto *made = new PartInterface(const_cast<RowInterface *>(this), part);
            found = _parts.emplace(part, QAccessible::registerAccessibleInterface(made)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    // The focus parts beyond the row itself.
    [[nodiscard]] std::vector<int> ownParts() const
    {
        const int r = row();
        if (r < 0)
            return {};
        std::vector<int> parts = _list->focusPartsOf(r);
        // Part 0 is the row itself and must not appear as its own child. Focus parts 0, 2 and 3
        // leave 2 and 3, which become children 0 and 1.
        std::erase_if(parts, [](int part) { return part <= 0; });
        return parts;
    }
    [[nodiscard]] const QString &key() const { return _key; }

private:
    // Becomes null when the list is destroyed, which row() reports as -1.
    QPointer<PaintedList> _list;
    QString _key;
    // The row's last known index, only a shortcut: row() checks it against the key before use.
    // Mutable because const queries refresh it.
    mutable int _hint;
    bool _retired = false;
    mutable std::map<int, QAccessible::Id> _parts;
};

// A part lives only as long as its row and only while the painter names it among the row's focus
// parts, which can change with the row's data.
bool PartInterface::isValid() const
{
    if (!_row->isValid())
        return false;
    const std::vector<int> parts = _row->ownParts();
    return std::find(parts.begin(), parts.end(), _part) != parts.end();
}

QWindow *PartInterface::window() const
{
    return _row->window();
}

QAccessibleInterface *PartInterface::parent() const
{
    return _row;
}

QString PartInterface::text(QAccessible::Text t) const
{
    if (!isValid() || !_row->list()->painter())
        return {};
    const QModelIndex index = _row->list()->modelIndex(_row->row());
    if (t == QAccessible::Name)
        return _row->list()->painter()->accessibleName(index, _part);
    if (t == QAccessible::Description)
        return _row->list()->painter()->accessibleDescription(index, _part);
    return {};
}

QRect PartInterface::rect() const
{
    // The painter gives no box per part: the row's.
    return _row->rect();
}

QAccessible::Role PartInterface::role() const
{
    // Without a valid row there is no model index to ask the painter with, so the painter's
    // default role is given.
    if (!isValid() || !_row->list()->painter())
        return QAccessible::Button;
    return _row->list()->painter()->accessibleRole(_row->list()->modelIndex(_row->row()), _part);
}

QAccessible::State PartInterface::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    const PaintedList &list = *_row->list();
    state.focused = list.focused().key == _row->key() && list.focused().part == _part && list.canvas()->hasFocus();
    // Parts have no box of their own, so a part is off screen exactly when its row is.
    state.offscreen = _row->state().offscreen;
    return state;
}

void PartInterface::doAction(const QString &name)
{
    if (name == pressAction() && isValid())
        _row->list()->activateRow(_row->row(), _part);
}

// The canvas as a list. It builds on Qt's widget interface for the ordinary widget answers and
// replaces those about children, since the rows are not child widgets.
class CanvasInterface final : public QAccessibleWidget
{
public:
    CanvasInterface(QWidget *canvas, PaintedList *list)
        : QAccessibleWidget(canvas, QAccessible::List)
        , _list(list)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        // A name set on the canvas itself wins; only an empty one is replaced by a name taken from
        // the list's ancestors.
        return t == QAccessible::Name && own.isEmpty() && _list ? KitAccessibility::nameFromAncestors(_list) : own;
    }
    [[nodiscard]] int childCount() const override
    {
        // Must agree with rowOfChild and childOfRow: ten rows with two held back give children 0
        // to 7.
        return _list ? _list->rowCount() - int(_list->heldBackRows().size()) : 0;
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (!_list || index < 0)
            return nullptr;
        const int row = rowOfChild(*_list, index);
        // Passing true makes the Rows object on the first request, so a list that no reader asks
        // about does not carry one.
        return row < 0 ? nullptr : _list->accessibleRows(true)->rowInterface(row);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Qt may pass any interface here, including a part or a row of another list, so both the
        // type and the list are checked.
        const auto *row = dynamic_cast<const RowInterface *>(child);
        if (!_list || !row || row->list() != _list)
            return -1;
        const int r = row->row();
        return r < 0 ? -1 : childOfRow(*_list, r);
    }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!_list)
            return nullptr;
        // Uses the list's own hit test, so a reader finds the row that a click at this point would
        // hit, including rows drawn away from their place.
        const PaintedList::Hit hit = _list->hitAt(_list->viewport()->mapFromGlobal(QPointF(x, y)));
        if (hit.row < 0 || childOfRow(*_list, hit.row) < 0)
            return nullptr;
        return _list->accessibleRows(true)->rowInterface(hit.row);
    }
    [[nodiscard]] QAccessibleInterface *focusChild() const override
    {
        if (!_list || _list->focused().empty())
            return nullptr;
        // Focus is stored by key, so the row is looked up each time; a row that has gone or is
        // held back gives no focus child.
        const int row = _list->rowOfKey(_list->focused().key);
        if (row < 0 || childOfRow(*_list, row) < 0)
            return nullptr;
        auto *rowFace = static_cast<RowInterface *>(_list->accessibleRows(true)->rowInterface(row));
        return _list->focused().part > 0 ? rowFace->partInterface(_list->focused().part) : rowFace;
    }

private:
    QPointer<PaintedList> _list;
};

// Qt calls an installed factory for objects of all kinds, so anything but a list's canvas must get
// null, which leaves the object to other factories.
QAccessibleInterface *canvasFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->parentWidget())
        return nullptr;
    // The canvas sits in the scroll view's viewport, so the list is its grandparent. The
    // comparison with canvas() then rules out other widgets placed in the same viewport.
    auto *list = dynamic_cast<PaintedList *>(widget->parentWidget()->parentWidget());
    if (!list || list->canvas() != widget)
        return nullptr;
    return new CanvasInterface(widget, list);
}

// The cast holds because the ids kept in _live and _retired come only from rowInterface, which
// registers nothing but RowInterface objects.
RowInterface *rowOf(QAccessible::Id id)
{
    return static_cast<RowInterface *>(QAccessible::accessibleInterface(id));
}

} // namespace

Rows::Rows(PaintedList *list)
    : _list(list)
{
}

// Retired rows are deleted only here, together with the live ones. Deleting a row deletes its
// parts too.
Rows::~Rows()
{
    for (const QAccessible::Id id : std::as_const(_live))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : _retired)
        QAccessible::deleteAccessibleInterface(id);
}

// The row must exist, since its key is what the interface is stored under. A key seen before gets
// its existing interface back, so a reader keeps the same object when the row moves.
QAccessibleInterface *Rows::rowInterface(int row)
{
    const QString key = _list->keyOf(row);
    auto found = _live.find(key);
    if (found == _live.end())
        found = _live.insert(key, QAccessible::registerAccessibleInterface(new RowInterface(_list, key, row)));
    return QAccessible::accessibleInterface(*found);
}

// Takes the row out of use without deleting it, because a reader may still hold the pointer and
// must be able to learn that it is invalid. If the key returns later, rowInterface makes a new
// object.
void Rows::retire(const QString &key)
{
    const auto found = _live.find(key);
    if (found == _live.end())
        return;
    rowOf(*found)->retire();
    _retired.push_back(*found);
    _live.erase(found);
}

void Rows::rowsInserted(int first, int last)
{
    // Done even while no assistive technology is active, so that interfaces made earlier stay in
    // step; only the event below depends on it.
    for (const QAccessible::Id id : std::as_const(_live))
        rowOf(id)->shift(first, last - first + 1);
    if (!KitAccessibility::isActive())
        return;
    QAccessibleTableModelChangeEvent event(_list->canvas(), QAccessibleTableModelChangeEvent::RowsInserted);
    event.setFirstRow(first);
    event.setLastRow(last);
    KitAccessibility::notify(&event);
}

void Rows::rowsRemoved(int first, int last)
{
    QStringList gone;
    for (auto it = _live.cbegin(); it != _live.cend(); ++it) {
        // Asking for the row also corrects the remembered index of the rows that moved up, by key.
        // It needs the list to show its state after the removal; before that, the removed rows
        // would still be found.
        if (rowOf(it.value())->row() < 0)
            gone.append(it.key());
    }
    // Retiring erases from _live, so the lost keys are collected first and the map is not changed
    // while it is being walked.
    for (const QString &key : std::as_const(gone))
        retire(key);
    if (!KitAccessibility::isActive())
        return;
    QAccessibleTableModelChangeEvent event(_list->canvas(), QAccessibleTableModelChangeEvent::RowsRemoved);
    event.setFirstRow(first);
    event.setLastRow(last);
    KitAccessibility::notify(&event);
}

// Rows whose keys are still in the model after a reset keep their interfaces; only the lost ones
// are retired. The reader is told to read the whole list anew.
void Rows::reset()
{
    QStringList gone;
    for (auto it = _live.cbegin(); it != _live.cend(); ++it) {
        if (rowOf(it.value())->row() < 0)
            gone.append(it.key());
    }
    for (const QString &key : std::as_const(gone))
        retire(key);
    if (!KitAccessibility::isActive())
        return;
    QAccessibleTableModelChangeEvent event(_list->canvas(), QAccessibleTableModelChangeEvent::ModelReset);
    KitAccessibility::notify(&event);
}

void Rows::focusMoved(int row, int part)
{
    // A row of -1 is stopped here too, since childOfRow keeps it negative.
    if (!KitAccessibility::isActive() || childOfRow(*_list, row) < 0)
        return;
    auto *rowFace = static_cast<RowInterface *>(rowInterface(row));
    QAccessibleInterface *target = part > 0 ? rowFace->partInterface(part) : rowFace;
    // Built from the interface, not from an object, because rows and parts have no QObject; Qt
    // finds them again by their registered id.
    QAccessibleEvent event(target, QAccessible::Focus);
    KitAccessibility::notify(&event);
}

void Rows::announce(int row, int part)
{
    if (!KitAccessibility::isActive() || childOfRow(*_list, row) < 0)
        return;
    auto *rowFace = static_cast<RowInterface *>(rowInterface(row));
    QAccessibleInterface *target = part > 0 ? rowFace->partInterface(part) : rowFace;
    if (!target)
        return;
    // Sent before the alert, so that a reader which keeps descriptions can take in the new one
    // before it is prompted to speak.
    QAccessibleEvent changed(target, QAccessible::DescriptionChanged);
    KitAccessibility::notify(&changed);
    QAccessibleEvent alert(target, QAccessible::Alert);
    KitAccessibility::notify(&alert);
}

void Rows::textSelectionChanged(int row)
{
    if (!KitAccessibility::isActive() || row < 0 || childOfRow(*_list, row) < 0)
        return;
    QAccessibleInterface *face = rowInterface(row);
    const std::optional<std::pair<int, int>> span = _list->selectedSpanOf(row);
    // A cleared selection is sent as -1 to -1, which tells it apart from a span at the start of
    // the text.
    QAccessibleTextSelectionEvent event(face, span ? span->first : -1, span ? span->second : -1);
    KitAccessibility::notify(&event);
}

void install()
{
    // The static initialiser runs once, so the factory is installed a single time however often
    // this is called.
    static const bool installed = [] {
        QAccessible::installFactory(canvasFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace paintedlistaccessible
