#pragma once

// Values over time, driven by the frame ticker. An Animation is a value
// from 0 to 1 with a status; an AnimationController runs one; a
// ProxyAnimation follows another (a route's secondary animation follows the
// route above it).

#include "platform/ui/motion/curves.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace ui {

class FrameTicker;
class Ticker;

using FrameTime = std::chrono::microseconds;

enum class AnimationStatus {
    dismissed, // at rest at the start
    forward,   // running towards the end
    reverse,   // running towards the start
    completed, // at rest at the end
};

class Animation : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual double value() const = 0;
    [[nodiscard]] virtual AnimationStatus status() const = 0;

    [[nodiscard]] bool isAnimating() const
    {
        return status() == AnimationStatus::forward || status() == AnimationStatus::reverse;
    }
    [[nodiscard]] bool isCompleted() const { return status() == AnimationStatus::completed; }
    [[nodiscard]] bool isDismissed() const { return status() == AnimationStatus::dismissed; }

signals:
    void valueChanged(double value);
    void statusChanged(ui::AnimationStatus status);
};

// An animation that never moves.
class ConstantAnimation final : public Animation
{
public:
    ConstantAnimation(double value, AnimationStatus status, QObject *parent = nullptr);

    [[nodiscard]] double value() const override { return _value; }
    [[nodiscard]] AnimationStatus status() const override { return _status; }

private:
    double _value;
    AnimationStatus _status;
};

// Shared constants: 1 and completed, 0 and dismissed.
[[nodiscard]] Animation &alwaysComplete();
[[nodiscard]] Animation &alwaysDismissed();

// Follows its source; with none it stands at 0, dismissed.
class ProxyAnimation final : public Animation
{
public:
    explicit ProxyAnimation(QObject *parent = nullptr);

    void setSource(Animation *source);
    [[nodiscard]] Animation *source() const { return _source; }

    [[nodiscard]] double value() const override;
    [[nodiscard]] AnimationStatus status() const override;

private:
    QPointer<Animation> _source;
    QMetaObject::Connection _valueLink;
    QMetaObject::Connection _statusLink;
};

// Runs a value between 0 and 1 on a ticker. Every run honours the
// reduce-motion switch: a run of zero length jumps to its end at once.
class AnimationController final : public Animation
{
public:
    AnimationController(FrameTicker &frames, std::chrono::milliseconds duration,
                        std::optional<std::chrono::milliseconds> reverseDuration = std::nullopt,
                        QObject *parent = nullptr);
    ~AnimationController() override;

    [[nodiscard]] double value() const override { return _value; }
    [[nodiscard]] AnimationStatus status() const override { return _status; }

    [[nodiscard]] std::chrono::milliseconds duration() const { return _duration; }
    [[nodiscard]] std::chrono::milliseconds reverseDuration() const { return _reverseDuration; }
    void setDuration(std::chrono::milliseconds duration) { _duration = duration; }
    void setReverseDuration(std::chrono::milliseconds duration) { _reverseDuration = duration; }

    // Stops any run and sets the value (clamped to 0..1). The status follows
    // the value: dismissed at 0, completed at 1, otherwise the direction of
    // the last run.
    void setValue(double value);

    // Runs to 1 (to 0) over the part of the duration (reverse duration) that
    // the way left takes.
    void forward();
    void reverse();
    // Runs to `target` forward (back), over `duration` when given, else the
    // part of the duration (reverse duration) the way takes, along `curve`.
    void animateTo(double target, std::optional<std::chrono::milliseconds> duration = std::nullopt,
                   Curve curve = curves::linear);
    void animateBack(double target, std::optional<std::chrono::milliseconds> duration = std::nullopt,
                     Curve curve = curves::linear);
    // Runs from 0 to 1 over the duration, again and again, until stopped or
    // given another run. While motion is reduced it stands still.
    void repeat();
    [[nodiscard]] bool isRepeating() const { return _repeating && isRunning(); }
    // Stops where it is; the status stays.
    void stop();

    // True while a run is under way (even with its ticker muted).
    [[nodiscard]] bool isRunning() const;
    // The ticker, so that an owner can mute it.
    [[nodiscard]] Ticker &ticker() { return *_ticker; }

private:
    void run(double target, std::chrono::milliseconds duration, Curve curve, bool forward);
    void tick(FrameTime elapsed);
    void update(double value, AnimationStatus status);

    std::unique_ptr<Ticker> _ticker;
    std::chrono::milliseconds _duration;
    std::chrono::milliseconds _reverseDuration;
    double _value = 0;
    AnimationStatus _status = AnimationStatus::dismissed;
    bool _forward = true;
    bool _repeating = false;
    double _begin = 0;
    double _target = 0;
    FrameTime _runLength{0};
    Curve _curve;
};

} // namespace ui
