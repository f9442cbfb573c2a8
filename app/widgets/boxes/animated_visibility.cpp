/*
 * Shows or hides one child by driving a controller between 0 and 1 and deriving size, position and
 * opacity from the eased value. Each tick asks for a new layout, which reads sizeHint(), and a
 * repaint, which draws the snapshot. During a run the real child is hidden; statusMoved() puts it
 * back at 1 or drops it at 0. _child is the latest child given and _presented the one on screen;
 * they differ when a child arrives while the bar is hidden or on its way out.
 */
#include "app/widgets/boxes/animated_visibility.h"
#include "app/widgets/style/boxes_style.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

AnimatedVisibility::AnimatedVisibility(VisibilityMotion motion, bool visible, QWidget *parent)
    : View(parent)
    , _motion(motion)
    , _visible(visible)
    , _includeChild(visible)
    , _restValue(visible ? 1 : 0)
{
    if (_motion == VisibilityMotion::sidebar)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    else
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    KitAccessibility::setHidden(this, !visible);
    setInert(!visible);
}

AnimatedVisibility::~AnimatedVisibility() = default;

double AnimatedVisibility::value() const
{
    return _animation ? _animation->value() : _restValue;
}

bool AnimatedVisibility::isRunning() const
{
    return _controller && _controller->isRunning();
}

void AnimatedVisibility::ensureController()
{
    if (_controller)
        return;
    _controller = std::make_unique<ui::AnimationController>(
        ui::FrameTicker::of(this), defaultAnimatedVisibility.duration, defaultAnimatedVisibility.duration);
    // Seeded before the signals are connected, so taking over the resting value sets off no layout
    // and no statusMoved().
    _controller->setValue(_restValue);
    _animation = std::make_unique<ui::CurvedAnimation>(*_controller, kitcurves::standardDecelerate(),
                                                       ui::curves::flipped(kitcurves::standardAccelerate()));
    connect(_controller.get(), &ui::Animation::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
    connect(_controller.get(), &ui::Animation::statusChanged, this, [this] { statusMoved(); });
}

QSize AnimatedVisibility::childSize() const
{
    if (!_presented)
        return QSize();
    QSize size = _presented->sizeHint();
    if (!size.isValid())
        size = _presented->size();
    return size.expandedTo(_presented->minimumSize()).boundedTo(_presented->maximumSize()).expandedTo(QSize(0, 0));
}

QRectF AnimatedVisibility::childRectAt(double v) const
{
    const QSize size = childSize();
    // The child slides in from one extent away, its far edge on the edge of
    // the reserved box.
    if (_motion == VisibilityMotion::sidebar) {
        // A child 200 wide at v 0.25 gets x = -150, so its right edge lies at 50, the width
        // sizeHint() reserves. From right to left, a box 50 wide gives 50 - 200 + 150 = 0: the
        // child's left edge stays put.
        const double x = -(1 - v) * size.width();
        return QRectF(layoutDirection() == Qt::RightToLeft ? width() - size.width() - x : x, 0, size.width(), height());
    }
    // Between 0 and 1 the terms cancel and y is 0: a height of 80 at v 0.25 gives 20 - 80 + 60.
    // The child keeps its top on the box's top while the box grows from 0 to 80.
    const double boxHeight = std::max(0.0, v) * size.height();
    const double y = boxHeight - size.height() + (1 - v) * size.height();
    return QRectF(0, y, width(), size.height());
}

QSize AnimatedVisibility::sizeHint() const
{
    if (!_includeChild || !_presented)
        return QSize(0, 0);
    const QSize size = childSize();
    const double v = std::max(0.0, value());
    if (_motion == VisibilityMotion::sidebar)
        return QSize(int(std::ceil(v * size.width())), size.height());
    return QSize(size.width(), int(std::ceil(v * size.height())));
}

QSize AnimatedVisibility::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return _motion == VisibilityMotion::sidebar ? QSize(hint.width(), 0) : QSize(0, hint.height());
}

void AnimatedVisibility::present(QWidget *child)
{
    if (child == _presented)
        return;
    QPointer<QWidget> old = _presented;
    _presented = child;
    // setChild() sets _child before it calls this, so a replaced child no longer matches and is
    // deleted here.
    if (old && old != _child)
        delete old.data();
    if (!child)
        return;
    layOutChild();
    if (isRunning()) {
        child->hide();
        _snapshot = snapshotOf(child);
    }
}

void AnimatedVisibility::setChild(QWidget *child)
{
    if (child == _child)
        return;
    QPointer<QWidget> previous = _child;
    _child = child;
    if (child) {
        child->setParent(this);
        child->hide();
    }
    if (_visible)
        present(child);
    // Deletes a child that was replaced before it was ever presented. One still sliding out is
    // _presented and stays until present() swaps it; one that present() has just deleted reads as
    // null here.
    if (previous && previous != _presented && previous != _child)
        delete previous.data();
    // Run again for the new child's widgets: those of a child given while the bar is hidden still
    // have their focus policies.
    setInert(!_visible);
    layOutChild();
    updateGeometry();
}

void AnimatedVisibility::setVisibility(bool visible, ui::Anim anim)
{
    if (visible == _visible) {
        if (visible)
            present(_child);
        return;
    }
    _visible = visible;
    KitAccessibility::setHidden(this, !visible);
    setInert(!visible);
    ensureController();
    if (anim == ui::Anim::instant) {
        if (visible)
            present(_child);
        _includeChild = visible;
        // Settled at the end: statusMoved lays the child out or hides it,
        // reported by the controller when its status moves.
        const ui::AnimationStatus before = _controller->status();
        _controller->setValue(visible ? 1 : 0);
        if (_controller->status() == before)
            statusMoved();
        return;
    }
    if (visible) {
        present(_child);
        _includeChild = true;
        // Only a start from rest takes a snapshot here, at full extent and before the child is
        // hidden. A show that interrupts an exit keeps the snapshot it has, or the one present()
        // made of a new child, and turns the run round.
        if (_presented && !isRunning()) {
            _presented->setGeometry(childRectAt(1).toRect());
            _snapshot = snapshotOf(_presented);
            _presented->hide();
        }
        _controller->forward();
    } else if (_controller->value() <= 0) {
        // The show was turned back before it had moved, so nothing is on screen to slide out and
        // the bar settles at once.
        _includeChild = false;
        _controller->stop();
        statusMoved();
    } else {
        if (_presented && !isRunning()) {
            _snapshot = snapshotOf(_presented);
            _presented->hide();
        }
        _controller->reverse();
    }
    updateGeometry();
    update();
}

void AnimatedVisibility::statusMoved()
{
    if (isRunning())
        return;
    // The controller's own value is read, not the eased one, and paired with _visible: a stop part
    // way matches neither branch and only refreshes size and paint.
    const double v = _controller ? _controller->value() : _restValue;
    if (v >= 1 && _visible) {
        _snapshot = QPixmap();
        layOutChild();
    } else if (v <= 0 && !_visible) {
        _includeChild = false;
        _snapshot = QPixmap();
        if (_presented)
            _presented->hide();
    }
    updateGeometry();
    update();
}

void AnimatedVisibility::layOutChild()
{
    if (!_presented)
        return;
    const bool live = _includeChild && !isRunning() && value() >= 1;
    if (live) {
        _presented->setGeometry(childRectAt(1).toRect());
        _presented->show();
    } else {
        _presented->hide();
    }
}

void AnimatedVisibility::setInert(bool inert)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, inert);
    QList<QWidget *> widgets = findChildren<QWidget *>();
    widgets.prepend(this);
    if (inert) {
        for (QWidget *widget : widgets) {
            if (widget->focusPolicy() == Qt::NoFocus || _focus.contains(widget))
                continue;
            // The policy is stored before it is taken away, so that showing the bar can give it
            // back. Focus is dropped separately, as a changed policy does not move it.
            _focus.emplace(widget, widget->focusPolicy());
            widget->setFocusPolicy(Qt::NoFocus);
            if (widget->hasFocus())
                widget->clearFocus();
        }
        return;
    }
    for (auto &[widget, policy] : _focus) {
        if (widget)
            widget->setFocusPolicy(policy);
    }
    _focus.clear();
}

void AnimatedVisibility::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOutChild();
}

void AnimatedVisibility::paintEvent(QPaintEvent *)
{
    if (!_includeChild || !isRunning() || _snapshot.isNull())
        return;
    QPainter painter(this);
    // The child is clipped to the extent it has been given so far.
    painter.setClipRect(rect());
    painter.setOpacity(std::clamp(value(), 0.0, 1.0));
    painter.drawPixmap(childRectAt(value()), _snapshot, QRectF(_snapshot.rect()));
}
