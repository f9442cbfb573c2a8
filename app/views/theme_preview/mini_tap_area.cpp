/*
 * Gives a control the role, label and cursor of a button and, when activated, runs its tap
 * callback if one is set.
 */
#include "app/views/theme_preview/mini_tap_area.h"

#include "app/widgets/accessibility/accessibility.h"

MiniTapArea::MiniTapArea(const QString &name, QWidget *parent)
    : Control(parent)
{
    KitAccessibility::installKitInterfaces();
    KitAccessibility::setRole(this, QAccessible::Button);
    setAccessibleLabel(name);
    setCursor(Qt::PointingHandCursor);
}

void MiniTapArea::activate()
{
    if (_onTap)
        _onTap();
}
