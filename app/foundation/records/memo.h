#pragma once

// A value computed once from the record that holds it, on first use, and
// remembered for that record object only. A copy starts empty: a copy may be
// changed before it is shared (`copyWith`), so it must never see the result
// of its source. Safe to read from several threads at once.

#include <memory>
#include <mutex>
#include <optional>

template <class T>
class Memo
{
public:
    Memo() = default;
    Memo(const Memo &) {}
    Memo &operator=(const Memo &other)
    {
        if (this != &other)
            _state = std::make_unique<State>();
        return *this;
    }

    // The remembered value, computed by `compute` on the first call.
    template <class F>
    const T &get(F &&compute) const
    {
        std::call_once(_state->once, [&] { _state->value.emplace(compute()); });
        return *_state->value;
    }

private:
    struct State
    {
        std::once_flag once;
        std::optional<T> value;
    };
    std::unique_ptr<State> _state = std::make_unique<State>();
};
