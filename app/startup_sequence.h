#pragma once

// What the root of the application does once it is shown: after its first
// frame it checks that the root is still there (else the process ends with
// code 0), runs the bootstrap's attach step, then arms the automatic update
// of profiles and resources, a one-shot 1200 s timer re-armed after each
// run has finished. It also maps the window's requests and the process's
// SIGTERM onto the actions: "should-terminate" and SIGTERM run the ordered
// exit, "close" the close request, "activate" shows the window.

#include "app/common/tasks/timer_source.h"
#include "packages/window/window_event.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

struct StartupSequenceSteps
{
    // Whether the root of the user interface is mounted.
    std::function<bool()> rootMounted;
    std::function<QCoro::Task<>()> attach;
    // One automatic update: the profiles, then the resources.
    std::function<QCoro::Task<>()> autoUpdate;
    std::function<QCoro::Task<>()> handleExit;
    std::function<QCoro::Task<>()> handleClose;
    std::function<QCoro::Task<>()> showWindow;
    // Ends the process at once.
    std::function<void(int code)> exitProcess;
};

// Delivers SIGTERM on the event loop: the signal handler only writes a byte
// into a pipe, whose reading end wakes the loop. One per process.
class TerminateSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminateSignals(QObject *parent = nullptr);
    ~TerminateSignals() override;

signals:
    void terminateRequested();

private:
    void drain();

    QSocketNotifier *_notifier = nullptr;
};

class StartupSequence final : public QObject, public WindowListener
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds autoUpdateInterval{1200};

    // The owner registers it as a window listener and connects SIGTERM to
    // `onTerminateSignal`.
    StartupSequence(StartupSequenceSteps steps, TimerSource &timers);
    ~StartupSequence() override;

    // The steps after the first frame; run once, by the first frame.
    [[nodiscard]] QCoro::Task<> afterFirstFrame();

    void onWindowShouldTerminate() override;
    void onWindowClose() override;
    void onWindowActivate() override;
    void onTerminateSignal();

    // Whether an automatic update is armed (tests).
    [[nodiscard]] bool autoUpdateArmed() const;

private:
    void armAutoUpdate();
    [[nodiscard]] QCoro::Task<> runAutoUpdate();
    void run(std::function<QCoro::Task<>()> step, const char *what);

    StartupSequenceSteps _steps;
    TimerSource &_timers;
    std::unique_ptr<TimerSource::Timer> _timer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
