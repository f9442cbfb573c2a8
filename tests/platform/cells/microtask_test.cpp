/*
 * Checks the queue of small tasks that run on the next turn of the event loop, or earlier when
 * drained by hand: their order, their tie to a context object, and what happens when one throws.
 */
#include "platform/cells/microtask.h"
#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using cells::queueMicrotask;

TEST(MicrotaskTest, RunsOnTheNextTurnInQueueOrderWithWhatItQueues)
{
    QStringList ran;
    queueMicrotask(nullptr, [&] {
        ran.append("first");
        // Goes to the end of the same queue, so it runs after second but still within the same
        // turn.
        queueMicrotask(nullptr, [&] { ran.append("queued by first"); });
    });
    queueMicrotask(nullptr, [&] { ran.append("second"); });
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs before the code that queued returns";
    EXPECT_EQ(cells::pendingMicrotasks(), 2);

    turnEventLoop();
    EXPECT_EQ(ran, (QStringList{"first", "second", "queued by first"}));
    EXPECT_EQ(cells::pendingMicrotasks(), 0);
}

TEST(MicrotaskTest, AGoneContextSkipsItsTaskAndAFailureIsReportedNotThrown)
{
    ReportCapture reports;
    QStringList ran;
    auto context = std::make_unique<QObject>();
    queueMicrotask(context.get(), [&] { ran.append("of the gone context"); });
    queueMicrotask(nullptr, [] { throw std::runtime_error("boom"); });
    queueMicrotask(nullptr, [&] { ran.append("after the failure"); });
    // Destroyed after queueing but before the drain, so its task is dropped when its turn comes,
    // without a report.
    context.reset();

    cells::drainMicrotasks();
    EXPECT_EQ(ran, (QStringList{"after the failure"}));
    EXPECT_EQ(reports.reports(), (QStringList{"microtask: boom"}));

    turnEventLoop();
    EXPECT_EQ(ran.size(), 1) << "the posted turn found the queue drained";
}
