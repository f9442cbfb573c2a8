#pragma once

// What the root of the application does once it is shown: after its first
// frame it checks that the root is still there (else the process ends with
// code 0), runs the bootstrap's attach step, then arms the automatic update
// of profiles and resources, a one-shot 1200 s timer re-armed after each
// run has finished. The window's requests and SIGTERM are the window
// manager's (app/manager/window_manager.h).

#include "app/common/tasks/timer_source.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

struct StartupSequenceSteps
{
    // Whether the root of the user interface is mounted.
    std::function<bool()> rootMounted;
    std::function<QCoro::Task<>()> attach;
    // One automatic update: the profiles, then the resources.
    std::function<QCoro::Task<>()> autoUpdate;
    // Ends the process at once.
    std::function<void(int code)> exitProcess;
};

class StartupSequence final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds autoUpdateInterval{1200};

    StartupSequence(StartupSequenceSteps steps, TimerSource &timers);
    ~StartupSequence() override;

    // The steps after the first frame; run once, by the first frame.
    [[nodiscard]] QCoro::Task<> afterFirstFrame();

    // Whether an automatic update is armed (tests).
    [[nodiscard]] bool autoUpdateArmed() const;

private:
    void armAutoUpdate();
    [[nodiscard]] QCoro::Task<> runAutoUpdate();

    StartupSequenceSteps _steps;
    TimerSource &_timers;
    std::unique_ptr<TimerSource::Timer> _timer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
