/*
 * Plans page changes as moves between slots, which match the item numbers until toPage swaps two
 * of them to bring the current page next to a far target. A valid request takes a new serial, and
 * finish restores the plain order for the latest one only.
 */
#include "app/views/home/page_strip_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

PageStripMotion::PageStripMotion(int count, int current)
{
    reset(count, current);
}

void PageStripMotion::reset(int count, int current)
{
    _count = count;
    _pageOrder.reset();
    _position = count > 0 ? std::clamp(current, 0, count - 1) : 0;
}

PageStripMotion::Plan PageStripMotion::toPage(int target, bool mobile, bool jump)
{
    if (target < 0 || target >= _count)
        return {};
    const int serial = ++_serial;
    int current = std::clamp(int(std::lround(_position)), 0, std::max(0, _count - 1));
    if (_pageOrder) {
        current = _pageOrder->at(current);
        _pageOrder.reset();
        _position = current;
    }
    if (!mobile || jump) {
        _position = target;
        return {.none = false, .animate = false, .from = double(target), .to = double(target), .serial = serial};
    }
    // From item 0 to 3 of 5, neighbour is 2 and the order becomes 2, 1, 0, 3, 4: slot 2 now shows
    // item 0, and the position runs from 2 to 3.
    if (std::abs(target - current) > 1) {
        const int neighbour = current < target ? target - 1 : target + 1;
        QList<int> order;
        for (int i = 0; i < _count; ++i)
            order.append(i);
        order.swapItemsAt(neighbour, current);
        _pageOrder = order;
        _position = neighbour;
    }
    return {.none = false, .animate = _position != target, .from = _position, .to = double(target), .serial = serial};
}

void PageStripMotion::finish(int serial)
{
    if (serial != _serial || !_pageOrder)
        return;
    // The item is looked up before the order is dropped, as itemAt reads it.
    const int item = itemAt(int(std::lround(_position)));
    _pageOrder.reset();
    _position = item;
}

int PageStripMotion::itemAt(int slot) const
{
    if (_pageOrder && slot >= 0 && slot < _pageOrder->size())
        return _pageOrder->at(slot);
    return slot;
}

int PageStripMotion::slotOf(int item) const
{
    return _pageOrder ? int(_pageOrder->indexOf(item)) : item;
}
