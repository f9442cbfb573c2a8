/*
 * Checks that one scheduler runs the tasks handed to it one at a time, in the order run() was
 * called. The tests queue coroutines that wait on completions, so a test decides when a turn may
 * end, and then await the returned tasks for the results. Besides the order they check that an
 * exception goes to the caller of the task that threw it, and that queued work outlives the
 * scheduler object.
 */
#include "app/actions/serial_task_scheduler.h"

#include "app/core/completion.h"
#include "tests/support/await_task.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

TEST(SerialTaskScheduler, startsEachTaskAfterThePreviousOneEndedInCallOrder)
{
    SerialTaskScheduler scheduler;
    QStringList events;
    const Completion<int> firstGate;
    const Completion<QString> secondGate;

    auto first = [&]() -> QCoro::Task<int> {
        events << QStringLiteral("first started");
        const int value = co_await firstGate.wait();
        events << QStringLiteral("first ended");
        co_return value;
    };
    auto second = [&]() -> QCoro::Task<QString> {
        events << QStringLiteral("second started");
        const QString value = co_await secondGate.wait();
        events << QStringLiteral("second ended");
        co_return value;
    };
    auto third = [&]() -> QCoro::Task<> {
        events << QStringLiteral("third ran");
        co_return;
    };
    QCoro::Task<int> firstRun = scheduler.run(std::move(first));
    QCoro::Task<QString> secondRun = scheduler.run(std::move(second));
    QCoro::Task<> thirdRun = scheduler.run(std::move(third));

    // A later task whose own wait is over still waits for its turn.
    secondGate.complete(QStringLiteral("two"));
    // Draining the posted work gives the second task its chance to start too early; the single
    // event below shows that it did not.
    ASSERT_TRUE(settlePosted());
    EXPECT_EQ(events, QStringList{QStringLiteral("first started")});

    // This one completion frees the whole chain: the second task finds its gate already completed,
    // so it ends without another push and the third follows.
    firstGate.complete(1);
    EXPECT_EQ(awaitTask(std::move(firstRun)), 1);
    EXPECT_EQ(awaitTask(std::move(secondRun)), QStringLiteral("two"));
    awaitTask(std::move(thirdRun));
    EXPECT_EQ(events, (QStringList{QStringLiteral("first started"), QStringLiteral("first ended"),
                                   QStringLiteral("second started"), QStringLiteral("second ended"),
                                   QStringLiteral("third ran")}));
}

TEST(SerialTaskScheduler, aFailingTaskFailsOnlyItsCallerAndTheNextOneStillRuns)
{
    SerialTaskScheduler scheduler;
    const Completion<int> gate;
    auto failing = [&]() -> QCoro::Task<int> { co_return co_await gate.wait(); };
    auto next = []() -> QCoro::Task<int> { co_return 7; };
    QCoro::Task<int> failingRun = scheduler.run(std::move(failing));
    QCoro::Task<int> nextRun = scheduler.run(std::move(next));

    // It fails while holding its turn, after it was suspended.
    gate.fail(std::make_exception_ptr(std::runtime_error("broken")));
    EXPECT_THROW(awaitTask(std::move(failingRun)), std::runtime_error);
    // The failed task must give its turn back as well, or this await would not end.
    EXPECT_EQ(awaitTask(std::move(nextRun)), 7);
}

TEST(SerialTaskScheduler, queuedTasksStillRunAfterTheSchedulerIsGone)
{
    auto scheduler = std::make_unique<SerialTaskScheduler>();
    const Completion<> gate;
    auto first = [&]() -> QCoro::Task<int> {
        co_await gate.wait();
        co_return 1;
    };
    auto second = []() -> QCoro::Task<int> { co_return 2; };
    QCoro::Task<int> firstRun = scheduler->run(std::move(first));
    QCoro::Task<int> secondRun = scheduler->run(std::move(second));
    // The gate is still closed, so neither task has ended and the second has not had its turn.
    scheduler.reset();

    gate.complete();
    EXPECT_EQ(awaitTask(std::move(firstRun)), 1);
    EXPECT_EQ(awaitTask(std::move(secondRun)), 2);
}

} // namespace
