#pragma once

// What a screen reader reads of a PaintedList: its canvas is a list with one
// child per row the list offers (a KeyedAnimatedList holds back its leaving
// rows), each a list item named by the painter's `accessibleName(index, 0)`,
// focused and selected as the list shows it, off screen outside the
// viewport, at the place it is drawn, its press action the painter's
// `activate(index, 0)`. The parts `focusParts` lists beyond the row itself
// are children of their row, with the painter's role, name and press.
//
// Row interfaces are made only when asked for and kept by the row's key.
// When their row goes they answer as invalid (one still held stays readable
// until the list goes). Nothing is made or sent while no assistive
// technology is active.

#include <QAccessible>
#include <QHash>
#include <QString>

#include <vector>

class PaintedList;

namespace paintedlistaccessible {

class Rows final
{
public:
    explicit Rows(PaintedList *list);
    ~Rows();
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    // The interface of row `row` (made now if there is none).
    [[nodiscard]] QAccessibleInterface *rowInterface(int row);
    // Live interfaces, by key.
    [[nodiscard]] int count() const { return int(_live.size()); }

    // The model changed: rows at `first`…`last` came or went, or all of them.
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void reset();
    // The keyboard moved to `part` of `row`.
    void focusMoved(int row, int part);
    // `part` of `row` has news to speak: its description changed and it
    // raises an alert, as a live region does.
    void announce(int row, int part);
    // The text selection moved within `row` (rows of a text-selectable list
    // offer their selectable text and its selection to readers).
    void textSelectionChanged(int row);

private:
    void retire(const QString &key);

    PaintedList *_list;
    QHash<QString, QAccessible::Id> _live;
    std::vector<QAccessible::Id> _retired;
};

// Installs the factory of the canvas's interface (once).
void install();

} // namespace paintedlistaccessible
