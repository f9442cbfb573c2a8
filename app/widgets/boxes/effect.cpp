/*
 * Scales how a widget is painted without laying it out again, for a long-pressed box and for a
 * dragged row. PaintScale filters the paint events of its target and of the target's parent: it
 * holds back the target's own painting and draws a scaled picture from the parent's.
 * EffectGestureDetector reads mouse events through filters, recognises long presses and right
 * clicks, and moves its PaintScale with an animation controller. ProxyDecorator moves another
 * PaintScale with the caller's lift animation and hands the same eased progress to its provider.
 */
#include "app/widgets/boxes/effect.h"
#include "app/widgets/style/boxes_style.h"

#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

PaintScale::PaintScale(QWidget *target)
    : QObject(target)
    , _target(target)
{
    target->installEventFilter(this);
    watchHost();
}

PaintScale::~PaintScale()
{
    if (_host)
        _host->removeEventFilter(this);
}

// Runs at construction and again on each ParentChange of the target, so the filter follows the
// target to a new parent and leaves the old one.
void PaintScale::watchHost()
{
    QWidget *host = _target->parentWidget();
    if (host == _host)
        return;
    if (_host)
        _host->removeEventFilter(this);
    _host = host;
    if (_host)
        _host->installEventFilter(this);
}

void PaintScale::setScale(double scale)
{
    if (scale == _scale)
        return;
    _scale = scale;
    // Both need a repaint: the target because its own painting starts or stops being held back at
    // scale 1, the host because it draws the picture. The target's geometry is already in the
    // host's coordinates.
    _target->update();
    if (_host)
        _host->update(_target->geometry());
}

bool PaintScale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _target) {
        if (event->type() == QEvent::ParentChange)
            watchHost();
        // While scaled, the host paints the target's picture in its place.
        return event->type() == QEvent::Paint && _scale != 1 && !_rendering;
    }
    if (watched != _host || event->type() != QEvent::Paint || _scale == 1 || !_target->isVisible())
        return false;
    // The target is rendered from its host's paint, never from its own:
    // a widget that renders itself while it paints paints nothing.
    const qreal ratio = _target->devicePixelRatioF();
    // The picture is sized in device pixels: a 100 x 40 target at ratio 2 gets 200 x 80 pixels,
    // which the ratio set next maps back to 100 x 40 when drawn.
    QPixmap picture(_target->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // render() sends the target a paint event that passes through this filter; without the flag it
    // would be swallowed and the picture would stay empty.
    _rendering = true;
    _target->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    _rendering = false;
    QPainter painter(_host);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(_target->geometry()).center();
    // Moves the centre to the origin, scales, and moves it back, so the centre stays put. With a
    // centre at x = 50 and scale 0.95, the left edge at 0 lands at 50 - 47.5 = 2.5.
    painter.translate(centre);
    painter.scale(_scale, _scale);
    painter.translate(-centre);
    painter.drawPixmap(_target->geometry().topLeft(), picture);
    return false;
}

EffectGestureDetector::EffectGestureDetector(QWidget *parent)
    : View(parent)
{
    installEventFilter(this);
}

EffectGestureDetector::~EffectGestureDetector()
{
    delete _pending.data();
}

void EffectGestureDetector::setChild(QWidget *child)
{
    if (child == _child)
        return;
    // The PaintScale is also a QObject child of the old child, so it is released first, while that
    // child still exists.
    _paintScale.reset();
    if (!adoptChild(_child, child, this))
        return;
    child->installEventFilter(this);
    // Filters go on the descendants present now; a press that one of them accepts would not reach
    // the child or the detector.
    for (QWidget *inner : child->findChildren<QWidget *>())
        inner->installEventFilter(this);
    _paintScale = std::make_unique<PaintScale>(child);
    _paintScale->setScale(scale());
    child->show();
    updateGeometry();
}

double EffectGestureDetector::scale() const
{
    // The controller is made by the first scaleTo(); until then the scale rests at its initial 1.
    if (!_controller)
        return _to;
    return _from + (_to - _from) * kitcurves::easeOut()(_controller->value());
}

void EffectGestureDetector::scaleTo(double target)
{
    if (!_controller) {
        _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultEffect.scaleDuration);
        connect(_controller.get(), &ui::Animation::valueChanged, this, [this] {
            if (_paintScale)
                _paintScale->setScale(scale());
        });
    }
    // Read the painted scale before the target and the controller's value change, since scale()
    // depends on both. A release while the child is at 0.97 then runs from 0.97 to 1 without a
    // jump.
    _from = scale();
    _to = target;
    _controller->setValue(0);
    _controller->forward();
    if (_paintScale)
        _paintScale->setScale(scale());
}

void EffectGestureDetector::cancelLongPress()
{
    delete _pending.data();
}

bool EffectGestureDetector::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        handlePointer(watched, event);
        break;
    default:
        break;
    }
    // The child handles its own clicks as usual.
    return false;
}

void EffectGestureDetector::handlePointer(QObject *, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Each event reaches the widget under the pointer and, unhandled, its
    // parents up to the detector: act on the first sight of it only.
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::RightButton) {
            _secondaryDown = true;
        } else if (mouse->button() == Qt::LeftButton && !_pending && !_longPressed) {
            // Global coordinates, because the moves compared with this point may arrive through
            // different widgets, each with its own local origin.
            _pressAt = mouse->globalPosition();
            auto *pending = new QObject(this);
            // The token stands for the running delay: cancelLongPress() deletes it to call the
            // long press off, and while it is set the same press seen again on a parent starts no
            // second delay.
            _pending = pending;
            ui::FrameTicker::of(this).singleShot(defaultEffect.longPressDelay, pending, [this, pending] {
                pending->deleteLater();
                _pending = nullptr;
                _longPressed = true;
                scaleTo(defaultEffect.pressedScale);
                if (_onLongPress)
                    _onLongPress();
            });
        }
    } else if (event->type() == QEvent::MouseMove) {
        // Manhattan length adds both axes: 3 px across and 4 px down count as 7. Once the long
        // press has fired there is no token, so moving no longer matters.
        if (_pending && (mouse->globalPosition() - _pressAt).manhattanLength() > defaultEffect.slop)
            cancelLongPress();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (mouse->button() == Qt::RightButton && _secondaryDown) {
            _secondaryDown = false;
            if (_onSecondaryTap)
                _onSecondaryTap();
        } else if (mouse->button() == Qt::LeftButton) {
            // Ends a delay still running, so a short click never shrinks the child. After a long
            // press the flag is cleared at first sight, and the same release seen on a parent does
            // not restart the way back.
            cancelLongPress();
            if (_longPressed) {
                _longPressed = false;
                scaleTo(1);
            }
        }
    }
}

QSize EffectGestureDetector::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

void EffectGestureDetector::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

namespace {

class ProxyDecorator final : public ui::View
{
public:
    ProxyDecorator(QWidget *row, ui::Animation &lift, QWidget *parent)
        : View(parent)
        , _row(row)
        , _lift(&lift)
        , _scope(new ProxyDecoratorProvider(this, progress()))
    {
        row->setParent(this);
        row->show();
        _paintScale = new PaintScale(row);
        connect(&lift, &ui::Animation::valueChanged, this, [this] { follow(); });
        follow();
    }

    [[nodiscard]] QSize sizeHint() const override { return _row ? _row->sizeHint() : QSize(); }
    [[nodiscard]] int heightForWidth(int width) const override { return childHeightForWidth(_row, width); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        if (_row)
            _row->setGeometry(rect());
    }

private:
    [[nodiscard]] double progress() const { return _lift ? kitcurves::easeInOut()(_lift->value()) : 0; }

    void follow()
    {
        const double p = progress();
        // Provider and painting take the same eased value: at p = 0.5 the row is drawn at 1.01.
        _scope->setValue(p);
        if (_row)
            _paintScale->setScale(1 + 0.02 * p);
    }

    QPointer<QWidget> _row;
    // Must stay declared before `_scope`, whose initialiser calls progress() and so reads this
    // pointer.
    QPointer<ui::Animation> _lift;
    ProxyDecoratorProvider *_scope;
    // Belongs to the row and goes with it, hence the check of `_row` before each use in follow().
    PaintScale *_paintScale = nullptr;
};

} // namespace

ui::View *commonProxyDecorator(QWidget *row, ui::Animation &lift, QWidget *parent)
{
    return new ProxyDecorator(row, lift, parent);
}
