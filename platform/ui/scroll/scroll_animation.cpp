/*
 * Drives a scroll position from its current offset to a target by writing an eased offset on each
 * frame. animateTo() records the run and starts the ticker, tick() writes the steps, and finish()
 * makes the last jump and calls back. The last written offset is kept to tell the run's own moves
 * from those of others.
 */
#include "platform/ui/scroll/scroll_animation.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scroll/scroll_position.h"

#include <algorithm>
#include <cmath>

namespace ui {

ScrollAnimation::ScrollAnimation(ScrollPosition *position, FrameTicker &frames, QObject *parent)
    : QObject(parent)
    , _position(position)
    , _ticker(std::make_unique<Ticker>(frames, [this](FrameTime elapsed) { tick(elapsed); }))
{
}

ScrollAnimation::~ScrollAnimation() = default;

void ScrollAnimation::animateTo(double target, std::chrono::milliseconds duration, Curve curve,
                                std::function<void()> onDone)
{
    _ticker->stop();
    if (!_position)
        return;
    _target = target;
    // Replaces the callback of a run that was cut off, which is then dropped without being called.
    _onDone = std::move(onDone);
    if (duration.count() <= 0) {
        finish();
        return;
    }
    _begin = _position->pixels();
    _written = _begin;
    _length = duration;
    _curve = std::move(curve);
    _ticker->start();
}

void ScrollAnimation::stop()
{
    _ticker->stop();
}

bool ScrollAnimation::isRunning() const
{
    return _ticker->isActive();
}

void ScrollAnimation::tick(FrameTime elapsed)
{
    // Someone else moved the offset (a drag, a fling, a jump): the run gives way.
    if (!_position || _position->isScrolling() || std::abs(_position->pixels() - _written) > 0.5) {
        _ticker->stop();
        return;
    }
    if (elapsed >= _length) {
        // Stopped before finish(), because the callback may start a new run on the same ticker.
        _ticker->stop();
        finish();
        return;
    }
    const double t = double(elapsed.count()) / double(_length.count());
    const ScrollMetrics metrics = _position->metrics();
    // From 100 to 300 over 200 ms, a linear curve gives 150 at 50 ms. The clamped value is
    // remembered, so a shortened step does not look like a move by someone else.
    _written = std::clamp(_begin + (_target - _begin) * _curve(t), metrics.minScrollExtent, metrics.maxScrollExtent);
    _position->jumpTo(_written);
}

void ScrollAnimation::finish()
{
    if (!_position)
        return;
    const ScrollMetrics metrics = _position->metrics();
    _position->jumpTo(std::clamp(_target, metrics.minScrollExtent, metrics.maxScrollExtent));
    // Moved out before the call, so a callback that calls animateTo() can store its own successor.
    if (auto done = std::move(_onDone))
        done();
}

} // namespace ui
