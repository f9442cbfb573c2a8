#pragma once

// A core for the tests of the method interface and the controller: it
// records every call as a line of text and gives the answers it was told,
// in order (none left: a null answer, as for a call that timed out).

#include "app/core/core_service.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <exception>
#include <functional>

namespace coretest {

class FakeCoreHandler : public CoreHandlerInterface, public CoreLifecycleControl
{
public:
    // "<method> <arguments as compact JSON> <limit in ms, or default>
    // <answer type>" per call.
    QStringList sent;
    // "start", "restart", "close" per request.
    QStringList lifecycleRequests;

    // The next answer, as JSON text.
    void answer(const char *json) { _answers.append({JsonValue(Json::parse(json)), nullptr}); }
    // The next call fails with `failure`.
    void fail(std::exception_ptr failure) { _answers.append({JsonValue(), std::move(failure)}); }
    // Runs when a call is made, before it answers.
    std::function<void(CoreMethod)> onCall;

    QCoro::Task<JsonValue> invokeMethod(CoreMethod method, JsonValue arguments,
                                        std::optional<std::chrono::milliseconds> timeout,
                                        CoreAnswerType answer) override
    {
        static const char *const types[] = {"any", "boolean", "integer", "number", "text", "object", "list"};
        sent.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(enumName(method), QString::fromStdString(arguments.get().dump()),
                             timeout ? QString::number(timeout->count()) : QStringLiteral("default"),
                             QLatin1String(types[int(answer)])));
        if (onCall)
            onCall(method);
        const Answer next = _answers.isEmpty() ? Answer{} : _answers.takeFirst();
        if (next.failure)
            std::rethrow_exception(next.failure);
        co_return next.value;
    }

    QCoro::Task<CoreLifecycleResult> start() override { return lifecycle(QStringLiteral("start")); }
    QCoro::Task<CoreLifecycleResult> restart() override { return lifecycle(QStringLiteral("restart")); }
    QCoro::Task<CoreLifecycleResult> close() override { return lifecycle(QStringLiteral("close")); }

private:
    struct Answer
    {
        JsonValue value;
        std::exception_ptr failure;
    };

    QCoro::Task<CoreLifecycleResult> lifecycle(QString request)
    {
        lifecycleRequests.append(request);
        co_return CoreLifecycleResult{};
    }

    QList<Answer> _answers;
};

// A failure of the channel, as the RPC client raises it.
inline std::exception_ptr transportFailure()
{
    return std::make_exception_ptr(
        CoreMethodException(QStringLiteral("transport_error"), QStringLiteral("Core transport failed")));
}

// The outcome of an operation as text: the value's text form, or the
// failure's ("DecodeError: ..." for a type failure inside the answer).
template <class T, class Show>
QString outcomeOf(QCoro::Task<T> task, Show show)
{
    try {
        if constexpr (std::is_void_v<T>) {
            awaitTask(std::move(task));
            return QStringLiteral("done");
        } else {
            return show(awaitTask(std::move(task)));
        }
    } catch (const CoreMethodException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace coretest
