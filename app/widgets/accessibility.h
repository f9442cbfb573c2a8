#pragma once

// Hiding a widget and everything below it from accessibility services while
// it stays on screen (a placeholder, a bar on its way out). A widget must be
// marked (hidden or not) before anything asks for its accessible interface,
// best in its constructor; from then on the mark can change at any time.

class QWidget;

namespace KitAccessibility {

void setHidden(QWidget *widget, bool hidden);
[[nodiscard]] bool isHidden(const QWidget *widget);

} // namespace KitAccessibility
