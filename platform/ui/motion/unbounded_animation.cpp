/*
 * Runs a value along a scroll simulation on the frame ticker and signals its changes. animateWith
 * replaces the current run, tick samples the simulation each frame, and end clears the run before
 * announcing it. Whether a simulation is held is what counts as animating, so replacing one run
 * with another emits no animatingChanged.
 */
#include "platform/ui/motion/unbounded_animation.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

namespace ui {

UnboundedAnimationController::UnboundedAnimationController(FrameTicker &frames, double value, QObject *parent)
    : QObject(parent)
    , _ticker(std::make_unique<Ticker>(frames, [this](FrameTime elapsed) { tick(elapsed); }))
    , _value(value)
{
}

UnboundedAnimationController::~UnboundedAnimationController() = default;

void UnboundedAnimationController::setValue(double value)
{
    stop();
    update(value);
}

void UnboundedAnimationController::animateWith(std::unique_ptr<ScrollSimulation> simulation)
{
    const bool was = isAnimating();
    _ticker->stop();
    _simulation = std::move(simulation);
    // Taken at time 0 so that velocity() is right even before the first tick.
    _velocity = _simulation ? _simulation->dx(0) : 0;
    if (!_simulation) {
        if (was)
            emit animatingChanged(false);
        return;
    }
    if (reduceMotion()) {
        // The rest point is found by stepping 1/60 s at a time until the simulation is done, for
        // at most about 60 simulated seconds.
        double t = 0;
        while (!_simulation->isDone(t) && t < 60)
            t += 1.0 / 60;
        const double rest = _simulation->x(t);
        // Dropped before update so that valueChanged listeners already see the controller at rest.
        _simulation.reset();
        update(rest);
        if (was)
            emit animatingChanged(false);
        emit finished();
        return;
    }
    _ticker->start();
    if (!was)
        emit animatingChanged(true);
}

void UnboundedAnimationController::stop()
{
    if (isAnimating())
        end(false);
}

void UnboundedAnimationController::tick(FrameTime elapsed)
{
    const double t = double(elapsed.count()) / 1e6;
    const ScrollSimulation *simulation = _simulation.get();
    // Stored before update, so a valueChanged listener that starts a new run reads this frame's
    // velocity.
    _velocity = simulation->dx(t);
    const bool done = simulation->isDone(t);
    update(simulation->x(t));
    // A listener may have started another run or stopped this one.
    if (done && _simulation.get() == simulation)
        end(true);
}

void UnboundedAnimationController::update(double value)
{
    if (value == _value)
        return;
    _value = value;
    emit valueChanged(value);
}

void UnboundedAnimationController::end(bool finishedRun)
{
    _ticker->stop();
    _simulation.reset();
    _velocity = 0;
    emit animatingChanged(false);
    if (finishedRun)
        emit finished();
}

} // namespace ui
