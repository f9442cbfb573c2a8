/*
 * Renders a widget into a transparent pixmap sized in device pixels, so the picture keeps full
 * detail on scaled screens.
 */
#include "app/widgets/snapshot.h"

#include <QWidget>

QPixmap snapshotOf(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (!widget->size().isEmpty())
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}
