/*
 * Holds the owner's list in `_items` and the list on screen in `_working`; a drag changes only the
 * second. startDrag opens a drag, enter starts a delayed hover that moves the card, and endDrag
 * closes the drag and commits. A commit reports the new order but leaves `_items` alone, which
 * changes only through setItems. Waits are not cancelled at the ticker: raising `_hoverSerial`
 * makes the older ones do nothing.
 */
#include "app/widgets/grid/super_grid_order.h"
#include "app/widgets/style/grid_style.h"

#include "app/widgets/grid/super_grid_motion.h"

#include "platform/ui/motion/frame_ticker.h"

namespace supergrid {

// Keeps a reference to the ticker, which must therefore outlive every later enter().
EditOrder::EditOrder(ui::FrameTicker &frames, QObject *parent)
    : EditOrder([&frames]() -> ui::FrameTicker & { return frames; }, parent)
{
}

EditOrder::EditOrder(std::function<ui::FrameTicker &()> frames, QObject *parent)
    : QObject(parent)
    , _frames(std::move(frames))
{
}

void EditOrder::setItems(std::vector<GridItem> items)
{
    // The comparison is with the stored list, not the working one. With A B C stored and B A C
    // shown in mid-drag, an incoming A B C refreshes the contents and keeps B A C.
    if (!sameKeys(items, _items)) {
        _working = items;
        if (_dragging && indexOfKey(_working, *_dragging) < 0) {
            cancelHover();
            _dragging.reset();
        }
    } else {
        _working = refreshedInOrder(_working, items);
    }
    _items = std::move(items);
    shown();
}

void EditOrder::setEditing(bool editing)
{
    if (editing == _editing)
        return;
    _editing = editing;
    if (_dragging) {
        // The drag is forgotten: the order it made was never stored.
        forgetDrag();
        _working = _items;
    }
    cancelHover();
    shown();
}

bool EditOrder::startDrag(const QString &key)
{
    if (!_editing || _dragging || indexOfKey(_working, key) < 0)
        return false;
    _dragging = key;
    shown();
    return true;
}

void EditOrder::enter(const QString &key)
{
    if (!_dragging || key == *_dragging)
        return;
    // Each wait remembers its own number. If B is entered as 1 and C as 2, the callback for B
    // finds 2 and returns.
    const std::uint64_t serial = ++_hoverSerial;
    _hoverPending = true;
    _frames().singleShot(defaultSuperGrid.hoverDelay, this, [this, serial, key] {
        if (serial != _hoverSerial)
            return;
        _hoverPending = false;
        hover(key);
    });
}

void EditOrder::hover(const QString &key)
{
    if (!_dragging)
        return;
    // The hovered card may have left the list during the wait; movedOnHover then gives none and
    // the order stays.
    if (auto moved = movedOnHover(_working, *_dragging, key)) {
        _working = std::move(*moved);
        shown();
    }
}

bool EditOrder::endDrag(const QString &key)
{
    cancelHover();
    if (!_dragging || *_dragging != key)
        return false;
    // Cleared before the callbacks run, so a rebuild already sees no drag.
    _dragging.reset();
    if (sameKeys(_working, _items))
        shown();
    else
        commit(_working);
    return true;
}

bool EditOrder::remove(const QString &key)
{
    if (_dragging || indexOfKey(_working, key) < 0)
        return false;
    std::vector<GridItem> rest;
    for (const GridItem &item : _working)
        if (item.key != key)
            rest.push_back(item);
    commit(std::move(rest));
    return true;
}

bool EditOrder::append(const GridItem &item)
{
    if (indexOfKey(_working, item.key) >= 0)
        return false;
    std::vector<GridItem> grown = _working;
    grown.push_back(item);
    commit(std::move(grown));
    return true;
}

void EditOrder::cancelHover()
{
    ++_hoverSerial;
    _hoverPending = false;
}

void EditOrder::forgetDrag()
{
    cancelHover();
    _dragging.reset();
}

void EditOrder::commit(std::vector<GridItem> items)
{
    _working = std::move(items);
    shown();
    // Runs after the new order is in place and shown. The callback gets a reference to `_working`
    // itself, so it must copy the list to keep it.
    if (_onCommitted)
        _onCommitted(_working);
}

void EditOrder::shown()
{
    if (_onShown)
        _onShown();
}

} // namespace supergrid
