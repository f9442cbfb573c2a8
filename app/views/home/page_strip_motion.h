#pragma once

// The page strip's position and slot order, without widgets: which item
// each slot shows, where a page change starts and ends, and when a finished
// run may restore the plain order. Wide layouts jump; the narrow one moves
// by one slot, so a far target is first swapped next to the page shown.
//
//   const PageStripMotion::Plan plan = motion.toPage(3, /*mobile*/ true, /*jump*/ false);
//   ... run the position from plan.from to plan.to ...
//   motion.finish(plan.serial);

#include <QList>

#include <optional>

class PageStripMotion final
{
public:
    struct Plan
    {
        // Nothing to do (no such item).
        bool none = true;
        bool animate = false;
        double from = 0;
        double to = 0;
        int serial = 0;
    };

    explicit PageStripMotion(int count = 0, int current = 0);

    // A new item count: the plain order, the position at `current`.
    void reset(int count, int current);
    [[nodiscard]] int count() const { return _count; }

    // The steps of a page change to item `target`.
    [[nodiscard]] Plan toPage(int target, bool mobile, bool jump);
    // A run of `serial` ended: the plain order comes back unless a later
    // change was asked for.
    void finish(int serial);

    void setPosition(double position) { _position = position; }
    [[nodiscard]] double position() const { return _position; }
    [[nodiscard]] const std::optional<QList<int>> &pageOrder() const { return _pageOrder; }
    [[nodiscard]] int serial() const { return _serial; }
    // The item slot `slot` shows.
    [[nodiscard]] int itemAt(int slot) const;
    // The slot that shows `item`.
    [[nodiscard]] int slotOf(int item) const;

private:
    int _count = 0;
    double _position = 0;
    std::optional<QList<int>> _pageOrder;
    int _serial = 0;
};
