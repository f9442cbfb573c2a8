#pragma once

// One-shot jobs off the event loop. A job is a pure function of plain values:
// its arguments are moved to a worker thread, its result (or its failure) is
// handed back to the awaiting coroutine on the event loop unchanged.
//
// Include this header only where work is sent off; it pulls in QtConcurrent.

#include "app/models/group.h"
#include "app/models/log.h"
#include "app/models/proxies_view_state.h"
#include "app/foundation/records/json.h"

#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace background_tasks_detail {

template <class R>
struct JobOutcome
{
    std::optional<R> value;
    std::exception_ptr failure;
};

template <>
struct JobOutcome<void>
{
    std::exception_ptr failure;
};

template <class R>
QCoro::Task<R> awaitOutcome(QFuture<JobOutcome<R>> job)
{
    JobOutcome<R> outcome = co_await job;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.value);
}

} // namespace background_tasks_detail

// Runs `job(args...)` on a worker thread and gives its result, or raises
// its failure, on the awaiting side.
//
// Not a coroutine itself: the worker's closure is made here, in a plain
// function, and only the waiting is one: GCC 12 mishandles a temporary
// closure that lives across a `co_await` (its captures are used after free).
template <class F, class... Args>
QCoro::Task<std::invoke_result_t<F, Args...>> runBackgroundJob(F job, Args... args)
{
    using R = std::invoke_result_t<F, Args...>;
    using Outcome = background_tasks_detail::JobOutcome<R>;
    return background_tasks_detail::awaitOutcome<R>(
        QtConcurrent::run([job = std::move(job), ... args = std::move(args)]() mutable {
            Outcome out;
            try {
                if constexpr (std::is_void_v<R>)
                    std::invoke(job, std::move(args)...);
                else
                    out.value.emplace(std::invoke(job, std::move(args)...));
            } catch (...) {
                out.failure = std::current_exception();
            }
            return out;
        }));
}

// `writeYaml` of `value`, on a worker.
[[nodiscard]] QCoro::Task<QString> encodeYamlTask(Json value);

// The groups of the core's proxy list, in the list's order: every entry of
// `all` whose object has a group type ("Selector", "URLTest", "Fallback",
// "LoadBalance", "Relay"), its member names replaced by the members' own
// objects (names without an entry are dropped), each group's members sorted
// by `computeSort`. An entry that does not read as a Group fails.
[[nodiscard]] QList<Group> buildGroups(const ComputeGroupsState &state);

// `buildGroups`, on a worker.
[[nodiscard]] QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsState state);

// The export text of a log list: each line's text form, oldest first,
// joined by a line feed with none after the last.
[[nodiscard]] QString encodeLogs(const QList<Log> &logs);

// `encodeLogs`, on a worker.
[[nodiscard]] QCoro::Task<QString> encodeLogsTask(QList<Log> logs);
