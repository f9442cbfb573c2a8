#pragma once

// One-shot result slots for the core channel's coroutines.
//
// A Completion is settled once, with a value or a failure; later settles
// are ignored. Any number of coroutines wait on it, and `firstSettled`
// waits for the first of several slots with an optional time limit taken
// from a TimerSource, so tests step time instead of sleeping. Waiters are
// resumed synchronously by the settle, in the order they started waiting.

#include "app/common/tasks/timer_source.h"

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace completion_detail {

// The settled flag and the waiters of one slot.
class SettleState
{
public:
    [[nodiscard]] bool settled() const { return _settled; }

    quint64 addWaiter(std::function<void()> waiter)
    {
        const quint64 id = _nextWaiter++;
        _waiters.emplace(id, std::move(waiter));
        return id;
    }
    void removeWaiter(quint64 id) { _waiters.erase(id); }

protected:
    // One at a time from the live table: a waiter that is resumed may
    // remove others (a coroutine that waited on two slots), and those must
    // not run after it.
    void markSettled()
    {
        _settled = true;
        while (!_waiters.empty()) {
            auto first = _waiters.begin();
            std::function<void()> waiter = std::move(first->second);
            _waiters.erase(first);
            waiter();
        }
    }

private:
    bool _settled = false;
    quint64 _nextWaiter = 0;
    std::map<quint64, std::function<void()>> _waiters;
};

template <class T>
class State final : public SettleState
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool settle(std::optional<Value> value, std::exception_ptr failure)
    {
        if (settled())
            return false;
        _value = std::move(value);
        _failure = std::move(failure);
        markSettled();
        return true;
    }

    [[nodiscard]] const std::exception_ptr &failure() const { return _failure; }
    [[nodiscard]] const std::optional<Value> &value() const { return _value; }

private:
    std::optional<Value> _value;
    std::exception_ptr _failure;
};

using StatePtr = std::shared_ptr<SettleState>;

// Suspends until the first of `states` settles or the limit passes.
class FirstSettledAwaiter
{
public:
    FirstSettledAwaiter(std::vector<StatePtr> states, std::optional<std::chrono::milliseconds> limit,
                        TimerSource &timers)
        : _states(std::move(states))
        , _limit(limit)
        , _timers(timers)
    {
    }

    bool await_ready()
    {
        for (std::size_t i = 0; i < _states.size(); ++i) {
            if (_states[i]->settled()) {
                _winner = i;
                return true;
            }
        }
        return _limit && _limit->count() <= 0;
    }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        _ids.reserve(_states.size());
        for (std::size_t i = 0; i < _states.size(); ++i) {
            _ids.push_back(_states[i]->addWaiter([this, i, waiting] {
                finish(i);
                waiting.resume();
            }));
        }
        if (_limit) {
            _timer = _timers.start(*_limit, [this, waiting] {
                finish(std::nullopt);
                waiting.resume();
            });
        }
    }

    std::optional<std::size_t> await_resume() const noexcept { return _winner; }

private:
    void finish(std::optional<std::size_t> winner)
    {
        _winner = winner;
        for (std::size_t i = 0; i < _ids.size(); ++i)
            _states[i]->removeWaiter(_ids[i]);
        _ids.clear();
        _timer.reset();
    }

    std::vector<StatePtr> _states;
    std::optional<std::chrono::milliseconds> _limit;
    TimerSource &_timers;
    std::vector<quint64> _ids;
    std::unique_ptr<TimerSource::Timer> _timer;
    std::optional<std::size_t> _winner;
};

} // namespace completion_detail

template <class T = void>
class Completion
{
    using State = completion_detail::State<T>;

public:
    using Value = typename State::Value;

    [[nodiscard]] bool isSettled() const { return _state->settled(); }

    // False when the slot was settled already.
    template <class U = T>
        requires(!std::is_void_v<U>)
    bool complete(U value) const
    {
        return _state->settle(std::move(value), nullptr);
    }
    template <class U = T>
        requires std::is_void_v<U>
    bool complete() const
    {
        return _state->settle(std::monostate{}, nullptr);
    }
    bool fail(std::exception_ptr failure) const { return _state->settle(std::nullopt, std::move(failure)); }
    // Completes, or fails with `failure` when there is one.
    template <class U = T>
        requires std::is_void_v<U>
    bool finish(std::exception_ptr failure) const
    {
        return failure ? fail(std::move(failure)) : complete();
    }

    // The outcome of a settled slot: its value, or its failure raised.
    T result() const
    {
        if (const auto &failure = _state->failure())
            std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<T>)
            return *_state->value();
    }
    [[nodiscard]] std::exception_ptr failure() const { return _state->failure(); }

    // Waits for the slot and gives its outcome.
    [[nodiscard]] QCoro::Task<T> wait() const
    {
        auto state = _state;
        // Built apart from the co_await: GCC 12 miscompiles an initializer
        // list inside one.
        std::vector<completion_detail::StatePtr> states;
        states.push_back(state);
        co_await completion_detail::FirstSettledAwaiter(std::move(states), std::nullopt, TimerSource::system());
        if (state->failure())
            std::rethrow_exception(state->failure());
        if constexpr (!std::is_void_v<T>)
            co_return *state->value();
    }

    [[nodiscard]] completion_detail::StatePtr settleState() const { return _state; }

private:
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// Anything with a settle state: a Completion of any type.
template <class C>
concept Settleable = requires(const C &c) {
    { c.settleState() } -> std::convertible_to<completion_detail::StatePtr>;
};

// Waits until the first of `waited` settles, or until `limit` has passed on
// `timers` (no limit: for as long as it takes). Gives the position of the
// first settled one, the earliest one when several are settled already, or
// none when the limit ran out first. A limit of zero or less does not wait.
template <Settleable... C>
[[nodiscard]] QCoro::Task<std::optional<std::size_t>> firstSettled(std::optional<std::chrono::milliseconds> limit,
                                                                   TimerSource &timers, const C &...waited)
{
    std::vector<completion_detail::StatePtr> states;
    (states.push_back(waited.settleState()), ...);
    co_return co_await completion_detail::FirstSettledAwaiter(std::move(states), limit, timers);
}

// Settles `slot` with the outcome of `task` once it ends, so that a task
// can race other slots in `firstSettled`.
template <class T>
QCoro::Task<> settleFrom(QCoro::Task<T> task, Completion<T> slot)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            slot.complete();
        } else {
            slot.complete(co_await task);
        }
    } catch (...) {
        slot.fail(std::current_exception());
    }
}


// For an operation that the first call starts and every later call shares:
// makes `slot` on the first call and says so, so the caller starts the
// operation (which settles `slot`); every caller then waits on `*slot`.
[[nodiscard]] inline bool claimOnce(std::optional<Completion<>> &slot)
{
    if (slot)
        return false;
    slot.emplace();
    return true;
}
