#pragma once

// The picture a widget and its shown children paint, over nothing: no window
// background is filled in, so a snapshot painted back over a card shows the
// card around the widget's own painting.

#include <QPixmap>

class QWidget;

[[nodiscard]] QPixmap snapshotOf(QWidget *widget);
