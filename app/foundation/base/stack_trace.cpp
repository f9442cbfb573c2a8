/*
 * Captures raw return addresses with backtrace and turns them into symbol text only on request. A
 * carrier captures them as it is constructed; the report function rethrows the stored exception to
 * reach them, and otherwise captures afresh.
 */
#include "app/foundation/base/stack_trace.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <execinfo.h>

namespace stack_trace_detail {

constexpr int maxFrames = 64;

} // namespace stack_trace_detail

StackTrace StackTrace::current(int skip)
{
    void *frames[stack_trace_detail::maxFrames];
    const int taken = ::backtrace(frames, stack_trace_detail::maxFrames);
    StackTrace trace;
    // This function's own frame is never of interest.
    const int first = std::min(taken, skip + 1);
    trace._frames.assign(frames + first, frames + taken);
    return trace;
}

QString StackTrace::text() const
{
    if (_frames.empty())
        return QString();
    char **symbols = ::backtrace_symbols(_frames.data(), int(_frames.size()));
    QStringList lines;
    for (size_t i = 0; i < _frames.size(); ++i) {
        const QString symbol = symbols ? QString::fromLocal8Bit(symbols[i])
                                       : QStringLiteral("0x") + QString::number(quintptr(_frames[i]), 16);
        lines.append(QStringLiteral("#%1 ").arg(i) + symbol);
    }
    // The array and its strings are one malloc block, so one free releases both; null is fine.
    std::free(symbols);
    return lines.join(u'\n');
}

// With skip 2, three frames go: current, this constructor and its caller, normally the derived
// exception's constructor.
StackCarrier::StackCarrier()
    : _stack(StackTrace::current(2))
{
}

QString stackTraceOf(const std::exception_ptr &error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const StackCarrier &carrier) {
            if (!carrier.stackTrace().isEmpty())
                return carrier.stackTrace().text();
        } catch (...) {
        }
    }
    return StackTrace::current(1).text();
}
