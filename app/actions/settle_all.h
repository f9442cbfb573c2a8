#pragma once

// Work that runs side by side and is waited for as a whole: each task is
// started at once and settles its own slot; the wait goes on past failures
// until every slot has settled and then tells the first of them.

#include "app/core/completion.h"

#include "platform/cells/task.h"

#include <QString>

#include <exception>
#include <vector>

namespace settleall {

// Starts `task` at once; the slot settles when it ends.
[[nodiscard]] inline Completion<> start(QCoro::Task<> task, QString what)
{
    Completion<> slot;
    cells::spawn(settleFrom(std::move(task), slot), std::move(what));
    return slot;
}

// Waits for every slot; keeps the first failure among them in `first`
// unless it holds one already.
inline QCoro::Task<> waitAll(std::vector<Completion<>> pending, std::exception_ptr &first)
{
    for (const Completion<> &slot : pending) {
        try {
            co_await slot.wait();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
}

} // namespace settleall
