/*
 * Runs real system tools and checks the exit code, output and error output they give back, that
 * arguments arrive unchanged, and which error a failed run throws.
 */
#include "platform/process/process_runner.h"

#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace {

using process::ProcessError;
using process::ProcessOutcome;
using process::ProcessRunner;
using process::ProcessStartError;

TEST(ProcessRunnerTest, GivesTheExitCodeAndBothOutputs)
{
    ProcessRunner runner;
    EXPECT_EQ(awaitTask(runner.run("/bin/sh", {"-c", "printf out; printf err >&2; exit 3"})),
              (ProcessOutcome{3, "out", "err"}));
    // Standard input is closed: a tool that reads it ends at once.
    EXPECT_EQ(awaitTask(runner.run("/bin/cat", {})), (ProcessOutcome{0, "", ""}));
}

TEST(ProcessRunnerTest, HandsEachArgumentOverAsItIs)
{
    ProcessRunner runner;
    const ProcessOutcome outcome =
        awaitTask(runner.run("/usr/bin/printf", {"%s|", "two words", "it's", "$HOME", "; true", ""}));
    // printf repeats its format for each argument, so the last "|" stands for the empty one.
    // "$HOME" unexpanded shows that no shell is in between.
    EXPECT_EQ(outcome.output, "two words|it's|$HOME|; true||");
}

TEST(ProcessRunnerTest, ToolsThatCannotStartOrDoNotExitOnTheirOwnFail)
{
    ProcessRunner runner;
    // Relative paths are refused, and /etc/hostname exists but is not a program.
    for (const QString path : {"sh", "bin/sh", "/nonexistent/tool", "/etc/hostname"})
        EXPECT_THROW(awaitTask(runner.run(path, {"-c", "true"})), ProcessStartError) << path.toStdString();
    try {
        // $$ is the shell's own process id, so it starts and then dies by a signal.
        awaitTask(runner.run("/bin/sh", {"-c", "kill -9 $$"}));
        ADD_FAILURE() << "a killed tool passed";
    } catch (const ProcessStartError &) {
        ADD_FAILURE() << "a killed tool did start";
    } catch (const ProcessError &) {
    }
}

} // namespace
