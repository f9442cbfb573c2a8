/*
 * An area that draws nothing of its own at rest: activation runs the stored callback, if one is
 * set, and painting adds a ring only while keyboard focus should be seen.
 */
#include "app/views/theme/preview/mini_tap_area.h"

#include "app/widgets/accessibility/accessibility.h"

#include "platform/ui/shapes/app_shape.h"

#include <QPainter>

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

void MiniTapArea::paintEvent(QPaintEvent *)
{
    if (!state().focusVisible)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pulled in by 1 because the 2 wide stroke is centred on its path and would otherwise be cut
    // at the widget's edge.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.strokePath(ui::superellipsePath(ring, ui::BorderRadius{1000, 1000, 1000, 1000}),
                       QPen(look().color(&colour::ColorScheme::primary), 2));
}
