#pragma once

// The object behind the controller: the core channel (launcher, lifecycle,
// transport binding, RPC client) assembled once, and the core's methods
// sent over it.
//
// Each failure of the core process that the lifecycle reports becomes one
// `crash` event of the core's event manager, with the failure's cause as
// its text ("core done" when it has none). After `close`, `start` and
// `restart` fail with "lifecycle_closed" and every core method with "Core
// RPC client is closed".

#include "app/common/tasks/timer_source.h"
#include "app/core/core_handler_interface.h"
#include "app/core/desktop/lifecycle.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class CoreEventManager;

// The core process as the controller asks for it.
class CoreLifecycleControl
{
public:
    virtual ~CoreLifecycleControl() = default;

    // The core should run: it starts, or keeps running.
    [[nodiscard]] virtual QCoro::Task<CoreLifecycleResult> start() = 0;
    // A freshly started core.
    [[nodiscard]] virtual QCoro::Task<CoreLifecycleResult> restart() = 0;
    // Closed for good; every call shares the first call's operation.
    [[nodiscard]] virtual QCoro::Task<CoreLifecycleResult> close() = 0;
};

class CoreService final : public CoreHandlerInterface, public CoreLifecycleControl
{
public:
    // The RPC client is built on the lifecycle's binding and hands the
    // core's events to `events`, which also receives the crash events.
    CoreService(std::shared_ptr<DesktopCoreLifecycle> lifecycle, CoreEventManager &events,
                TimerSource &timers = appTimerSource());
    // The channel for `socketPath`: a fresh transport on that path for every
    // run, the core started from `corePath` by the direct launcher, the
    // process-wide event manager.
    [[nodiscard]] static std::shared_ptr<CoreService> create(const QString &socketPath, const QString &corePath);
    // A service that was not closed leaves its lifecycle to start a close it
    // cannot wait for: await `close` instead.
    ~CoreService() override;
    CoreService(const CoreService &) = delete;
    CoreService &operator=(const CoreService &) = delete;

    [[nodiscard]] QCoro::Task<CoreLifecycleResult> start() override;
    [[nodiscard]] QCoro::Task<CoreLifecycleResult> restart() override;
    // Closes the lifecycle (stopping the core), then the RPC client and the
    // crash subscription, also when closing the lifecycle fails; gives the
    // lifecycle's answer or raises its failure.
    [[nodiscard]] QCoro::Task<CoreLifecycleResult> close() override;

    // The RPC client's `invoke`.
    [[nodiscard]] QCoro::Task<JsonValue> invokeMethod(CoreMethod method, JsonValue arguments,
                                                      std::optional<std::chrono::milliseconds> timeout,
                                                      CoreAnswerType answer) override;

    [[nodiscard]] DesktopCoreState state() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

// The process-wide service over `unixSocketPath()` and `AppPath::corePath()`,
// made on first use. It is never destroyed: the app awaits its `close`
// before it quits.
[[nodiscard]] const std::shared_ptr<CoreService> &coreService();
