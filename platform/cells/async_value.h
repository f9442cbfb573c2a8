#pragma once

// The state of an asynchronous cell: loading, data or error.
//
// A cell that starts over (a watched cell changed, or it was invalidated)
// goes back to loading but keeps the value it had, so screens can keep
// showing it; a failure keeps it too. `isLoading()` and `hasError()` tell the
// phase, `valueOrNull()` what there is to show.

#include "platform/cells/errors.h"

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

namespace cells {

namespace detail {

// Equality that gates notifications: the value's own ==; a type without one
// never counts as unchanged.
template <class T>
bool sameValue(const T &a, const T &b)
{
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        return false;
}

} // namespace detail

template <class T>
class AsyncValue
{
public:
    // Loading, without a value: a cell that has not settled yet.
    AsyncValue() = default;

    [[nodiscard]] static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v._value = std::move(previous);
        return v;
    }
    [[nodiscard]] static AsyncValue data(T value)
    {
        AsyncValue v;
        v._value = std::move(value);
        v._loading = false;
        return v;
    }
    [[nodiscard]] static AsyncValue failure(std::exception_ptr error, std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v._value = std::move(previous);
        v._error = std::move(error);
        v._loading = false;
        return v;
    }

    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] bool hasValue() const { return _value.has_value(); }
    [[nodiscard]] bool hasError() const { return bool(_error); }
    [[nodiscard]] const std::exception_ptr &error() const { return _error; }

    // The data, or the value kept from before while loading or failed.
    [[nodiscard]] const T *valueOrNull() const { return _value ? &*_value : nullptr; }
    [[nodiscard]] T valueOr(T fallback) const { return _value ? *_value : std::move(fallback); }

    // The value: rethrows the failure; while loading, the value kept from
    // before, or a StateError when there is none.
    [[nodiscard]] const T &requireValue() const
    {
        if (_error)
            std::rethrow_exception(_error);
        if (!_value)
            throw StateError(QStringLiteral("the value is still loading"));
        return *_value;
    }

    // Failures compare by identity: a new failure is always a change.
    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
    {
        if (a._loading != b._loading || a._error != b._error || a._value.has_value() != b._value.has_value())
            return false;
        return !a._value || detail::sameValue(*a._value, *b._value);
    }

private:
    std::optional<T> _value;
    std::exception_ptr _error;
    bool _loading = true;
};

} // namespace cells
