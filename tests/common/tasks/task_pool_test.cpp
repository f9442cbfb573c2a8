/*
 * Checks how a task pool hands out its slots, by running operations that stay open until the test
 * lets them end. A caller coroutine asks the pool to run a gated operation, which notes its start
 * and then waits for its gate. Opening or failing a gate ends that operation, frees its slot and
 * lets the next one in line start. The shared Gates record keeps starts, results and failures for
 * the test to compare.
 */
#include "app/common/tasks/task_pool.h"
#include "tests/support/await_task.h"

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Five operations that each wait for their own gate; the test opens them.
struct Gates
{
    std::array<QPromise<int>, 5> gates;
    std::vector<int> started;
    std::array<std::optional<int>, 5> results;
    std::array<bool, 5> failed{};
    std::array<bool, 5> ended{};

    Gates()
    {
        for (auto &gate : gates)
            gate.start();
    }
    void open(int i, int value)
    {
        gates[i].addResult(value);
        gates[i].finish();
    }
    void fail(int i)
    {
        gates[i].setException(std::make_exception_ptr(std::runtime_error("gate failed")));
        gates[i].finish();
    }
};

QCoro::Task<int> gated(Gates *g, int i)
{
    // Noted before the first suspension, so the list shows the order in which the pool called the
    // operations.
    g->started.push_back(i);
    co_return co_await g->gates[i].future();
}

QCoro::Task<> caller(TaskPool *pool, Gates *g, int i)
{
    try {
        g->results[i] = co_await pool->run([g, i] { return gated(g, i); });
    } catch (const std::runtime_error &) {
        g->failed[i] = true;
    }
    // Reached after a result and after a failure alike, so a test can wait for it without knowing
    // the outcome.
    g->ended[i] = true;
}

TEST(TaskPool, RunsAtMostItsCapacityInCallOrder)
{
    TaskPool pool(2);
    EXPECT_EQ(pool.idleSlots(), 2);
    Gates g;
    // The returned tasks are dropped: a QCoro task starts at once and runs on without its handle.
    for (int i = 0; i < 5; ++i)
        caller(&pool, &g, i);

    EXPECT_EQ(g.started, (std::vector<int>{0, 1}));
    EXPECT_EQ(pool.idleSlots(), 0);

    // Gate 1 opens before gate 0 to show that a slot is freed by whichever operation ends first.
    g.open(1, 10);
    ASSERT_TRUE(spinUntil([&] { return g.started.size() == 3; }));
    EXPECT_EQ(g.started, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g.results[1], 10);

    // A failing operation gives its slot on and its failure to its caller.
    g.fail(0);
    ASSERT_TRUE(spinUntil([&] { return g.started.size() == 4; }));
    EXPECT_TRUE(g.failed[0]);
    EXPECT_EQ(g.started, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(pool.idleSlots(), 0);

    g.open(3, 30);
    ASSERT_TRUE(spinUntil([&] { return g.started.size() == 5; }));
    EXPECT_EQ(pool.idleSlots(), 0) << "both slots are taken, by 2 and 4";

    g.open(2, 20);
    g.open(4, 40);
    ASSERT_TRUE(spinUntil([&] { return g.ended[2] && g.ended[4]; }));
    EXPECT_EQ(g.results[2], 20);
    EXPECT_EQ(g.results[4], 40);
    EXPECT_EQ(pool.idleSlots(), 2);
}

TEST(TaskPool, OperationsThatFinishAtOnceFreeTheirSlotAtOnce)
{
    TaskPool pool(1);
    int runs = 0;
    const auto quick = [&]() -> QCoro::Task<> {
        // The counter goes in as a parameter because parameters are copied into the coroutine's
        // frame, while captures stay in the lambda object.
        return [](int *count) -> QCoro::Task<> {
            ++*count;
            co_return;
        }(&runs);
    };
    // With one slot, a run that kept it would leave the second and third waiting, and the count
    // would stay at 1.
    for (int i = 0; i < 3; ++i)
        pool.run(quick);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(pool.idleSlots(), 1);
}

} // namespace
