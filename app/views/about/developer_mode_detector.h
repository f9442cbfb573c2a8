#pragma once

// Counts quick taps on the about page's icon: the fifth tap, each within a
// second of the one before, calls `onDetected` and starts the count again.
// A pause of more than a second forgets the taps so far. The timer runs on a
// TimerSource (a stepped one in tests); destroying the detector cancels it.

#include "app/common/tasks/timer_source.h"

#include <chrono>
#include <functional>
#include <memory>

class DeveloperModeDetector
{
public:
    static constexpr int kTaps = 5;
    static constexpr std::chrono::milliseconds kWindow{1000};

    explicit DeveloperModeDetector(std::function<void()> onDetected, TimerSource &timers = appTimerSource());
    DeveloperModeDetector(const DeveloperModeDetector &) = delete;
    DeveloperModeDetector &operator=(const DeveloperModeDetector &) = delete;

    void tap();
    [[nodiscard]] int count() const { return _count; }

private:
    void resetCounter();

    std::function<void()> _onDetected;
    TimerSource &_timers;
    int _count = 0;
    std::unique_ptr<TimerSource::Timer> _reset;
};
