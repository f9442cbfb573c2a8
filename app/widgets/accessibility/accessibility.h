#pragma once

// Hiding a widget and everything below it from accessibility services while
// it stays on screen (a placeholder, a bar on its way out). A widget must be
// marked (hidden or not) before anything asks for its accessible interface,
// best in its constructor; from then on the mark can change at any time.

#include <QAccessible>

#include <optional>

class QWidget;

namespace KitAccessibility {

void setHidden(QWidget *widget, bool hidden);
// The role the widget reports (a painted button reports a button, not a
// plain client area).
void setRole(QWidget *widget, QAccessible::Role role);
[[nodiscard]] bool isHidden(const QWidget *widget);
// The selected state a painted control reports (the current destination of
// a navigation); none: it is not selectable.
void setSelected(QWidget *widget, std::optional<bool> selected);

} // namespace KitAccessibility
