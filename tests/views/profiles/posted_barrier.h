#pragma once

// The barrier before a check that something did not happen: runs the event
// loop until everything posted before the call has been delivered (a popped
// route's waiting code resumes from a posted call, a zero timer fires from
// one), so a check after it sees whatever those would have done.

#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace profilestest {

[[nodiscard]] inline bool deliverPosted()
{
    // Shared: a call left queued past the hang guard sets a live flag.
    const auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return spinUntil([&] { return *reached; });
}

} // namespace profilestest
