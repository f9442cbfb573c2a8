/*
 * Starts, initialises and restarts the core, and mirrors the outcome in coreStatusProvider. A
 * start asked for ahead runs detached and leaves its result in a Completion; startCore waits on
 * that one or, when there is none, starts the core itself. A restart and a start made by startCore
 * go through _applyLifecycleResult, which drops superseded results and calls initCore. Code that
 * touches members after a wait first checks a weak pointer to the action, which may have been
 * destroyed while the coroutine was suspended.
 */
#include "app/actions/core_action.h"

#include "app/core/errors/user_facing_error.h"
#include "app/foundation/text/common_print.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/actions/proxies_action.h"
#include "app/actions/run_control.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/state/run_state.h"

#include "platform/cells/task.h"

#include <exception>

const cells::Provider<std::shared_ptr<CoreAction>> coreActionProvider{
    "coreActionProvider", [](cells::Ref &ref) { return std::make_shared<CoreAction>(ref.container()); }, cells::Lifetime::keepAlive};

void CoreAction::startCoreAhead()
{
    if (_ahead)
        return;
    const Completion<CoreLifecycleResult> slot;
    // Stored before the spawn, so a startCore that follows finds the slot even while the start
    // still runs.
    _ahead = slot;
    cells::spawn(_startAhead(slot), QStringLiteral("core started ahead"));
}

QCoro::Task<> CoreAction::_startAhead(Completion<CoreLifecycleResult> slot)
{
    const auto weak = weak_from_this();
    // A failure here, too, waits for the start step to be shown.
    try {
        CoreController *core = _container.read(coreHandlerProvider);
        const CoreLifecycleResult result = co_await core->start();
        // Initialised ahead as well: nothing of it shows, and the start
        // step, on a busy first frame, then has no call left to wait for.
        if (result.outcome != CoreLifecycleOutcome::superseded && weak.lock())
            co_await initCore();
        // Settled only after initCore, so startCore resumes with an initialised core. A throw from
        // either call skips this and fails the slot instead.
        slot.complete(result);
    } catch (...) {
        slot.fail(std::current_exception());
    }
}

QCoro::Task<> CoreAction::startCore()
{
    const auto weak = weak_from_this();
    _container.notifier(coreStatusProvider).setValue(CoreStatus::connecting);
    // A copy in the coroutine's frame: the wait then does not depend on the member.
    const std::optional<Completion<CoreLifecycleResult>> ahead = _ahead;
    std::exception_ptr failure;
    try {
        if (ahead) {
            const CoreLifecycleResult result = co_await ahead->wait();
            // The ahead run has already called initCore, so only the status is left to set;
            // _applyLifecycleResult would call it a second time.
            if (result.outcome != CoreLifecycleOutcome::superseded && weak.lock())
                _container.notifier(coreStatusProvider).setValue(CoreStatus::connected);
        } else {
            CoreController *core = _container.read(coreHandlerProvider);
            const CoreLifecycleResult result = co_await core->start();
            if (weak.lock())
                (void)co_await _applyLifecycleResult(result);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !weak.lock())
        co_return;
    _container.notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
    dialogs().showNotifier(userFacingErrorMessage(failure), MessageLevel::error);
}

QCoro::Task<bool> CoreAction::_applyLifecycleResult(CoreLifecycleResult result, bool statusFirst)
{
    if (result.outcome == CoreLifecycleOutcome::superseded)
        co_return false;
    const auto weak = weak_from_this();
    // A restart shows connected before initialising, a plain start after it. If initCore throws,
    // the caller sets the status to disconnected in both cases.
    if (statusFirst)
        _container.notifier(coreStatusProvider).setValue(CoreStatus::connected);
    co_await initCore();
    if (!statusFirst && weak.lock())
        _container.notifier(coreStatusProvider).setValue(CoreStatus::connected);
    co_return true;
}

QCoro::Task<> CoreAction::initCore()
{
    const auto weak = weak_from_this();
    CoreController *core = _container.read(coreHandlerProvider);
    const bool initialised = co_await core->isInit();
    if (!weak.lock())
        co_return;
    if (initialised) {
        co_await _container.read(proxiesActionProvider)->updateGroups();
        co_return;
    }
    const bool answer = co_await core->init(_container.read(versionProvider));
    // The answer is only logged: false does not raise, so the callers carry on.
    commonPrint().log(QStringLiteral("init result: ") + (answer ? QStringLiteral("true") : QStringLiteral("false")),
                      LogLevel::info);
}

QCoro::Task<bool> CoreAction::restartCore()
{
    // Counted before a running worker is looked for, so a caller that joins during a re-apply pass
    // is noticed by the loop in _restartAndApply.
    ++_restartRequests;
    std::optional<Completion<bool>> joined = _restartWorker;
    if (!joined) {
        // Stored before the worker starts: a worker that ends at once must
        // find itself to forget it.
        const Completion<bool> slot;
        _restartWorker = slot;
        joined = slot;
        cells::spawn(_runRestartWorker(slot), QStringLiteral("CoreAction.restartCore"));
    }
    const Completion<bool> waited = *joined;
    co_return co_await waited.wait();
}

QCoro::Task<> CoreAction::_runRestartWorker(Completion<bool> slot)
{
    const auto weak = weak_from_this();
    bool result = false;
    std::exception_ptr failure;
    try {
        result = co_await _restartAndApply();
    } catch (...) {
        failure = std::current_exception();
    }
    if (weak.lock()) {
        if (failure)
            _container.notifier(coreStatusProvider).setValue(CoreStatus::disconnected);
        // Cleared before the slot settles: a caller woken by it that asks again must start a new
        // restart, not join the finished one.
        _restartWorker.reset();
    }
    if (failure)
        slot.fail(failure);
    else
        slot.complete(result);
}

QCoro::Task<bool> CoreAction::_restartAndApply()
{
    const auto weak = weak_from_this();
    _container.notifier(coreStatusProvider).setValue(CoreStatus::connecting);
    CoreController *core = _container.read(coreHandlerProvider);
    const CoreLifecycleResult restarted = co_await core->restart();
    if (!weak.lock())
        co_return false;
    const bool applied = co_await _applyLifecycleResult(restarted, true);
    if (!applied || !weak.lock())
        co_return false;

    // Requests counted before a pass are served by it; one that comes in
    // during a pass makes one more pass (the core is not restarted again).
    qint64 served = 0;
    bool result = true;
    // The count is at least 1 here, so one pass always runs. With two requests counted, the first
    // pass sets served to 2; a third arriving during it makes the count 3, and a second pass
    // follows. The result is that of the last pass.
    while (served < _restartRequests) {
        // Taken before the wait; read afterwards, it would include requests that came too late for
        // this pass.
        const qint64 counted = _restartRequests;
        const std::shared_ptr<RunControl> setup = _container.read(runControlProvider);
        // Read again for each pass, since the run state may change during the one before.
        if (_container.read(isStartProvider)) {
            result = co_await setup->runFullStart();
        } else {
            ApplyProfileOptions options;
            options.force = true;
            result = co_await setup->applyProfile(options);
        }
        if (!weak.lock())
            co_return false;
        served = counted;
    }
    co_return result;
}

QCoro::Task<> CoreAction::crash()
{
    co_await _container.read(coreHandlerProvider)->crash();
}
