/*
 * Runs the steps after the first frame, then keeps a chain of updates going. The timer fires once,
 * the update runs, and its end arms the next. The tasks share a flag that the destructor turns
 * false.
 */
#include "app/startup_sequence.h"

#include "app/bootstrap/startup_trace.h"

#include "platform/cells/cells.h"

StartupSequence::StartupSequence(StartupSequenceSteps steps, TimerSource &timers)
    : _steps(std::move(steps))
    , _timers(timers)
{
}

StartupSequence::~StartupSequence()
{
    *_alive = false;
}

QCoro::Task<> StartupSequence::afterFirstFrame()
{
    recordStartupStep(QStringLiteral("rootMounted"));
    if (!_steps.rootMounted()) {
        _steps.exitProcess(0);
        co_return;
    }
    // This copy lives in the coroutine's frame, so the check after the wait does not touch a
    // destroyed object.
    const std::shared_ptr<bool> alive = _alive;
    recordStartupStep(QStringLiteral("Bootstrap.attach"));
    co_await _steps.attach();
    if (!*alive)
        co_return;
    recordStartupStep(QStringLiteral("autoUpdateTimer"));
    armAutoUpdate();
}

void StartupSequence::armAutoUpdate()
{
    _timer = _timers.start(autoUpdateInterval, [this] {
        // Cleared first, so nothing counts as armed while the update runs.
        _timer.reset();
        cells::spawn(runAutoUpdate(), QStringLiteral("automatic update"));
    });
}

QCoro::Task<> StartupSequence::runAutoUpdate()
{
    const std::shared_ptr<bool> alive = _alive;
    co_await _steps.autoUpdate();
    // A run that failed instead of reporting ends the chain (its failure is
    // logged by the caller of this task).
    if (*alive)
        armAutoUpdate();
}

bool StartupSequence::autoUpdateArmed() const
{
    return _timer != nullptr;
}
