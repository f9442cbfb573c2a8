/*
 * Shared spring presets, two easing curves, and a value driven by a spring on a frame ticker. A
 * motion runs from springTo through tick on each frame until the simulation reports done, and
 * every step emits changed. Position, target and simulation are kept together so that a new target
 * can take over from the current state, while jumpTo drops the motion.
 */
#include "platform/ui/motion/spring_motion.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <cmath>

namespace ui {

const SpringDescription &trackSpring()
{
    static const auto spring = SpringDescription::withDurationAndBounce(0.120, 0);
    return spring;
}

const SpringDescription &hoverSpring()
{
    static const auto spring = SpringDescription::withDurationAndBounce(0.260, 0.18);
    return spring;
}

const SpringDescription &liftSpring()
{
    static const auto spring = SpringDescription::withDurationAndBounce(0.280, 0.2);
    return spring;
}

const SpringDescription &settleSpring()
{
    static const auto spring = SpringDescription::withDurationAndBounce(0.500, 0.32);
    return spring;
}

const SpringDescription &fadeSpring()
{
    static const auto spring = SpringDescription::withDurationAndBounce(0.200, 0);
    return spring;
}

const SpringCurve &slotSizeCurve()
{
    static const SpringCurve curve(SpringDescription::withDurationAndBounce(0.420, 0), 0.5);
    return curve;
}

const SpringCurve &slotPopCurve()
{
    static const SpringCurve curve(SpringDescription::withDurationAndBounce(0.400, 0.3), 0.5);
    return curve;
}

double rubberBand(double d, double limit)
{
    if (d == 0 || limit <= 0)
        return 0;
    // Small overshoots move at about 0.55 of d and larger ones ever less. With d = 100 and limit =
    // 100 this is 100 * (1 - 1 / 1.55), about 35.5; copysign restores the side.
    return std::copysign(limit * (1 - 1 / (std::abs(d) * 0.55 / limit + 1)), d);
}

Spring::Spring(FrameTicker &frames, double value, QObject *parent)
    : QObject(parent)
    , _ticker(std::make_unique<Ticker>(frames, [this](FrameTime elapsed) { tick(elapsed); }))
    , _value(value)
{
}

Spring::~Spring() = default;

double Spring::velocity() const
{
    return _simulation ? _simulation->dx(_elapsed - _origin) : 0.0;
}

void Spring::springTo(const SpringDescription &spring, double target)
{
    if (reduceMotion()) {
        _target = target;
        jumpTo(target);
        return;
    }
    // Read before emplace destroys the running simulation, which velocity() depends on.
    const double velocityNow = velocity();
    _simulation.emplace(spring, _value, target, velocityNow);
    _target = target;
    if (!_ticker->isActive()) {
        _elapsed = 0;
        _origin = 0;
        _ticker->start();
    } else {
        // The ticker keeps counting through a retarget, so the new simulation's time zero is the
        // last frame's time.
        _origin = _elapsed;
    }
}

void Spring::jumpTo(double value)
{
    _ticker->stop();
    _simulation.reset();
    _value = value;
    emit changed();
}

void Spring::tick(FrameTime elapsed)
{
    _elapsed = double(elapsed.count()) / 1e6;
    const double t = _elapsed - _origin;
    if (_simulation->isDone(t)) {
        // Done only means within tolerance, so the value is set to the exact target.
        _value = _target;
        _simulation.reset();
        _ticker->stop();
    } else {
        _value = _simulation->x(t);
    }
    emit changed();
}

} // namespace ui
