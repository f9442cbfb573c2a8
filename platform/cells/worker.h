#pragma once

// Heavy work off the event loop: `co_await runOnWorker(fn, args...)` runs
// `fn(args...)` on the worker pool and resumes on the event loop with its
// result, or rethrows its failure there.
//
// `fn` must be a pure function of its arguments: they are moved to the
// worker, and it must touch no cell, widget or other shared state. Include
// this header only where work is sent off; it pulls in QtConcurrent.

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace cells {

namespace detail {

template <class R>
struct WorkerOutcome
{
    std::optional<R> value;
    std::exception_ptr error;
};

template <>
struct WorkerOutcome<void>
{
    std::exception_ptr error;
};

} // namespace detail

template <class F, class... Args>
QCoro::Task<std::invoke_result_t<F, Args...>> runOnWorker(F fn, Args... args)
{
    using R = std::invoke_result_t<F, Args...>;
    using Outcome = detail::WorkerOutcome<R>;
    QFuture<Outcome> future = QtConcurrent::run([fn = std::move(fn), ... args = std::move(args)]() mutable {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<R>)
                std::invoke(fn, std::move(args)...);
            else
                outcome.value.emplace(std::invoke(fn, std::move(args)...));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.value);
}

} // namespace cells
