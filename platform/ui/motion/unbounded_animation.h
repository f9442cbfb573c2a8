#pragma once

// A value without bounds driven by a simulation on the frame ticker: the
// height of a settling sheet, the flight of a grid card. It reports the
// simulation's velocity while it runs so that a new run can start from it
// (a re-aim keeps the motion smooth). Its ticker can be muted with the
// route's tickers; under the reduce-motion switch a run lands on its rest
// point at once.

#include "platform/ui/scroll/scroll_physics.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace ui {

class FrameTicker;
class Ticker;

using FrameTime = std::chrono::microseconds;

class UnboundedAnimationController final : public QObject
{
    Q_OBJECT

public:
    explicit UnboundedAnimationController(FrameTicker &frames, double value = 0, QObject *parent = nullptr);
    ~UnboundedAnimationController() override;

    [[nodiscard]] double value() const { return _value; }
    // The simulation's velocity at the last frame; 0 at rest.
    [[nodiscard]] double velocity() const { return isAnimating() ? _velocity : 0; }
    [[nodiscard]] bool isAnimating() const { return _simulation != nullptr; }

    // Stops any run and sets the value.
    void setValue(double value);
    // Runs `simulation` from now; its time starts at the next frame.
    void animateWith(std::unique_ptr<ScrollSimulation> simulation);
    // Stops where it is (no `finished`).
    void stop();

    [[nodiscard]] Ticker &ticker() { return *_ticker; }

signals:
    void valueChanged(double value);
    // A run started or ended (finished or stopped).
    void animatingChanged(bool animating);
    // A run reached the end of its simulation.
    void finished();

private:
    void tick(FrameTime elapsed);
    void update(double value);
    void end(bool finished);

    std::unique_ptr<Ticker> _ticker;
    std::unique_ptr<ScrollSimulation> _simulation;
    double _value;
    double _velocity = 0;
};

} // namespace ui
