/*
 * Runs the window steps in turn and holds back the Dock removal while a recent show settles. The
 * public calls wrap a private step and give it to `_enqueue`; `_toggle` calls `_hide` or `_show`
 * directly, because a step that queued another and awaited it would wait for its own turn to end.
 * Two members carry state between steps: a held `_dockSettleTimer` means the delay is still
 * running, and `_pendingDockRemoval` records a hide that came during it.
 */
#include "app/core/window/window_visibility_controller.h"

#include "app/foundation/text/common_print.h"

WindowVisibilityController::WindowVisibilityController(Operation show, Operation hide,
                                                       std::function<QCoro::Task<bool>()> isVisible,
                                                       std::function<QCoro::Task<void>(bool)> setSkipTaskbar,
                                                       TimerSource &timers, std::chrono::milliseconds dockSettleDelay)
    : _showOperation(std::move(show))
    , _hideOperation(std::move(hide))
    , _isVisible(std::move(isVisible))
    , _setSkipTaskbar(std::move(setSkipTaskbar))
    , _timers(timers)
    , _dockSettleDelay(dockSettleDelay)
{
}

WindowVisibilityController::~WindowVisibilityController() = default;

QCoro::Task<void> WindowVisibilityController::show()
{
    return _enqueue([this] { return _show(); });
}

QCoro::Task<void> WindowVisibilityController::hide()
{
    return _enqueue([this] { return _hide(); });
}

QCoro::Task<void> WindowVisibilityController::toggle()
{
    return _enqueue([this] { return _toggle(); });
}

QCoro::Task<void> WindowVisibilityController::_enqueue(Operation operation)
{
    // Starts at once when nothing is queued (the finished tail is ready);
    // the turn ends when this frame does, also on a failure, and lets the
    // next step start.
    const auto turn = _queue.take();
    co_await turn->ready();
    // The callable is a by-value parameter, so it lives in this frame until its coroutine has
    // finished.
    co_await operation();
}

QCoro::Task<void> WindowVisibilityController::_show()
{
    _pendingDockRemoval = false;
    co_await _showOperation();
    co_await _setSkipTaskbar(false);
    _dockSettleTimer = _timers.start(_dockSettleDelay, [this] { _onDockSettled(); });
}

QCoro::Task<void> WindowVisibilityController::_hide()
{
    co_await _hideOperation();
    // With the default delay of 1 s, a hide 300 ms after the show only sets the flag; one after
    // 1500 ms finds no timer and switches the Dock at once.
    if (_dockSettleTimer)
        _pendingDockRemoval = true;
    else
        co_await _setSkipTaskbar(true);
}

QCoro::Task<void> WindowVisibilityController::_toggle()
{
    const bool visible = co_await _isVisible();
    if (visible)
        co_await _hide();
    else
        co_await _show();
}

void WindowVisibilityController::_onDockSettled()
{
    // Cleared before the flag is read, so that a later hide sees no timer and removes the icon
    // itself.
    _dockSettleTimer.reset();
    if (!_pendingDockRemoval)
        return;
    // Dropping the task does not stop it: a QCoro coroutine starts at once and runs on without its
    // task object.
    static_cast<void>(_queueDockRemoval());
}

QCoro::Task<void> WindowVisibilityController::_queueDockRemoval()
{
    // Nobody awaits this step, so its failure is logged here.
    const Operation removal = [this] { return _removeFromDockIfPending(); };
    try {
        co_await _enqueue(removal);
    } catch (...) {
        commonPrint().log(QStringLiteral("Dock icon removal failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
}

QCoro::Task<void> WindowVisibilityController::_removeFromDockIfPending()
{
    // A show queued meanwhile has cancelled the removal.
    if (!_pendingDockRemoval)
        co_return;
    _pendingDockRemoval = false;
    co_await _setSkipTaskbar(true);
}
