#pragma once

// Moves a scroll position to an offset over a duration along a curve, on a
// frame ticker. A run of zero length (a caller passes its duration through
// motionDuration, so reduced motion is one) jumps at once. A new run, a drag
// or a fling of the position, or stop() ends the run where it is.
//
//   ui::ScrollAnimation scroll(position, ui::FrameTicker::of(view));
//   scroll.animateTo(row.bottom() - viewport.height(), ui::motionDuration(200ms), ui::curves::easeInOutCubic());

#include "platform/ui/motion/curves.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace ui {

class FrameTicker;
class ScrollPosition;
class Ticker;

using FrameTime = std::chrono::microseconds;

class ScrollAnimation final : public QObject
{
public:
    ScrollAnimation(ScrollPosition *position, FrameTicker &frames, QObject *parent = nullptr);
    ~ScrollAnimation() override;

    // The target is clamped to the position's extents at each frame.
    // `onDone` runs when the run reaches its target (not when it is cut off).
    void animateTo(double target, std::chrono::milliseconds duration, Curve curve = curves::linear,
                   std::function<void()> onDone = {});
    void stop();

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] double target() const { return _target; }

private:
    void tick(FrameTime elapsed);
    void finish();

    QPointer<ScrollPosition> _position;
    std::unique_ptr<Ticker> _ticker;
    double _begin = 0;
    double _target = 0;
    double _written = 0;
    FrameTime _length{0};
    Curve _curve;
    std::function<void()> _onDone;
};

} // namespace ui
