/*
 * Runs the box's height from the one on show to the child's new one. A layout request or a resize
 * leads to follow(), which either settles at once or starts the controller. Each tick only calls
 * updateGeometry(), and the parent layout then reads the running height through heightForWidth().
 * _to is the height being settled on and _width the width it was measured at.
 */
#include "app/widgets/boxes/animated_size_box.h"

#include "app/widgets/boxes/snapshot.h"
#include "app/widgets/style/kit_curves.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

const AnimatedSizeBoxStyle &defaultAnimatedSizeBox()
{
    static const AnimatedSizeBoxStyle style{.duration = std::chrono::milliseconds(300), .curve = kitcurves::legacy()};
    return style;
}

// The style is held by reference, so it must outlive the box.
AnimatedSizeBox::AnimatedSizeBox(QWidget *parent, const AnimatedSizeBoxStyle &st)
    : View(parent)
    , _st(st)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

AnimatedSizeBox::~AnimatedSizeBox() = default;

void AnimatedSizeBox::setChild(QWidget *child)
{
    if (!adoptChild(_child, child, this)) {
        if (!_child) {
            _from = _to = 0;
            updateGeometry();
        }
        return;
    }
    // Stopped so that shownHeight() gives the new _to, not a point on the run of the former child.
    if (_controller)
        _controller->stop();
    _from = _to = targetFor(width());
    _width = width();
    child->show();
    placeChild();
    updateGeometry();
}

bool AnimatedSizeBox::isAnimating() const
{
    return _controller && _controller->isRunning();
}

double AnimatedSizeBox::shownHeight() const
{
    if (!isAnimating())
        return _to;
    return _from + (_to - _from) * _st.curve(_controller->value());
}

int AnimatedSizeBox::targetFor(int width) const
{
    return _child ? childHeightForWidth(_child, width) : 0;
}

QSize AnimatedSizeBox::sizeHint() const
{
    return {_child ? _child->sizeHint().width() : 0, heightForWidth(width())};
}

int AnimatedSizeBox::heightForWidth(int width) const
{
    // Only the present width gets the running height; a layout probing another width is told the
    // settled one. Rounding up turns 150.2 into 151, so the last row is not cut.
    if (width == _width)
        return int(std::ceil(shownHeight()));
    return targetFor(width);
}

bool AnimatedSizeBox::event(QEvent *event)
{
    // The child asked for a new size.
    if (event->type() == QEvent::LayoutRequest)
        follow();
    return View::event(event);
}

void AnimatedSizeBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    follow();
    placeChild();
}

void AnimatedSizeBox::follow()
{
    const int target = targetFor(width());
    if (width() != _width || !isVisible() || ui::reduceMotion()) {
        // A new width is a new layout, not a change of the content.
        if (_controller)
            _controller->stop();
        const bool changed = _to != target || _width != width();
        _from = _to = target;
        _width = width();
        if (changed)
            updateGeometry();
        placeChild();
        return;
    }
    if (target == _to)
        return;
    // shownHeight() depends on _from, _to and the controller, so it is read before any of them
    // changes. A run from 100 to 200 that stands at 150 when the target becomes 80 goes on from
    // 150 to 80 without a jump.
    _from = shownHeight();
    _to = target;
    if (!_controller) {
        _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.duration);
        connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { updateGeometry(); });
        connect(_controller.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus) {
            // Once the run has ended, isAnimating() is false and the child goes from the taller of
            // the two heights to its own.
            placeChild();
            updateGeometry();
        });
    }
    _controller->setValue(0);
    _controller->forward();
    placeChild();
    updateGeometry();
}

void AnimatedSizeBox::placeChild()
{
    if (!_child)
        return;
    // Top-aligned: while the height runs, the child keeps the taller of its
    // two heights so that a cross-fade inside it is not cut.
    const int height = isAnimating() ? int(std::ceil(std::max(_from, _to))) : targetFor(width());
    _child->setGeometry(0, 0, width(), height);
}
