#pragma once

// Requests to the core and their answers, over the transport binding.
//
// Each call gets the next id ("1" for the first of the client), waits up to
// min(10 s, its limit) for the core's connection, is sent as one frame and
// then waits for its answer under the deadline rule: it times out once
// its limit L has passed both since it started and since the core's last
// response to any call, and never later than min(3 L, L + 30 s) after it
// started. So a call is not given up while the core keeps answering others.
// A call that times out logs "Core method <name> timed out after <n>ms"
// and yields null; it never raises.
//
// The core's own calls of `message` carry its events, which go to the event
// manager in order. Logs name methods only, never arguments or answers.
//
// One client exists per process; it lives until the core is closed. Time
// comes from a TimerSource, so tests step it.

#include "app/common/tasks/timer_source.h"
#include "app/core/core_method.h"
#include "app/foundation/records/json_value.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class CoreEventManager;
class DesktopCoreTransportBinding;

// The JSON form an answer must have; null always passes.
enum class CoreAnswerType { any, boolean, integer, number, text, object, list };

class CoreRpcClient
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{180'000};
    // The longest a call waits for the core to connect.
    static constexpr std::chrono::milliseconds connectionWait{10'000};

    // Subscribes to the binding's frames and events until `close`.
    explicit CoreRpcClient(std::shared_ptr<DesktopCoreTransportBinding> binding);
    CoreRpcClient(std::shared_ptr<DesktopCoreTransportBinding> binding, CoreEventManager &events,
                  TimerSource &timers = appTimerSource());
    // Closes the client; calls still waiting fail as on `close`.
    ~CoreRpcClient();
    CoreRpcClient(const CoreRpcClient &) = delete;
    CoreRpcClient &operator=(const CoreRpcClient &) = delete;

    // Sends `method` with `arguments` (null when it takes none) and gives the
    // answer, or null when the call timed out (`timeout` is its limit L,
    // 180 s by default). Raises CoreMethodException with the core's error,
    // with "transport_disconnected" or "transport_error" when the transport
    // drops or fails while the call waits, "transport_disconnected" ("Core
    // RPC client is closed") after `close`, and "transport_error" ("Unable
    // to send <name> to Core") when waiting for the connection fails, the
    // frame cannot be sent or the answer is not of `answer`'s type.
    [[nodiscard]] QCoro::Task<JsonValue> invoke(CoreMethod method, JsonValue arguments = {},
                                                std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                                CoreAnswerType answer = CoreAnswerType::any);

    // Fails every waiting call with "transport_disconnected" ("Core RPC
    // client is closed") and ends the subscriptions; later calls fail at
    // once. There is no reopening.
    [[nodiscard]] QCoro::Task<> close();
    [[nodiscard]] bool isClosed() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};
