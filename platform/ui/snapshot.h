#pragma once

// A widget and its children painted into a pixmap at the widget's device
// pixel ratio, without the window background behind it, so that what the
// widget leaves unpainted (rounded corners, margins) stays clear. Works for
// a hidden widget too; its hidden children are left out.

#include <QPixmap>

class QWidget;

namespace ui {

[[nodiscard]] QPixmap widgetSnapshot(QWidget *widget);

} // namespace ui
