/*
 * Eases a parent animation's value and passes on its signals. Status changes set the stored
 * direction. From that, value() picks a curve, and the eased value is worked out afresh on each
 * read.
 */
#include "platform/ui/motion/curved_animation.h"

namespace ui {

CurvedAnimation::CurvedAnimation(Animation &parent, Curve curve, Curve reverseCurve, QObject *owner)
    : Animation(owner)
    , _parent(&parent)
    , _curve(std::move(curve))
    , _reverseCurve(std::move(reverseCurve))
{
    // A parent that is already under way hands over its present direction as the starting one.
    statusMoved(parent.status());
    connect(&parent, &Animation::valueChanged, this, [this] { emit valueChanged(value()); });
    connect(&parent, &Animation::statusChanged, this, [this](AnimationStatus status) {
        // This comes before the signal, so listeners that read value() get the curve of the new
        // state.
        statusMoved(status);
        emit statusChanged(status);
    });
}

void CurvedAnimation::statusMoved(AnimationStatus status)
{
    if (status == AnimationStatus::dismissed || status == AnimationStatus::completed)
        _direction.reset();
    else if (!_direction)
        _direction = status;
}

bool CurvedAnimation::usesReverseCurve() const
{
    return _reverseCurve && _direction == AnimationStatus::reverse;
}

double CurvedAnimation::value() const
{
    if (!_parent)
        return 0;
    const double t = _parent->value();
    if (t <= 0 || t >= 1)
        return t;
    return usesReverseCurve() ? _reverseCurve(t) : _curve(t);
}

AnimationStatus CurvedAnimation::status() const
{
    return _parent ? _parent->status() : AnimationStatus::dismissed;
}

} // namespace ui
