/*
 * Keeps the start-up step names in one process-wide list and logs each.
 */
#include "app/bootstrap/startup_trace.h"

#include "app/foundation/text/common_print.h"

namespace startup_trace_detail {

QStringList &steps()
{
    // Created on first use, whichever caller comes first.
    static QStringList list;
    return list;
}

} // namespace startup_trace_detail

void recordStartupStep(const QString &name)
{
    startup_trace_detail::steps().append(name);
    commonPrint().log(QStringLiteral("start-up step ") + name, LogLevel::debug);
}

QStringList startupTrace()
{
    return startup_trace_detail::steps();
}
