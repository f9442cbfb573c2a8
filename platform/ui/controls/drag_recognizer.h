#pragma once

// The kit's one drag gesture for mouse and touch (Qt turns unhandled touches
// into mouse events) along one axis. It watches a target widget and sees a
// press only when the press reaches the target: a child that takes the press
// for a drag of its own (text selection, a slider, a sort handle) keeps it.
// The drag is claimed once the pointer has moved more than the slop along
// the axis; the first update then carries the whole movement since the
// press. Samples of the velocity tracker are timed by the frame ticker's
// clock, so a test that moves the pointer on a manual clock sets a fling
// speed exactly.
//
//   new DragRecognizer(surface, DragAxis::vertical, {
//       .onUpdate = [this](double dy) { extent->applyDelta(-dy); },
//       .onEnd = [this](double vy) { extent->settleAt(-vy); },
//   });

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <chrono>
#include <deque>
#include <functional>

class QWidget;

namespace ui {

class FrameTicker;

using FrameTime = std::chrono::microseconds;

enum class DragAxis { vertical, horizontal };

// The velocity of a pointer from its latest positions.
class VelocityTracker final
{
public:
    // Samples older than this before the latest one are dropped.
    static constexpr FrameTime kHorizon = std::chrono::milliseconds(100);
    // A pointer that rested this long before its release has no velocity.
    static constexpr FrameTime kStillness = std::chrono::milliseconds(40);

    void addPosition(FrameTime time, double position);
    // Pixels per second at `now`: the mean speed over the samples kept.
    [[nodiscard]] double velocity(FrameTime now) const;
    void reset() { _samples.clear(); }

private:
    struct Sample
    {
        FrameTime time;
        double position;
    };
    std::deque<Sample> _samples;
};

class DragRecognizer final : public QObject
{
public:
    // Movement along the axis a press must exceed before it becomes a drag.
    static constexpr double kSlop = 6;

    struct Callbacks
    {
        // The press that may start a drag; false leaves it to the target.
        std::function<bool(QPointF position)> onDown;
        std::function<void()> onStart;
        // Movement along the axis in widget pixels (down or right positive).
        std::function<void(double delta)> onUpdate;
        // The release, with the velocity along the axis in pixels per second.
        std::function<void(double velocity)> onEnd;
        // The drag was cut off (the target hid, the grab was lost).
        std::function<void()> onCancel;
    };

    // Where the recogniser's events come from: the target's own, or those
    // its owner hands over through `handle`.
    enum class Feed { watchTarget, byOwner };

    // Watches `target` (and ends with it). `frames` null: the frame ticker
    // above the target, looked up at each press. Fed by its owner, it
    // watches nothing of the target, which then only sets its lifetime and
    // its frame ticker.
    DragRecognizer(QWidget *target, DragAxis axis, Callbacks callbacks, FrameTicker *frames = nullptr,
                   Feed feed = Feed::watchTarget);

    // One mouse event of a press its owner chose, from whichever widget it
    // reached (positions are read globally); true when the recogniser took
    // it. Hide and UngrabMouse cut a press off.
    bool handle(QEvent *event);

    [[nodiscard]] bool isPressed() const { return _pressed; }
    [[nodiscard]] bool isDragging() const { return _dragging; }
    // Cuts the press off: the rest of its moves are ignored, and a drag under
    // way gets its `onCancel`.
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] double along(QPointF point) const;
    [[nodiscard]] FrameTime now() const;

    QPointer<QWidget> _target;
    DragAxis _axis;
    Callbacks _callbacks;
    FrameTicker *_frames;
    VelocityTracker _tracker;
    bool _pressed = false;
    bool _dragging = false;
    double _pressAt = 0;
    double _last = 0;
};

} // namespace ui
