/*
 * Exposes a popup menu and its rows to assistive technology through Qt's accessibility interfaces.
 * A registered factory wraps the menu in a MenuInterface, which makes a RowInterface the first
 * time a row is asked for and keeps its id by row index. Rows store no text or state: they query
 * the menu on each call, after comparing the panel generation they were made for with the menu's
 * present one. Opening, closing and focus moves travel the other way, from the menu through send()
 * to the reader.
 */
#include "app/widgets/popups/popup_menu_accessible.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/popups/popup_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>
#include <vector>

namespace {

// Stands for one row of one panel generation. A row has no QObject of its own, so the interface is
// found by its registered id and object() answers null.
class RowInterface final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowInterface(CommonPopupMenu *menu, int generation, int row)
        : _menu(menu)
        , _generation(generation)
        , _row(row)
    {
    }

    [[nodiscard]] bool isValid() const override
    {
        // The order matters: the pointer is tested before the menu is asked anything. A row made
        // for generation 4 turns invalid at generation 5 even if the new panel also has a row at
        // that index, so it never speaks for another item.
        return _menu && _menu->panelGeneration() == _generation && _row < _menu->rowCount();
    }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override
    {
        return _menu ? _menu->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return _menu ? QAccessible::queryAccessibleInterface(_menu.data()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const auto reading = _menu->rowReading(_row);
        return reading ? reading->label : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        // toAlignedRect rounds outwards, so a row with fractional edges is covered whole: top 10.4
        // and height 32.2 become top 10 and height 33. Only the corner is mapped to the screen;
        // the size stays as it is.
        const QRect local = _menu->rowRect(_row).toAlignedRect();
        return {_menu->mapToGlobal(local.topLeft()), local.size()};
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        // An invalid row is not looked up at all; it and a row without a reading both report the
        // invalid state alone.
        const auto reading = isValid() ? _menu->rowReading(_row) : std::nullopt;
        if (!reading) {
            state.invalid = true;
            return state;
        }
        state.disabled = !reading->enabled;
        state.focusable = reading->enabled;
        state.focused = _menu->focusedRow() == _row;
        state.hasPopup = reading->hasPopup;
        // `checked` has three cases: empty leaves the row not checkable, false makes it checkable
        // but unchecked, true makes it checked.
        if (reading->checked) {
            state.checkable = true;
            state.checked = *reading->checked;
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt finds the press action only through this cast. It must go through static_cast,
        // because the action base sits at another address than the object's first base and the
        // result is an untyped pointer.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        const auto reading = isValid() ? _menu->rowReading(_row) : std::nullopt;
        return reading && reading->enabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &actionName) override
    {
        // Validity is tested again, since the panel may have changed after the reader fetched the
        // action names. Activating is the last step, so nothing here is read after the menu
        // reacts.
        if (actionName == pressAction() && isValid())
            _menu->activate(_row);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Turns null when the menu is destroyed, which makes isValid() false for an interface that is
    // still held.
    QPointer<CommonPopupMenu> _menu;
    int _generation;
    int _row;
};

// The menu's own interface, and the keeper of its rows' registrations. Rows are registered without
// a QObject, so their removal is up to this class.
class MenuInterface final : public QAccessibleWidget
{
public:
    explicit MenuInterface(CommonPopupMenu *menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {
    }
    ~MenuInterface() override { dropRows(); }

    [[nodiscard]] int childCount() const override { return menu()->rowCount(); }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // `_generation` must be updated before a row is made below, because the row keeps that
        // number for its whole life. The map is keyed by index alone, so entries of the old panel
        // have to leave it first.
        if (_generation != menu()->panelGeneration()) {
            // Rows of the panel before answer as invalid from now on; one
            // still held by a reader stays readable until the menu goes.
            for (const auto &[row, id] : _rows)
                _stale.push_back(id);
            _rows.clear();
            _generation = menu()->panelGeneration();
        }
        auto found = _rows.find(index);
        if (found == _rows.end()) {
            const QAccessible::Id id =
                QAccessible::registerAccessibleInterface(new RowInterface(menu(), _generation, index));
            found = _rows.emplace(index, id).first;
        }
        // Looked up by id, so repeated calls for a row give the same object until the panel
        // changes; indexOfChild() relies on this.
        return QAccessible::accessibleInterface(found->second);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares addresses, making rows that were not asked for yet on the way. A row of an
        // earlier panel matches none of the present ones and gives -1.
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPointF local = menu()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            // Both sides are in the menu's coordinates. A point on no row, such as the padding
            // around them, gives null.
            if (menu()->rowRect(i).contains(local))
                return child(i);
        }
        return nullptr;
    }
    [[nodiscard]] QAccessibleInterface *focusChild() const override
    {
        const int row = menu()->focusedRow();
        return row >= 0 ? child(row) : nullptr;
    }

private:
    // The cast holds because the constructor takes nothing but a CommonPopupMenu.
    [[nodiscard]] CommonPopupMenu *menu() const { return static_cast<CommonPopupMenu *>(widget()); }
    void dropRows() const
    {
        for (const auto &[row, id] : _rows)
            QAccessible::deleteAccessibleInterface(id);
        for (const QAccessible::Id id : _stale)
            QAccessible::deleteAccessibleInterface(id);
        _rows.clear();
        _stale.clear();
    }

    // Mutable because Qt declares child() const, while here it fills this cache.
    mutable std::map<int, QAccessible::Id> _rows;
    mutable std::vector<QAccessible::Id> _stale;
    mutable int _generation = -1;
};

// Decides by the object's real type and ignores the class name. Null tells Qt that this factory
// has no interface for the object.
QAccessibleInterface *menuFactory(const QString &, QObject *object)
{
    if (auto *menu = dynamic_cast<CommonPopupMenu *>(object))
        return new MenuInterface(menu);
    return nullptr;
}

// Without a child index the event concerns the menu itself; with one, the reader resolves it
// through MenuInterface::child().
void send(CommonPopupMenu *menu, QAccessible::Event type, int child = -1)
{
    if (!KitAccessibility::isActive())
        return;
    QAccessibleEvent event(menu, type);
    if (child >= 0)
        event.setChild(child);
    KitAccessibility::notify(&event);
}

} // namespace

namespace popupmenuaccessible {

void install()
{
    // The initialiser of a local static runs on the first call only, so further calls do not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(menuFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void opened(CommonPopupMenu *menu)
{
    send(menu, QAccessible::PopupMenuStart);
}

void closed(CommonPopupMenu *menu)
{
    send(menu, QAccessible::PopupMenuEnd);
}

void focusMoved(CommonPopupMenu *menu, int row)
{
    // A negative row names no child, so the focus event then falls on the menu itself.
    send(menu, QAccessible::Focus, row);
}

} // namespace popupmenuaccessible
