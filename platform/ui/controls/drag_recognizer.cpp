/*
 * Turns left-button press, move and release events into drag callbacks along one axis, and
 * measures the speed at release. Events arrive through the target's event filter or directly
 * through handle(), which holds the whole state: idle, pressed within the slop, or dragging. Moves
 * feed the velocity tracker from the press on, and a drag ends in onEnd with that velocity or in
 * onCancel when it is cut off.
 */
#include "platform/ui/controls/drag_recognizer.h"

#include "platform/ui/motion/frame_ticker.h"

#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace ui {

void VelocityTracker::addPosition(FrameTime time, double position)
{
    _samples.push_back({time, position});
    // Two samples stay whatever their age, so slow moves still leave a pair to measure. With
    // samples at 0, 60 and 120 ms, the first goes because 120 exceeds the 100 ms horizon.
    while (_samples.size() > 2 && _samples.back().time - _samples.front().time > kHorizon)
        _samples.pop_front();
}

double VelocityTracker::velocity(FrameTime now) const
{
    if (_samples.size() < 2 || now - _samples.back().time > kStillness)
        return 0;
    const Sample &first = _samples.front();
    const Sample &last = _samples.back();
    const double seconds = double((last.time - first.time).count()) / 1e6;
    // Samples that share one time would divide by zero. Otherwise 30 pixels in 60 ms give 500
    // pixels per second.
    if (seconds <= 0)
        return 0;
    return (last.position - first.position) / seconds;
}

DragRecognizer::DragRecognizer(QWidget *target, DragAxis axis, Callbacks callbacks, FrameTicker *frames, Feed feed)
    : QObject(target)
    , _target(target)
    , _axis(axis)
    , _callbacks(std::move(callbacks))
    , _frames(frames)
{
    if (feed == Feed::watchTarget)
        target->installEventFilter(this);
}

double DragRecognizer::along(QPointF point) const
{
    return _axis == DragAxis::vertical ? point.y() : point.x();
}

FrameTime DragRecognizer::now() const
{
    return (_frames ? *_frames : FrameTicker::of(_target)).now();
}

void DragRecognizer::cancel()
{
    // The state is cleared before the callback runs, so onCancel already sees isDragging() false.
    // A press still within the slop ends silently.
    const bool was = _dragging;
    _pressed = false;
    _dragging = false;
    _tracker.reset();
    if (was && _callbacks.onCancel)
        _callbacks.onCancel();
}

bool DragRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _target)
        return false;
    return handle(event);
}

bool DragRecognizer::handle(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || _pressed)
            return false;
        if (_callbacks.onDown && !_callbacks.onDown(mouse->position()))
            return false;
        _pressed = true;
        _dragging = false;
        // Global coordinates keep the distance right when the target itself moves under the
        // pointer.
        _pressAt = _last = along(mouse->globalPosition());
        _tracker.reset();
        _tracker.addPosition(now(), _pressAt);
        // Taken, so that the moves of this press come to the target.
        return true;
    }
    case QEvent::MouseMove: {
        if (!_pressed)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const double at = along(mouse->globalPosition());
        _tracker.addPosition(now(), at);
        if (!_dragging) {
            // With a press at 100, moves to 104 and 106 are taken but not reported, and 109 starts
            // the drag with an update of 9.
            if (std::abs(at - _pressAt) <= kSlop)
                return true;
            _dragging = true;
            _last = _pressAt;
            if (_callbacks.onStart)
                _callbacks.onStart();
        }
        const double delta = at - _last;
        _last = at;
        if (delta != 0 && _callbacks.onUpdate)
            _callbacks.onUpdate(delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!_pressed || mouse->button() != Qt::LeftButton)
            return false;
        const bool was = _dragging;
        // Read before the reset empties the samples. The release adds no sample, so time since the
        // last move counts as rest.
        const double velocity = _tracker.velocity(now());
        _pressed = false;
        _dragging = false;
        _tracker.reset();
        if (was && _callbacks.onEnd)
            _callbacks.onEnd(velocity);
        // A press that never moved is a click: the target may still want it.
        return was;
    }
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        if (_pressed)
            cancel();
        return false;
    default:
        return false;
    }
}

} // namespace ui
