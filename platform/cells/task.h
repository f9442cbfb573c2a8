#pragma once

// Starting a coroutine that nobody awaits (from a slot, a timer, a click):
// `spawn` lets it run to its end and reports its failure instead of losing
// it or letting it reach the event loop.

#include "platform/cells/errors.h"

#include <QCoroTask>

namespace cells {

namespace detail {

template <class T>
QCoro::Task<> watchSpawned(QCoro::Task<T> task, QString what)
{
    try {
        co_await task;
    } catch (...) {
        reportError(what, std::current_exception());
    }
}

} // namespace detail

// `what` names the work in the report of its failure.
template <class T>
void spawn(QCoro::Task<T> task, QString what)
{
    [[maybe_unused]] auto watcher = detail::watchSpawned(std::move(task), std::move(what));
}

} // namespace cells
