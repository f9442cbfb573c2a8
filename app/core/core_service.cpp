#include "app/core/core_service.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/constants.h"
#include "app/core/completion.h"
#include "app/core/core_event_manager.h"
#include "app/core/desktop/launcher.h"
#include "app/core/desktop/rpc_client.h"
#include "app/core/desktop/transport.h"

#include <optional>

struct CoreService::State
{
    // Destroyed last to first: the subscription ends, then the client
    // closes, then the lifecycle.
    std::shared_ptr<DesktopCoreLifecycle> lifecycle;
    std::shared_ptr<CoreRpcClient> rpc;
    Broadcast<DesktopCoreFailure>::Subscription crashSubscription;
    std::optional<Completion<CoreLifecycleResult>> closing;

    static QCoro::Task<CoreLifecycleResult> closeChannel(std::shared_ptr<State> self)
    {
        std::exception_ptr failure;
        CoreLifecycleResult result;
        try {
            result = co_await self->lifecycle->close();
        } catch (...) {
            failure = std::current_exception();
        }
        co_await self->rpc->close();
        self->crashSubscription.cancel();
        if (failure)
            std::rethrow_exception(failure);
        co_return result;
    }
};

CoreService::CoreService(std::shared_ptr<DesktopCoreLifecycle> lifecycle, CoreEventManager &events,
                         TimerSource &timers)
    : _state(std::make_shared<State>())
{
    _state->rpc = std::make_shared<CoreRpcClient>(lifecycle->binding(), events, timers);
    _state->crashSubscription = lifecycle->failures().listen([&events](const DesktopCoreFailure &failure) {
        std::optional<QString> cause;
        if (failure.cause())
            cause = compactError(failure.cause());
        events.sendEvent(CoreEvent::crash(cause));
    });
    _state->lifecycle = std::move(lifecycle);
}

std::shared_ptr<CoreService> CoreService::create(const QString &socketPath, const QString &corePath)
{
    auto transports = [socketPath] { return std::make_shared<IpcCoreTransport>(socketPath); };
    HelperLauncherResolver launchers(std::make_shared<DirectCoreLauncher>(corePath));
    return std::make_shared<CoreService>(
        std::make_shared<DesktopCoreLifecycle>(std::move(transports), std::move(launchers)), coreEventManager());
}

CoreService::~CoreService() = default;

QCoro::Task<CoreLifecycleResult> CoreService::start()
{
    return _state->lifecycle->start();
}

QCoro::Task<CoreLifecycleResult> CoreService::restart()
{
    return _state->lifecycle->restart();
}

QCoro::Task<CoreLifecycleResult> CoreService::close()
{
    const auto state = _state;
    if (!state->closing) {
        state->closing.emplace();
        (void)settleFrom(State::closeChannel(state), *state->closing);
    }
    co_return co_await state->closing->wait();
}

QCoro::Task<JsonValue> CoreService::invokeMethod(CoreMethod method, JsonValue arguments,
                                                 std::optional<std::chrono::milliseconds> timeout,
                                                 CoreAnswerType answer)
{
    // A core known lost, with no start under way, connects to no one: the
    // call fails at once instead of waiting out the connection limit (the
    // traffic polls would otherwise queue one 10 s wait after another). A
    // start or restart leaves the failed phase first, so its calls wait.
    const std::shared_ptr<State> state = _state;
    if (state->lifecycle->state().phase == DesktopCorePhase::failed && !state->rpc->isClosed())
        throw CoreMethodException(QStringLiteral("transport_disconnected"), QStringLiteral("Core is not running"));
    co_return co_await state->rpc->invoke(method, std::move(arguments), timeout, answer);
}

DesktopCoreState CoreService::state() const
{
    return _state->lifecycle->state();
}

const std::shared_ptr<CoreService> &coreService()
{
    // Kept to the end of the process on purpose: a destructor that runs
    // after the event loop has gone could not close the core anyway.
    static const auto *const service =
        new std::shared_ptr<CoreService>(CoreService::create(unixSocketPath(), AppPath::corePath()));
    return *service;
}
