/*
 * Drives the loading flag on hand-moved clocks and checks how long it stays on. Lists of timed
 * steps call start and stop on the notifier and read the flag back through the container. Once
 * shown, the flag lasts at least 1000 ms from its latest start, and a stop that comes earlier
 * waits on a timer of the container's clock. The container is given a pointer to the clock, so
 * each clock here is declared first and outlives its container.
 */
#include "app/providers/app_state_cells.h"

#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using cells::ProviderContainer;
using std::chrono::milliseconds;

enum class LoadingStep { start, stop, expectOn, expectOff };

struct TimedStep
{
    int atMs;
    LoadingStep step;
};

// Runs the steps in order on a manual clock, moving it to each step's time.
void runLoadingSteps(ProviderContainer &container, cells::ManualClock &clock, const std::vector<TimedStep> &steps)
{
    auto &loading = container.notifier(loadingProvider(LoadingTag::proxies));
    for (const TimedStep &s : steps) {
        SCOPED_TRACE(s.atMs);
        // Step times are absolute, so the clock moves by the difference: from 300 to 999 that is
        // 699 ms, and two steps at the same time move it by zero. The times in a list must
        // therefore not decrease.
        clock.advance(milliseconds(s.atMs) - clock.now());
        switch (s.step) {
        case LoadingStep::start:
            loading.start();
            break;
        case LoadingStep::stop:
            loading.stop();
            break;
        case LoadingStep::expectOn:
            EXPECT_TRUE(container.read(loadingProvider(LoadingTag::proxies)));
            break;
        case LoadingStep::expectOff:
            EXPECT_FALSE(container.read(loadingProvider(LoadingTag::proxies)));
            break;
        }
    }
}

TEST(Loading, AFlagOnceShownStaysOnForASecondFromItsStart)
{
    using enum LoadingStep;
    struct Case
    {
        const char *name;
        std::vector<TimedStep> steps;
    };
    // With starts at 0 and 500 and a stop at 900, the flag goes off at 500 + 1000 = 1500. A stop
    // at 200 would take effect at 1000, but a start at 600 voids it; the stop at 5000 then works
    // at once, 4400 ms after that start.
    const Case cases[] = {
        {"stop at 300 ms", {{0, start}, {300, stop}, {300, expectOn}, {999, expectOn}, {1000, expectOff}}},
        {"stop at 1500 ms", {{0, start}, {1500, stop}, {1500, expectOff}}},
        {"stop without a start", {{0, stop}, {0, expectOff}}},
        {"a new start before the delayed stop",
         {{0, start}, {200, stop}, {600, start}, {1000, expectOn}, {5000, expectOn}, {5000, stop}, {5000, expectOff}}},
        {"a second start restarts the second",
         {{0, start}, {500, start}, {900, stop}, {1000, expectOn}, {1499, expectOn}, {1500, expectOff}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cells::ManualClock clock;
        ProviderContainer container({}, &clock);
        runLoadingSteps(container, clock, c.steps);
    }
}

// Monotonic time from a manual clock, wall time that can be stepped apart
// from it, as when the user or the network sets the system clock.
class SteppableWallClock final : public cells::Clock
{
public:
    [[nodiscard]] milliseconds now() const override { return _monotonic.now(); }
    // Only the wall time carries the step; now() and the timers keep to the monotonic clock.
    [[nodiscard]] QDateTime currentDateTime() const override { return _monotonic.currentDateTime().addMSecs(_step); }
    void singleShot(milliseconds delay, QObject *context, std::function<void()> fn) override
    {
        _monotonic.singleShot(delay, context, std::move(fn));
    }

    void advance(milliseconds by) { _monotonic.advance(by); }
    void stepWallClock(qint64 byMs) { _step += byMs; }

private:
    cells::ManualClock _monotonic;
    qint64 _step = 0;
};

TEST(Loading, AWallClockStepNeitherStretchesNorCutsTheMinimum)
{
    const qint64 steps[] = {-3'600'000, 3'600'000};
    for (const qint64 step : steps) {
        SCOPED_TRACE(step);
        SteppableWallClock clock;
        ProviderContainer container({}, &clock);
        auto &loading = container.notifier(loadingProvider(LoadingTag::profiles));
        loading.start();
        clock.advance(milliseconds(100));
        clock.stepWallClock(step);
        clock.advance(milliseconds(200));
        loading.stop();
        EXPECT_TRUE(container.read(loadingProvider(LoadingTag::profiles)));
        // The stop came 100 + 200 = 300 ms after the start, so 699 ms more reaches 999 and the
        // last millisecond completes the 1000, whichever way the hour was stepped.
        clock.advance(milliseconds(699));
        EXPECT_TRUE(container.read(loadingProvider(LoadingTag::profiles)));
        clock.advance(milliseconds(1));
        EXPECT_FALSE(container.read(loadingProvider(LoadingTag::profiles)));
    }
}

TEST(Loading, AContainerThatGoesCancelsThePendingStop)
{
    cells::ManualClock clock;
    {
        ProviderContainer container({}, &clock);
        auto &loading = container.notifier(loadingProvider(LoadingTag::backup_restore));
        loading.start();
        clock.advance(milliseconds(100));
        loading.stop();
        EXPECT_EQ(clock.pendingTimers(), 1);
    }
    // The stop had 900 ms left to wait, so this moves well past its time with the notifier already
    // destroyed.
    clock.advance(milliseconds(2000));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

} // namespace
