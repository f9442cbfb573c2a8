#pragma once

// Shows, hides and toggles the main window strictly one step after another,
// and keeps the Dock icon in step with it: in the Dock while the window is
// visible, out of it while hidden. A hide soon after a show leaves the icon
// until the Dock-settle delay has passed since the show, because removing it
// while the Dock still animates the show leaves the window behind.

#include "app/common/tasks/serial_queue.h"
#include "app/common/tasks/timer_source.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class WindowVisibilityController
{
public:
    using Operation = std::function<QCoro::Task<void>()>;

    // Show (the window in front and focused), hide, the visibility query
    // and the Dock switch (true takes the application out of the Dock).
    WindowVisibilityController(Operation show, Operation hide, std::function<QCoro::Task<bool>()> isVisible,
                               std::function<QCoro::Task<void>(bool skipTaskbar)> setSkipTaskbar,
                               TimerSource &timers,
                               std::chrono::milliseconds dockSettleDelay = std::chrono::seconds(1));
    ~WindowVisibilityController();
    WindowVisibilityController(const WindowVisibilityController &) = delete;
    WindowVisibilityController &operator=(const WindowVisibilityController &) = delete;

    // Each queues its step and finishes when the step has run; a failing
    // step fails only its own caller, and the next step runs all the same.
    // The controller must outlive the steps it queued.
    [[nodiscard]] QCoro::Task<void> show();
    [[nodiscard]] QCoro::Task<void> hide();
    // Hides a visible window and shows a hidden one, as it is when the step
    // runs.
    [[nodiscard]] QCoro::Task<void> toggle();

private:
    [[nodiscard]] QCoro::Task<void> _enqueue(Operation operation);
    [[nodiscard]] QCoro::Task<void> _show();
    [[nodiscard]] QCoro::Task<void> _hide();
    [[nodiscard]] QCoro::Task<void> _toggle();
    [[nodiscard]] QCoro::Task<void> _removeFromDockIfPending();
    [[nodiscard]] QCoro::Task<void> _queueDockRemoval();
    void _onDockSettled();

    Operation _showOperation;
    Operation _hideOperation;
    std::function<QCoro::Task<bool>()> _isVisible;
    std::function<QCoro::Task<void>(bool)> _setSkipTaskbar;
    TimerSource &_timers;
    std::chrono::milliseconds _dockSettleDelay;
    SerialQueue _queue;
    // Runs for the settle delay after each show.
    std::unique_ptr<TimerSource::Timer> _dockSettleTimer;
    bool _pendingDockRemoval = false;
};
