#pragma once

// Runs asynchronous tasks strictly one after another, in the order `run` was
// called. Each caller gets its own task's value or failure; a failing task
// fails only its caller and the next task still starts. A task that never
// ends blocks every later one of the same scheduler.
//
//   auto job = [self, force]() -> QCoro::Task<int> { ... };
//   const int count = co_await _scheduler.run(std::move(job));
//
// The job is named first: GCC 12 destroys a closure temporary inside a
// `co_await` expression twice. The turn is taken when `run` is called, so
// the order is the call order even before anything is awaited. The
// scheduler may go while tasks wait: the queue of turns lives in them.

#include "app/common/tasks/serial_queue.h"

#include <QCoroTask>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class SerialTaskScheduler
{
public:
    // `task` is a copyable function without arguments that answers a
    // QCoro::Task; it is called when its turn has come.
    template <class F>
        requires std::invocable<F &>
    [[nodiscard]] std::invoke_result_t<F &> run(F task)
    {
        using Value = typename std::invoke_result_t<F &>::value_type;
        return _runInTurn<Value>(std::function<QCoro::Task<Value>()>(std::move(task)), _queue.take());
    }

    // Finishes once every task queued so far has ended.
    [[nodiscard]] QFuture<void> drained() const { return _queue.tail(); }

private:
    // A coroutine over the value type only: a frame holding the caller's
    // closure type would give every file-local closure a frame type without
    // linkage.
    template <class T>
    static QCoro::Task<T> _runInTurn(std::function<QCoro::Task<T>()> task, std::unique_ptr<SerialQueue::Turn> turn)
    {
        co_await turn->ready();
        if constexpr (std::is_void_v<T>) {
            co_await task();
        } else {
            T value = co_await task();
            co_return value;
        }
    }

    SerialQueue _queue;
};
