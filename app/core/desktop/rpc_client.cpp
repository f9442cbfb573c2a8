#include "app/core/desktop/rpc_client.h"

#include "app/foundation/text/common_print.h"
#include "app/common/tasks/background_tasks.h"
#include "app/core/completion.h"
#include "app/core/core_event_manager.h"
#include "app/core/core_failures.h"
#include "app/core/desktop/core_wire.h"
#include "app/core/desktop/transport.h"
#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <map>

namespace {

using std::chrono::milliseconds;

// The answer is not of the type the caller asked for.
class AnswerTypeError : public MessageException
{
public:
    using MessageException::MessageException;
};

bool hasType(const Json &value, CoreAnswerType type)
{
    switch (type) {
    case CoreAnswerType::any:
        return true;
    case CoreAnswerType::boolean:
        return value.is_boolean();
    case CoreAnswerType::integer:
        return value.is_number_integer();
    case CoreAnswerType::number:
        return value.is_number();
    case CoreAnswerType::text:
        return value.is_string();
    case CoreAnswerType::object:
        return value.is_object();
    case CoreAnswerType::list:
        return value.is_array();
    }
    return false;
}

QString typeName(CoreAnswerType type)
{
    static const char *const names[] = {"any value", "a boolean", "an integer", "a number",
                                        "a text",    "an object", "a list"};
    return QString::fromLatin1(names[int(type)]);
}

// A response frame this long is read by its waiter on a worker thread; the
// event loop only routes it by the id at its head. Below it, the read costs
// less than the hop.
constexpr qsizetype offThreadFrameBytes = qsizetype(64) << 10;

// What came for a call: the result of a frame read on the event loop, or a
// long frame routed to the call unread, with the slot the call waits on
// should the frame read as no answer of it.
struct Arrived
{
    JsonValue result;
    QByteArray unread;
    std::shared_ptr<const Completion<Arrived>> next;
};

// The read of a long frame on a worker; none when it is not JSON of a
// frame's shape (the failure is logged on the event loop, as for any frame).
struct WorkerRead
{
    std::optional<CoreFrame> frame;
    QString failure;
};

WorkerRead readOnWorker(QByteArray bytes)
{
    try {
        return {.frame = corewire::readFrame(bytes)};
    } catch (const std::exception &e) {
        return {.failure = compactError(e)};
    }
}

CoreMethodException closedFailure()
{
    return CoreMethodException(QStringLiteral("transport_disconnected"), QStringLiteral("Core RPC client is closed"));
}

} // namespace

struct CoreRpcClient::State
{
    std::shared_ptr<DesktopCoreTransportBinding> binding;
    CoreEventManager &eventManager;
    TimerSource &timers;
    QHash<QString, Completion<Arrived>> waiting;
    qint64 calls = 0;
    // Restarted by every frame read as a response.
    milliseconds lastResponse;
    bool closed = false;
    Broadcast<QByteArray>::Subscription frames;
    Broadcast<DesktopTransportEvent>::Subscription transportEvents;
    // The waits of every call under one timer, armed for the earliest:
    // (due time, start order) to the slot that wakes that call.
    using Deadline = std::pair<milliseconds, qint64>;
    std::map<Deadline, Completion<>> deadlines;
    qint64 deadlineCount = 0;
    std::unique_ptr<TimerSource::Timer> deadlineTimer;
    milliseconds deadlineArmed{0};

    State(std::shared_ptr<DesktopCoreTransportBinding> transportBinding, CoreEventManager &manager,
          TimerSource &timerSource)
        : binding(std::move(transportBinding))
        , eventManager(manager)
        , timers(timerSource)
        , lastResponse(timerSource.now())
    {
    }

    void failAll(const CoreMethodException &failure)
    {
        const auto calls = std::exchange(waiting, {});
        const std::exception_ptr error = std::make_exception_ptr(failure);
        for (const Completion<Arrived> &call : calls)
            call.fail(error);
    }

    // Removes a call that ends without an answer, settling it with null.
    void forget(const QString &id)
    {
        if (const auto call = waiting.find(id); call != waiting.end()) {
            call->complete(Arrived{});
            waiting.erase(call);
        }
    }

    void handleFrame(const QByteArray &bytes)
    {
        if (bytes.size() >= offThreadFrameBytes && routeUnread(bytes))
            return;
        try {
            handleRead(corewire::readFrame(bytes));
        } catch (const std::exception &e) {
            logUnreadable(compactError(e));
        }
    }

    static void logUnreadable(const QString &failure)
    {
        commonPrint().log(QStringLiteral("Failed to parse transport data: ") + failure, LogLevel::error);
    }

    void handleRead(const CoreFrame &frame)
    {
        if (const auto *call = std::get_if<CoreMethodCall>(&frame))
            handleCall(*call);
        else
            handleResponse(std::get<CoreMethodResponse>(frame));
    }

    // Hands a long response frame to its waiting call unread; false when
    // its head names no waiting call (the frame is then read here).
    bool routeUnread(const QByteArray &bytes)
    {
        const std::optional<QString> id = corewire::peekResponseId(bytes);
        if (!id)
            return false;
        const auto call = waiting.find(*id);
        if (call == waiting.end())
            return false;
        lastResponse = timers.now();
        const Completion<Arrived> answer = *call;
        // The call stays in the table while its frame is read, so that an
        // answer after a frame that reads as no answer of it still finds it.
        *call = Completion<Arrived>();
        answer.complete(Arrived{.unread = bytes, .next = std::make_shared<const Completion<Arrived>>(*call)});
        return true;
    }

    void handleResponse(const CoreMethodResponse &response)
    {
        // First: an answer to an unknown or expired call still shows the
        // core is alive.
        lastResponse = timers.now();
        if (!response.id)
            return;
        const auto call = waiting.find(*response.id);
        if (call == waiting.end())
            return;
        const Completion<Arrived> answer = *call;
        waiting.erase(call);
        if (response.error)
            answer.fail(std::make_exception_ptr(CoreMethodException(*response.error)));
        else
            answer.complete(Arrived{.result = response.result});
    }

    void handleCall(const CoreMethodCall &call)
    {
        if (call.method != CoreMethod::message) {
            commonPrint().log(QStringLiteral("Unknown core callback method: ") + enumName(call.method),
                              LogLevel::warning);
            return;
        }
        for (CoreEvent &event : coreEventsFromData(call.arguments))
            eventManager.sendEvent(std::move(event));
    }

    void handleTransportEvent(const DesktopTransportEvent &event)
    {
        if (std::holds_alternative<TransportDisconnected>(event)) {
            failAll(CoreMethodException(QStringLiteral("transport_disconnected"),
                                        QStringLiteral("Core transport disconnected")));
        } else if (const auto *failed = std::get_if<TransportFailed>(&event)) {
            failAll(CoreMethodException(QStringLiteral("transport_error"), QStringLiteral("Core transport failed"),
                                        rec::toJsonText(compactError(failed->error))));
        }
    }

    void subscribe(const std::shared_ptr<State> &self)
    {
        std::weak_ptr<State> weak = self;
        frames = binding->frames().listen(
            [weak](const QByteArray &frame) {
                if (auto state = weak.lock())
                    state->handleFrame(frame);
            },
            [](const std::exception_ptr &error) {
                commonPrint().log(QStringLiteral("Transport data stream error: ") + compactError(error),
                                  LogLevel::debug);
            });
        transportEvents = binding->events().listen([weak](const DesktopTransportEvent &event) {
            if (auto state = weak.lock())
                state->handleTransportEvent(event);
        });
    }

    Deadline addDeadline(milliseconds due, const Completion<> &wake, const std::shared_ptr<State> &self)
    {
        const Deadline key{due, deadlineCount++};
        deadlines.emplace(key, wake);
        if (!deadlineTimer || due < deadlineArmed)
            armDeadlines(self);
        return key;
    }

    void armDeadlines(const std::shared_ptr<State> &self)
    {
        deadlineTimer.reset();
        if (deadlines.empty())
            return;
        deadlineArmed = deadlines.begin()->first.first;
        std::weak_ptr<State> weak = self;
        deadlineTimer = timers.start(std::max(deadlineArmed - timers.now(), milliseconds(0)), [weak] {
            if (auto state = weak.lock())
                state->fireDeadlines(state);
        });
    }

    // Wakes the calls that are due, in due order, then arms for the next.
    void fireDeadlines(const std::shared_ptr<State> &self)
    {
        std::unique_ptr<TimerSource::Timer> fired = std::move(deadlineTimer);
        const milliseconds now = timers.now();
        std::vector<Completion<>> due;
        while (!deadlines.empty() && deadlines.begin()->first.first <= now) {
            due.push_back(deadlines.begin()->second);
            deadlines.erase(deadlines.begin());
        }
        armDeadlines(self);
        for (const Completion<> &wake : due)
            wake.complete();
    }

    void close()
    {
        if (closed)
            return;
        closed = true;
        deadlines.clear();
        deadlineTimer.reset();
        failAll(closedFailure());
        frames.cancel();
        transportEvents.cancel();
    }

    // Waits for the answer under the deadline rule; raises TimeoutFailure
    // when it expires.
    static QCoro::Task<> awaitAnswer(std::shared_ptr<State> self, Completion<Arrived> answer, CoreMethod method,
                                     milliseconds started, milliseconds limit)
    {
        const milliseconds cap = std::min(3 * limit, limit + milliseconds(30'000));
        for (;;) {
            const milliseconds now = self->timers.now();
            const milliseconds sinceStart = now - started;
            const milliseconds idleLeft = limit - std::min(now - self->lastResponse, sinceStart);
            const milliseconds wait = std::min(idleLeft, cap - sinceStart);
            if (wait <= milliseconds(0))
                throw TimeoutFailure(QStringLiteral("Core method %1 timed out").arg(enumName(method)), limit);
            const Completion<> wake;
            const Deadline key = self->addDeadline(now + wait, wake, self);
            // The two slots awaited here directly rather than through
            // firstSettled: one coroutine less on every call.
            std::vector<completion_detail::StatePtr> waited;
            waited.reserve(2);
            waited.push_back(answer.settleState());
            waited.push_back(wake.settleState());
            co_await completion_detail::FirstSettledAwaiter(std::move(waited), std::nullopt, self->timers);
            self->deadlines.erase(key);
            if (answer.isSettled())
                co_return;
        }
    }

    static QCoro::Task<JsonValue> invoke(std::shared_ptr<State> self, CoreMethod method, JsonValue arguments,
                                         milliseconds limit, CoreAnswerType type)
    {
        if (self->closed)
            throw closedFailure();
        const QString id = QString::number(++self->calls);
        // The name only for the texts of failures and timeouts.
        const auto name = [method] { return enumName(method); };
        Completion<Arrived> answer;
        self->waiting.insert(id, answer);
        const milliseconds started = self->timers.now();
        std::exception_ptr failure;
        bool timedOut = false;
        try {
            // The connection wait races the call's own completion; a
            // connected transport needs none.
            if (self->binding->state() != DesktopTransportState::connected) {
                Completion<TransportConnected> connected;
                [[maybe_unused]] auto connecting =
                    settleFrom(self->binding->waitUntilConnected(std::min(connectionWait, limit)), connected);
                co_await firstSettled(std::nullopt, self->timers, answer, connected);
                if (!answer.isSettled())
                    connected.result();
            }
            if (!answer.isSettled()) {
                if (self->timers.now() - started >= limit)
                    throw TimeoutFailure(QStringLiteral("Core method %1 timed out").arg(name()), limit);
                self->binding->send(corewire::encodeCall({.id = id, .method = method, .arguments = arguments}));
                co_await awaitAnswer(self, answer, method, started, limit);
            }
            Arrived arrived = answer.result();
            // A long frame routed here unread is read on a worker. One that
            // reads as no answer of this call is handled as any frame, and
            // the call waits on.
            while (!arrived.unread.isEmpty()) {
                const Completion<Arrived> next = *arrived.next;
                QByteArray unread = std::exchange(arrived.unread, {});
                WorkerRead read = co_await runBackgroundJob(&readOnWorker, std::move(unread));
                const auto *response = read.frame ? std::get_if<CoreMethodResponse>(&*read.frame) : nullptr;
                if (response && response->id == id) {
                    self->waiting.remove(id);
                    if (response->error)
                        throw CoreMethodException(*response->error);
                    arrived.result = response->result;
                    break;
                }
                if (read.frame)
                    self->handleRead(*read.frame);
                else
                    logUnreadable(read.failure);
                answer = next;
                if (!answer.isSettled())
                    co_await awaitAnswer(self, answer, method, started, limit);
                arrived = answer.result();
            }
            JsonValue result = std::move(arrived.result);
            if (!result.isNull() && !hasType(result.get(), type))
                throw AnswerTypeError(QStringLiteral("Core answered %1 with something other than %2")
                                          .arg(name(), typeName(type)));
            co_return result;
        } catch (const TimeoutFailure &) {
            timedOut = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (timedOut) {
            const qint64 elapsed = (self->timers.now() - started).count();
            commonPrint().log(QStringLiteral("Core method %1 timed out after %2ms").arg(name()).arg(elapsed),
                              LogLevel::warning);
            self->forget(id);
            co_return JsonValue();
        }
        try {
            std::rethrow_exception(failure);
        } catch (const CoreMethodException &) {
            self->waiting.remove(id);
            throw;
        } catch (...) {
            self->forget(id);
            throw CoreMethodException(QStringLiteral("transport_error"),
                                      QStringLiteral("Unable to send %1 to Core").arg(name()),
                                      rec::toJsonText(compactError(std::current_exception())));
        }
    }
};

CoreRpcClient::CoreRpcClient(std::shared_ptr<DesktopCoreTransportBinding> binding)
    : CoreRpcClient(std::move(binding), coreEventManager())
{
}

CoreRpcClient::CoreRpcClient(std::shared_ptr<DesktopCoreTransportBinding> binding, CoreEventManager &events,
                             TimerSource &timers)
    : _state(std::make_shared<State>(std::move(binding), events, timers))
{
    _state->subscribe(_state);
}

CoreRpcClient::~CoreRpcClient()
{
    _state->close();
}

QCoro::Task<JsonValue> CoreRpcClient::invoke(CoreMethod method, JsonValue arguments,
                                             std::optional<std::chrono::milliseconds> timeout, CoreAnswerType answer)
{
    return State::invoke(_state, method, std::move(arguments), timeout.value_or(defaultTimeout), answer);
}

QCoro::Task<> CoreRpcClient::close()
{
    _state->close();
    co_return;
}

bool CoreRpcClient::isClosed() const
{
    return _state->closed;
}
