/*
 * Sizes the pixmap in device pixels, clears it, then renders with DrawChildren alone, so no window
 * background is drawn.
 */
#include "platform/ui/snapshot.h"

#include <QWidget>

namespace ui {

QPixmap widgetSnapshot(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap pixmap(widget->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

} // namespace ui
