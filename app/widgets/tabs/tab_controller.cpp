/*
 * Keeps a selected index and a fractional position: animateTo() changes the index at once and lets
 * the position glide after it, while dragTo() moves only the position. Both stop a running move
 * first, so the two do not compete.
 */
#include "app/widgets/tabs/tab_controller.h"

#include "app/widgets/style/kit_curves.h"
#include "platform/ui/motion/animation.h"

#include <algorithm>

// A length below 1 counts as 1, which keeps the clamp bounds in order.
TabController::TabController(ui::FrameTicker &frames, int length, int index, QObject *parent)
    : QObject(parent)
    , _length(std::max(length, 1))
    , _index(std::clamp(index, 0, _length - 1))
    , _position(_index)
    , _move(new ui::AnimationController(frames, defaultTabs.move, std::nullopt, this))
{
    connect(_move, &ui::Animation::valueChanged, this,
            [this](double t) { setPosition(_from + (_to - _from) * t); });
}

TabController::~TabController() = default;

bool TabController::isMoving() const
{
    return _move->isRunning();
}

void TabController::animateTo(int index)
{
    const int target = std::clamp(index, 0, _length - 1);
    _move->stop();
    const bool changed = target != _index;
    _index = target;
    if (changed)
        emit indexChanged(_index);
    if (_position == target)
        return;
    // Starting from the current position avoids a jump when retargeted: from 0.5 to 2, t = 0.4
    // gives 1.1. Both ends are set before the value restarts, because its handler reads them.
    _from = _position;
    _to = target;
    _move->setValue(0);
    _move->animateTo(1, std::nullopt, kitcurves::easeOutCubic());
}

void TabController::dragTo(double position)
{
    _move->stop();
    setPosition(std::clamp(position, 0.0, double(_length - 1)));
}

void TabController::setPosition(double position)
{
    if (position == _position)
        return;
    _position = position;
    emit positionChanged(_position);
}
