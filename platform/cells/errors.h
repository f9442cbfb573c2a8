#pragma once

// Failures of the cell layer and the one place where failures that nobody
// awaits end up.
//
// Code that runs straight from the event loop (slots, timers, detached
// coroutines, cell listeners) must not let an exception escape: Qt aborts
// the process when one reaches the loop. `guarded` wraps such a callback and
// `reportError` hands what it caught to the installed reporter, which the
// application points at its log.

#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

namespace cells {

// A cell used the wrong way: read before it was given a value, changed
// while cells are being built, read after it was disposed.
class StateError : public std::logic_error
{
public:
    explicit StateError(const QString &message);

    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

// A cell watched itself, directly or through other cells.
class CycleError : public StateError
{
public:
    using StateError::StateError;
};

// The text of a failure: the message of a StateError, what() of any other
// std::exception, "unknown error" for anything else.
[[nodiscard]] QString errorText(const std::exception_ptr &error);

// Receives every failure that no caller could take: `where` names the
// listener, cell or task it came from.
using ErrorReporter = std::function<void(const QString &where, const std::exception_ptr &error)>;

// Installs `reporter` (an empty one restores the default, which writes
// "exception: <where>: <text>" as a Qt warning); returns the one in place.
ErrorReporter setErrorReporter(ErrorReporter reporter);

void reportError(const QString &where, const std::exception_ptr &error) noexcept;

// Wraps `fn` for use as a slot or timer callback: the call never throws, a
// failure goes to `reportError(where, ...)`.
template <class F>
[[nodiscard]] auto guarded(QString where, F fn)
{
    return [where = std::move(where), fn = std::move(fn)](auto &&...args) mutable {
        try {
            fn(std::forward<decltype(args)>(args)...);
        } catch (...) {
            reportError(where, std::current_exception());
        }
    };
}

} // namespace cells
