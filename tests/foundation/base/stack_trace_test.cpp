#include "app/foundation/base/message_exception.h"
#include "app/foundation/base/stack_trace.h"

#include <gtest/gtest.h>

namespace {

// Kept out of line so that its frame is on the stack it raises with.
[[gnu::noinline]] void raiseFromDeepInside(int depth)
{
    if (depth > 0)
        raiseFromDeepInside(depth - 1);
    else
        throw MessageException(QStringLiteral("deep failure"));
}

std::exception_ptr caught(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(StackTrace, AProjectExceptionKeepsTheStackOfWhereItWasRaised)
{
    const QString shallow = stackTraceOf(caught([] { raiseFromDeepInside(0); }));
    const QString deep = stackTraceOf(caught([] { raiseFromDeepInside(3); }));
    // Frames of the raise, not of the catch: each level of the recursion is
    // one more line.
    EXPECT_TRUE(shallow.startsWith(QStringLiteral("#0 ")));
    EXPECT_EQ(deep.count(u'\n') - shallow.count(u'\n'), 3) << deep.toStdString();
}

TEST(StackTrace, AnyOtherFailureGetsTheStackOfTheCatchingPlace)
{
    const std::exception_ptr error = caught([] { throw std::runtime_error("plain"); });
    EXPECT_FALSE(stackTraceOf(error).isEmpty());
    EXPECT_FALSE(stackTraceOf(nullptr).isEmpty());
}

} // namespace
