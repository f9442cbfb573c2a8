#pragma once

// Widgets that take horizontal drags of their own (a horizontally scrolling
// view, a slider, a sort handle) mark themselves, so that a gesture of the
// page around them (a drag back) leaves their presses to them.

class QWidget;

namespace ui {

void setHorizontalDragHandler(QWidget *widget, bool handles = true);
// Marked, or one of Qt's own widgets that drag sideways: text fields and
// editors (selection) and horizontal sliders and scroll bars.
[[nodiscard]] bool isHorizontalDragHandler(const QWidget *widget);

} // namespace ui
