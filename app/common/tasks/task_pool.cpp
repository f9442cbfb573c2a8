/*
 * Counts slots and queues callers as promises in a state that the pool, each acquire and each Slot
 * share, so a slot can still be handed on after the pool is gone.
 */
#include "app/common/tasks/task_pool.h"

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <deque>
#include <stdexcept>

struct TaskPool::State
{
    int capacity = 1;
    int running = 0;
    std::deque<std::unique_ptr<QPromise<void>>> waiters;
};

TaskPool::TaskPool(int capacity)
    : _state(std::make_shared<State>())
{
    if (capacity < 1)
        throw std::invalid_argument("a task pool needs at least one slot");
    _state->capacity = capacity;
}

int TaskPool::capacity() const
{
    return _state->capacity;
}

int TaskPool::idleSlots() const
{
    return _state->waiters.empty() ? _state->capacity - _state->running : 0;
}

QCoro::Task<> TaskPool::acquire(std::shared_ptr<State> state)
{
    if (state->running < state->capacity && state->waiters.empty()) {
        ++state->running;
        co_return;
    }
    auto &waiter = state->waiters.emplace_back(std::make_unique<QPromise<void>>());
    waiter->start();
    const QFuture<void> turn = waiter->future();
    co_await turn;
}

TaskPool::Slot::~Slot()
{
    if (_state->waiters.empty()) {
        --_state->running;
        return;
    }
    // The slot changes hands, so running stays as it is: with capacity 2 and one waiter it remains
    // 2, and the waiter resumes without counting itself.
    const std::unique_ptr<QPromise<void>> next = std::move(_state->waiters.front());
    _state->waiters.pop_front();
    next->finish();
}
