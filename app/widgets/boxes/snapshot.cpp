/*
 * Renders a widget into a pixmap, and gives boxes with a single child the shared steps for
 * measuring that child and replacing it.
 */
#include "app/widgets/boxes/snapshot.h"

#include <QWidget>

QPixmap snapshotOf(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    // At a ratio of 2, a 100 by 40 widget gets 200 by 80 pixels but is still painted in widget
    // coordinates.
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (!widget->size().isEmpty())
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

int childHeightForWidth(const QWidget *child, int width)
{
    if (!child)
        return 0;
    return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
}

bool adoptChild(QPointer<QWidget> &slot, QWidget *child, QWidget *box)
{
    if (child == slot)
        return false;
    delete slot.data();
    slot = child;
    if (!child)
        return false;
    child->setParent(box);
    child->setGeometry(box->rect());
    return true;
}
