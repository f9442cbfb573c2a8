/*
 * Paints a rounded, coloured surface and keeps one child laid out inside its padding. Size
 * questions go to the child with the padding taken off the width and added to the answer, and a
 * layout request from the child is passed on upwards. The child's geometry is set by hand, on
 * adoption and at each resize, as no layout does it.
 */
#include "app/widgets/boxes/surface_box.h"

#include "platform/ui/shapes/app_shape.h"

#include <QEvent>
#include <QPainter>

SurfaceBox::SurfaceBox(SurfaceBoxOptions options, QWidget *parent)
    : View(parent)
    , _options(options)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SurfaceBox::setChild(QWidget *child)
{
    if (_child == child)
        return;
    delete _child;
    _child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect().marginsRemoved(_options.padding));
        child->show();
    }
    updateGeometry();
}

QSize SurfaceBox::sizeHint() const
{
    const QSize inner = _child ? _child->sizeHint() : QSize();
    return inner.grownBy(_options.padding);
}

QSize SurfaceBox::minimumSizeHint() const
{
    const QSize inner = _child ? _child->minimumSizeHint() : QSize();
    return inner.grownBy(_options.padding);
}

int SurfaceBox::heightForWidth(int width) const
{
    const QMargins &p = _options.padding;
    if (!_child)
        return p.top() + p.bottom();
    // With a padding of 16 left, 16 right, 16 top and 8 bottom, a width of 200 leaves the child
    // 168; a child 50 tall there makes the box 74 tall.
    const int inner = width - p.left() - p.right();
    const int height = _child->hasHeightForWidth() ? _child->heightForWidth(inner) : _child->sizeHint().height();
    return height + p.top() + p.bottom();
}

bool SurfaceBox::event(QEvent *event)
{
    // The child asked for a new size: so does the box.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return View::event(event);
}

void SurfaceBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = _options.radius;
    painter.fillPath(ui::superellipsePath(QRectF(rect()), ui::BorderRadius{r, r, r, r}), look().color(_options.role));
}

void SurfaceBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect().marginsRemoved(_options.padding));
}
