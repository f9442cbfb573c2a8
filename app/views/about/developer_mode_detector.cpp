#include "app/views/about/developer_mode_detector.h"

DeveloperModeDetector::DeveloperModeDetector(std::function<void()> onDetected, TimerSource &timers)
    : _onDetected(std::move(onDetected))
    , _timers(timers)
{
}

void DeveloperModeDetector::tap()
{
    ++_count;
    if (_count < kTaps) {
        _reset = _timers.start(kWindow, [this] { resetCounter(); });
        return;
    }
    // Reset first, and call a copy: the callback may end the page, and this
    // detector with it.
    resetCounter();
    const std::function<void()> detected = _onDetected;
    if (detected)
        detected();
}

void DeveloperModeDetector::resetCounter()
{
    _count = 0;
    // A timer may be destroyed from inside its own callback.
    _reset.reset();
}
