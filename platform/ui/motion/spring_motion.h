#pragma once

// Retargetable springs and the shared spring presets of the kit's motion.

#include "platform/ui/motion/spring.h"

#include <QObject>

#include <memory>
#include <optional>

namespace ui {

class FrameTicker;
class Ticker;

using FrameTime = std::chrono::microseconds;

// The presets, each made once on first use. Motion that follows a finger,
// hover feedback, lifting, every return to rest, fading.
[[nodiscard]] const SpringDescription &trackSpring();
[[nodiscard]] const SpringDescription &hoverSpring();
[[nodiscard]] const SpringDescription &liftSpring();
[[nodiscard]] const SpringDescription &settleSpring();
[[nodiscard]] const SpringDescription &fadeSpring();
// Curves over a span of 0.5 s: the size change of the dock's trailing slot
// and the scale-in of its action.
[[nodiscard]] const SpringCurve &slotSizeCurve();
[[nodiscard]] const SpringCurve &slotPopCurve();

// The soft limit that turns an overshoot `d` into a displacement that
// approaches ±limit but never reaches it.
[[nodiscard]] double rubberBand(double d, double limit);

// A value that moves towards a target along a spring and can be given a new
// target in flight without a jump in position or speed. Its ticker runs only
// while it moves. `changed` follows every change of the value.
class Spring final : public QObject
{
    Q_OBJECT

public:
    Spring(FrameTicker &frames, double value = 0, QObject *parent = nullptr);
    ~Spring() override;

    [[nodiscard]] double value() const { return _value; }
    // Where the current (or last) motion ends; 0 before the first springTo.
    [[nodiscard]] double target() const { return _target; }
    // The target while moving, else the value: what a new target is
    // compared with.
    [[nodiscard]] double goal() const { return _simulation ? _target : _value; }
    // Units per second at the time of the last frame; 0 at rest.
    [[nodiscard]] double velocity() const;
    [[nodiscard]] bool isMoving() const { return _simulation.has_value(); }

    // Moves to `target` along `spring` from the current value and velocity.
    // With motion reduced it jumps there.
    void springTo(const SpringDescription &spring, double target);
    // Stops any motion at `value`.
    void jumpTo(double value);

signals:
    void changed();

private:
    void tick(FrameTime elapsed);

    std::unique_ptr<Ticker> _ticker;
    double _value;
    double _target = 0;
    std::optional<SpringSimulation> _simulation;
    double _elapsed = 0;
    double _origin = 0;
};

} // namespace ui
