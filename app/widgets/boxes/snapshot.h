#pragma once

// The picture a widget and its shown children paint, over nothing: no window
// background is filled in, so a snapshot painted back over a card shows the
// card around the widget's own painting.

#include <QPixmap>
#include <QPointer>

class QWidget;

[[nodiscard]] QPixmap snapshotOf(QWidget *widget);

// The height a box that holds `child` answers for `width`: the child's own
// height for that width, else its size hint's; 0 without a child.
[[nodiscard]] int childHeightForWidth(const QWidget *child, int width);

// Makes `child` the one child that `slot` holds in `box`, laid out to fill
// it; the one before is deleted. False when `child` is already held or is
// null (then the slot is empty).
bool adoptChild(QPointer<QWidget> &slot, QWidget *child, QWidget *box);
