#pragma once

// Bounds how many asynchronous operations run at once.
//
// `run` waits for a free slot, runs the operation and gives its result or
// raises its failure. Callers are served strictly in the order they came:
// the slot of a finishing operation passes straight to the first waiting
// caller, so a newcomer never overtakes the queue. A failing operation gives
// up its slot like any other. The pool is used from the event loop only; it
// has no shutdown: waiting callers start only as running operations end.

#include <QCoro/QCoroTask>

#include <memory>
#include <type_traits>

class TaskPool
{
public:
    // `capacity` must be at least 1.
    explicit TaskPool(int capacity);

    // `operation` is called with no arguments and gives a QCoro::Task.
    template <class Operation, class T = typename std::invoke_result_t<Operation &>::value_type>
    QCoro::Task<T> run(Operation operation)
    {
        // The state outlives the pool while an operation runs.
        const std::shared_ptr<State> state = _state;
        co_await acquire(state);
        const Slot slot(state);
        if constexpr (std::is_void_v<T>)
            co_await operation();
        else
            co_return co_await operation();
    }

    [[nodiscard]] int capacity() const;
    // Free slots; 0 while any caller waits.
    [[nodiscard]] int idleSlots() const;

private:
    struct State;

    // Gives its slot on to the next waiter, or frees it, when it ends.
    class Slot
    {
    public:
        explicit Slot(std::shared_ptr<State> state)
            : _state(std::move(state))
        {
        }
        ~Slot();
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;

    private:
        std::shared_ptr<State> _state;
    };

    static QCoro::Task<> acquire(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
};
