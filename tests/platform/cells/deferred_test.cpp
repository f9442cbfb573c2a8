/*
 * Checks parts that run once when the container makes them and afterwards when their owner calls
 * runNow. A write through the container's notifier marks what the part watches as changed and
 * calls the schedule callback once; runNow clears that request and brings the part up to date. The
 * callbacks count into a Watching they capture by reference, so a test can compare runs, requests
 * and the last value seen. Cells without watchers go at a turn of the event loop, so a test of
 * disposal has to take that turn itself.
 */
#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using cells::DeferredEffect;
using cells::ProviderContainer;
using cells::Ref;

// A deferred part over `source`, counting its runs and the runs it asked for.
struct Watching
{
    int runs = 0;
    int schedules = 0;
    // No cell here holds -1, so a part that never ran cannot pass for one that saw the starting 0.
    int seen = -1;
    // Declared last and so destroyed first, while the counters its callbacks refer to are still
    // there.
    DeferredEffect handle;
};

TEST(DeferredEffect, RunsAtOnceThenOncePerBurstWhenItsOwnerSays)
{
    const SettableProvider<int> source{"source"};
    int parityBuilds = 0;
    // Its build count shows whether a derived cell also waits for the run, or is recomputed at the
    // writes.
    const cells::Provider<int> parity{"parity", [&](Ref &ref) {
                                          ++parityBuilds;
                                          return ref.watch(source) % 2;
                                      }};
    ProviderContainer container;
    Watching w;
    int parities = 0;
    w.handle = container.deferredEffect(
        [&](Ref &ref) {
            ++w.runs;
            w.seen = ref.watch(source);
            parities += ref.watch(parity);
        },
        [&] { ++w.schedules; }, QStringLiteral("counting part"));
    EXPECT_EQ(w.runs, 1) << "the first run is at once";
    EXPECT_EQ(w.schedules, 0);

    // The write of 1 makes the request; 2 and 3 find it pending and add none.
    for (int value : {1, 2, 3})
        container.notifier(source).setValue(value);
    EXPECT_EQ(w.runs, 1) << "no run before the owner asks";
    EXPECT_EQ(w.schedules, 1) << "one request for the whole burst";
    EXPECT_TRUE(w.handle.isScheduled());
    EXPECT_EQ(parityBuilds, 1) << "what it watches waits for the run too";

    w.handle.runNow();
    EXPECT_EQ(w.runs, 2);
    EXPECT_EQ(w.seen, 3);
    EXPECT_EQ(parityBuilds, 2) << "one recompute for three changes";
    EXPECT_FALSE(w.handle.isScheduled());

    w.handle.runNow();
    // The source already holds 3, so no request follows.
    container.notifier(source).setValue(3);
    EXPECT_EQ(w.runs, 2) << "a run without a change, or an equal value, does nothing";
    EXPECT_EQ(w.schedules, 1);

    container.batch([&] {
        container.notifier(source).setValue(4);
        container.notifier(source).setValue(5);
    });
    EXPECT_EQ(w.schedules, 2) << "a batch is one burst";
    w.handle.runNow();
    EXPECT_EQ(w.runs, 3);
    EXPECT_EQ(w.seen, 5);

    // Run inside the batch that changed it: the delivery at its end finds
    // it up to date and asks for nothing.
    container.batch([&] {
        container.notifier(source).setValue(6);
        // No request has gone out for 6 yet, but the run goes ahead because the source has
        // changed.
        w.handle.runNow();
    });
    EXPECT_EQ(w.runs, 4);
    EXPECT_EQ(w.seen, 6);
    EXPECT_EQ(w.schedules, 2);
    EXPECT_FALSE(w.handle.isScheduled());
}

// While it waits, the part still watches: an auto-dispose cell that only it
// watches is neither disposed nor rebuilt from its start, and the run sees
// its latest value.
TEST(DeferredEffect, KeepsWhatItWatchesWhileItWaits)
{
    const SettableProvider<int> counter{"counter"};
    int disposals = 0;
    const cells::Provider<int> doubled{"doubled", [&](Ref &ref) {
                                           // Called before a rebuild as well as at the disposal,
                                           // which is why the count ends at 2.
                                           ref.onDispose([&] { ++disposals; });
                                           return ref.watch(counter) * 2;
                                       }};
    ProviderContainer container;
    Watching w;
    w.handle = container.deferredEffect(
        [&](Ref &ref) {
            ++w.runs;
            w.seen = ref.watch(doubled);
        },
        [&] { ++w.schedules; });
    container.notifier(counter).setValue(5);
    for (int turn = 0; turn < 3; ++turn)
        turnEventLoop();
    ASSERT_TRUE(container.exists(counter));
    ASSERT_TRUE(container.exists(doubled));
    EXPECT_EQ(disposals, 0);
    // A cell built again would read 0, the start value of Settable<int>.
    EXPECT_EQ(container.read(counter), 5) << "the state is kept, not built again";

    container.notifier(counter).setValue(6);
    EXPECT_EQ(w.schedules, 1);
    w.handle.runNow();
    EXPECT_EQ(w.seen, 12);
    EXPECT_EQ(w.runs, 2);

    w.handle.close();
    // Closing takes the last watcher away; the cells themselves go in this turn, so the checks
    // must come after it.
    turnEventLoop();
    EXPECT_FALSE(container.exists(counter)) << "closed, it lets go of what it watched";
    EXPECT_FALSE(container.exists(doubled));
    EXPECT_EQ(disposals, 2) << "the rebuild at the run, then the disposal";
}

TEST(DeferredEffect, AnEndedPartRunsNothing)
{
    // Kept alive, so the source does not depend on the part watching it.
    const SettableProvider<int> source{"source", cells::Lifetime::keepAlive};
    struct Case
    {
        const char *name;
        bool destroyContainer;
    };
    for (const Case c : {Case{"handle closed", false}, Case{"container destroyed", true}}) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that one case can destroy the container while the handle lives on.
        auto container = std::make_unique<ProviderContainer>();
        Watching w;
        w.handle = container->deferredEffect(
            [&](Ref &ref) {
                ++w.runs;
                w.seen = ref.watch(source);
            },
            [&] { ++w.schedules; });
        container->notifier(source).setValue(1);
        // Both cases end the part with a request still pending, so runNow below would have work to
        // do if the ending did not cancel it.
        ASSERT_TRUE(w.handle.isScheduled());
        if (c.destroyContainer) {
            container.reset();
        } else {
            w.handle.close();
            container->notifier(source).setValue(2);
        }
        w.handle.runNow();
        EXPECT_EQ(w.runs, 1);
        EXPECT_EQ(w.schedules, 1);
        EXPECT_FALSE(w.handle.isActive());
        EXPECT_FALSE(w.handle.isScheduled());
    }
}

// Each run clears the request first, so a change that its own run sets off
// asks for the next run instead of being lost.
TEST(DeferredEffect, AChangeDuringTheRunAsksForTheNextRun)
{
    int ticks = 0;
    // It watches nothing; an invalidation makes it build again, and the growing number makes each
    // result differ from the last.
    const cells::Provider<int> tick{"tick", [&](Ref &) { return ++ticks; }};
    ProviderContainer container;
    Watching w;
    w.handle = container.deferredEffect(
        [&](Ref &ref) {
            ++w.runs;
            w.seen = ref.watch(tick);
            // Runs 1 and 2 set off a change and run 3 does not, so the chain ends with nothing
            // scheduled.
            if (w.runs < 3)
                ref.invalidate(tick);
        },
        [&] { ++w.schedules; });
    EXPECT_EQ(w.seen, 1);
    EXPECT_EQ(w.schedules, 1) << "the first run's change asked for a second";
    w.handle.runNow();
    EXPECT_EQ(w.runs, 2);
    EXPECT_EQ(w.seen, 2);
    EXPECT_EQ(w.schedules, 2) << "the second run's change asked for a third";
    EXPECT_TRUE(w.handle.isScheduled());
    w.handle.runNow();
    EXPECT_EQ(w.runs, 3);
    EXPECT_EQ(w.seen, 3);
    EXPECT_FALSE(w.handle.isScheduled());

    // The owner may run it from the request itself: then it behaves as a
    // plain part.
    const SettableProvider<int> source{"source"};
    Watching direct;
    direct.handle = container.deferredEffect(
        [&](Ref &ref) {
            ++direct.runs;
            direct.seen = ref.watch(source);
        },
        [&] {
            ++direct.schedules;
            // The run finishes inside setValue, so 7 and 8 are not merged: one run at creation and
            // one per write make 3. The handle is already assigned here, since the first run
            // changes nothing and makes no request.
            direct.handle.runNow();
        });
    container.notifier(source).setValue(7);
    container.notifier(source).setValue(8);
    EXPECT_EQ(direct.runs, 3);
    EXPECT_EQ(direct.seen, 8);
    EXPECT_EQ(direct.schedules, 2);
}

TEST(DeferredEffect, AFailingRunIsReportedAndTheNextChangeAsksAgain)
{
    // Declared before the container and so destroyed after it: the reporter stays in place for the
    // container's whole life.
    ReportCapture reports;
    const SettableProvider<int> source{"source"};
    ProviderContainer container;
    Watching w;
    w.handle = container.deferredEffect(
        [&](Ref &ref) {
            ++w.runs;
            w.seen = ref.watch(source);
            // Thrown after the watch, so the failed run still watches the source and the write of
            // 2 can ask again.
            if (w.seen == 1)
                throw std::runtime_error("bad value");
        },
        [&] { ++w.schedules; }, QStringLiteral("list part"));
    container.notifier(source).setValue(1);
    w.handle.runNow();
    EXPECT_EQ(reports.reports(), (QStringList{"list part: bad value"}));
    container.notifier(source).setValue(2);
    EXPECT_EQ(w.schedules, 2);
    w.handle.runNow();
    EXPECT_EQ(w.seen, 2);
    // The values 0, 1 and 2 took one run each; the failing one counts because the counter goes up
    // before the throw.
    EXPECT_EQ(w.runs, 3);
}

} // namespace
