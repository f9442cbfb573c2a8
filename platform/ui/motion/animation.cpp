/*
 * Drives values between 0 and 1 from frame ticks and reports their changes. A controller's run
 * records its start, target, length and curve, then starts the ticker; each tick turns the elapsed
 * time into a value, and the last one stops the ticker and sets the final status. Every change of
 * a controller's value or status passes through one update step, which signals just what changed.
 * A proxy holds no value of its own and passes on the value and signals of its source.
 */
#include "platform/ui/motion/animation.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <algorithm>
#include <cmath>

namespace ui {

ConstantAnimation::ConstantAnimation(double value, AnimationStatus status, QObject *parent)
    : Animation(parent)
    , _value(value)
    , _status(status)
{
}

// Created on the first call and never deleted, so the reference stays valid for the life of the
// program.
Animation &alwaysComplete()
{
    static auto *animation = new ConstantAnimation(1, AnimationStatus::completed);
    return *animation;
}

Animation &alwaysDismissed()
{
    static auto *animation = new ConstantAnimation(0, AnimationStatus::dismissed);
    return *animation;
}

ProxyAnimation::ProxyAnimation(QObject *parent)
    : Animation(parent)
{
}

// The old value and status are read before the switch, so listeners hear of a jump between sources
// only if there is one. Going from a source at 1, completed, to none reports 0 and dismissed.
void ProxyAnimation::setSource(Animation *source)
{
    if (source == _source)
        return;
    const double oldValue = value();
    const AnimationStatus oldStatus = status();
    disconnect(_valueLink);
    disconnect(_statusLink);
    _source = source;
    if (source) {
        // Signals are linked straight to this object's own, so listeners need not reconnect when
        // the source changes.
        _valueLink = connect(source, &Animation::valueChanged, this, &Animation::valueChanged);
        _statusLink = connect(source, &Animation::statusChanged, this, &Animation::statusChanged);
    }
    if (value() != oldValue)
        emit valueChanged(value());
    if (status() != oldStatus)
        emit statusChanged(status());
}

double ProxyAnimation::value() const
{
    return _source ? _source->value() : 0.0;
}

AnimationStatus ProxyAnimation::status() const
{
    return _source ? _source->status() : AnimationStatus::dismissed;
}

AnimationController::AnimationController(FrameTicker &frames, std::chrono::milliseconds duration,
                                         std::optional<std::chrono::milliseconds> reverseDuration, QObject *parent)
    : Animation(parent)
    , _ticker(std::make_unique<Ticker>(frames, [this](FrameTime elapsed) { tick(elapsed); }))
    , _duration(duration)
    , _reverseDuration(reverseDuration.value_or(duration))
    , _curve(curves::linear)
{
}

// Defined here because the header only forward-declares Ticker, and unique_ptr needs the complete
// type to delete it.
AnimationController::~AnimationController() = default;

void AnimationController::setValue(double value)
{
    _ticker->stop();
    // Clamping first makes the exact comparisons with 0 and 1 below reliable for values out of
    // range.
    value = std::clamp(value, 0.0, 1.0);
    const AnimationStatus status = value == 0   ? AnimationStatus::dismissed
                                   : value == 1 ? AnimationStatus::completed
                                   : _forward   ? AnimationStatus::forward
                                                : AnimationStatus::reverse;
    update(value, status);
}

void AnimationController::forward()
{
    animateTo(1.0);
}

void AnimationController::reverse()
{
    animateBack(0.0);
}

void AnimationController::animateTo(double target, std::optional<std::chrono::milliseconds> duration, Curve curve)
{
    target = std::clamp(target, 0.0, 1.0);
    // A given duration is used whole; the default is cut to the distance left. From 0.25 to 1 with
    // 300 ms, the run takes 225 ms.
    const auto length = duration ? *duration
                                 : std::chrono::milliseconds(std::llround(double(_duration.count()) * std::abs(target - _value)));
    run(target, length, std::move(curve), true);
}

void AnimationController::animateBack(double target, std::optional<std::chrono::milliseconds> duration, Curve curve)
{
    target = std::clamp(target, 0.0, 1.0);
    const auto length = duration ? *duration
                                 : std::chrono::milliseconds(
                                       std::llround(double(_reverseDuration.count()) * std::abs(target - _value)));
    run(target, length, std::move(curve), false);
}

void AnimationController::repeat()
{
    _ticker->stop();
    _repeating = false;
    // A length of zero must not get past this point, since each repeating tick divides by it.
    if (motionDuration(_duration) <= std::chrono::milliseconds(0))
        return;
    _repeating = true;
    _forward = true;
    _runLength = std::chrono::duration_cast<FrameTime>(_duration);
    update(0, AnimationStatus::forward);
    _ticker->start();
}

void AnimationController::stop()
{
    _ticker->stop();
}

bool AnimationController::isRunning() const
{
    return _ticker->isActive();
}

// The end status follows the direction and not the value, so a forward run to 0.5 also ends as
// completed.
void AnimationController::run(double target, std::chrono::milliseconds duration, Curve curve, bool forward)
{
    _ticker->stop();
    _repeating = false;
    _forward = forward;
    duration = motionDuration(duration);
    const AnimationStatus end = forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    // Covers reduced motion and a target already reached: the end is reported at once, without
    // starting the ticker.
    if (duration <= std::chrono::milliseconds(0)) {
        update(target, end);
        return;
    }
    _begin = _value;
    _target = target;
    _runLength = std::chrono::duration_cast<FrameTime>(duration);
    _curve = std::move(curve);
    update(_value, forward ? AnimationStatus::forward : AnimationStatus::reverse);
    _ticker->start();
}

void AnimationController::tick(FrameTime elapsed)
{
    if (_repeating) {
        // The remainder wraps the time: 1250 ms into a 1000 ms cycle gives 0.25. The value goes
        // back to 0 without reaching 1.
        update(double(elapsed.count() % _runLength.count()) / double(_runLength.count()), AnimationStatus::forward);
        return;
    }
    if (elapsed >= _runLength) {
        // Stopped before the signals go out, so a listener that starts a new run from them does
        // not have it stopped again here.
        _ticker->stop();
        // Lands on the exact target, whatever the curve would return at its end.
        update(_target, _forward ? AnimationStatus::completed : AnimationStatus::dismissed);
        return;
    }
    const double t = double(elapsed.count()) / double(_runLength.count());
    update(_begin + (_target - _begin) * _curve(t), _status);
}

void AnimationController::update(double value, AnimationStatus status)
{
    const bool valueMoved = value != _value;
    const bool statusMoved = status != _status;
    // Both fields are stored before either signal, so a listener to the value already reads the
    // matching status. The comparisons are kept in locals because a listener may change the fields
    // again.
    _value = value;
    _status = status;
    if (valueMoved)
        emit valueChanged(value);
    if (statusMoved)
        emit statusChanged(status);
}

} // namespace ui
