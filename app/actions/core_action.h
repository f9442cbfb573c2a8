#pragma once

// Starting the core at start-up, restarting it on request, bringing the
// application's view of the core up to date after either, and the
// developer's crash command.
//
// Restarts are single-flight: every caller that asks while one runs shares
// its outcome, and a request made during the re-apply pass that follows
// the restart causes one more pass (the profile is applied again; the core
// is not restarted again).

#include "app/core/completion.h"
#include "app/core/desktop/lifecycle.h"
#include "platform/cells/provider.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class CoreAction : public std::enable_shared_from_this<CoreAction>
{
public:
    explicit CoreAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~CoreAction() = default;
    CoreAction(const CoreAction &) = delete;
    CoreAction &operator=(const CoreAction &) = delete;

    // Once, at start-up. A failure marks the core disconnected and is shown
    // as a notice; it is not raised. When the core was started ahead, that
    // start is the one awaited.
    [[nodiscard]] virtual QCoro::Task<> startCore();
    // Starts and initialises the core before the start step, beside the
    // first frame, so that the step finds it up; the status and any
    // failure's notice still wait for `startCore`. Only the first call
    // starts.
    virtual void startCoreAhead();
    // True when the restart took effect and the last re-apply pass
    // succeeded; false when a later lifecycle request superseded it. A
    // failure marks the core disconnected and reaches every caller of that
    // restart.
    [[nodiscard]] virtual QCoro::Task<bool> restartCore();
    // Initialises the core when it is not, else re-reads the groups.
    [[nodiscard]] virtual QCoro::Task<> initCore();
    [[nodiscard]] virtual QCoro::Task<> crash();

private:
    // False when a later lifecycle request superseded this one; else the
    // core is marked connected and brought up to date, in the order asked.
    [[nodiscard]] QCoro::Task<bool> _applyLifecycleResult(CoreLifecycleResult result, bool statusFirst = false);
    // Runs the restart and settles `slot` with its outcome; never raises.
    [[nodiscard]] QCoro::Task<> _runRestartWorker(Completion<bool> slot);
    // The start and initialisation asked for ahead; settles `slot`.
    [[nodiscard]] QCoro::Task<> _startAhead(Completion<CoreLifecycleResult> slot);
    // The restart and its re-apply passes.
    [[nodiscard]] QCoro::Task<bool> _restartAndApply();

    cells::ProviderContainer &_container;
    // Only grows: the passes of a restart serve the requests counted so far.
    qint64 _restartRequests = 0;
    // The start asked for ahead of the start step, settled with its outcome.
    std::optional<Completion<CoreLifecycleResult>> _ahead;
    // The restart in progress, awaited by every caller that asks meanwhile
    // (a QCoro::Task can be awaited once only).
    std::optional<Completion<bool>> _restartWorker;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<CoreAction>> coreActionProvider;
