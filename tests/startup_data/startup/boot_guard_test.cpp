/*
 * Checks that the boot guard answers with a default decision, and how a decision is written as
 * text.
 */
#include "app/startup_data/startup/boot_guard.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace {

TEST(BootGuardTest, AlwaysDecidesThatNoRecoveryIsNeeded)
{
    // Neither argument may show in the result: the profile stays null despite the 42.
    const BootDecision decision = awaitTask(bootGuard().evaluate(true, 42));
    EXPECT_EQ(decision, BootDecision{});
    EXPECT_EQ(decision.toString(), QStringLiteral("BootDecision(none, failures: 0, profile: null, confirmed: false, exit: -)"));
    EXPECT_EQ(toString(decision.recovery), QStringLiteral("BootRecovery.none"));
}

TEST(BootGuardTest, TextFormShowsEveryField)
{
    // `recovery` is not set and keeps its default, so the text still begins with none.
    const BootDecision decision{.failures = 3, .profile = 7, .confirmed = true, .exit = QStringLiteral("crash")};
    EXPECT_EQ(decision.toString(), QStringLiteral("BootDecision(none, failures: 3, profile: 7, confirmed: true, exit: crash)"));
}

} // namespace
