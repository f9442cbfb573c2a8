// One frame of 100 running springs on the frame ticker, against a plain loop
// over the same spring formulas, measured side by side in the same
// iterations ("ratio_to_plain_loop"); and the frame timer's wake-ups while
// nothing moves, counted ("idle_wake_ups" must stay 0).
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/spring_motion.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int springCount = 100;

// Springs that keep moving: each settled one is sent back the other way.
struct RunningSprings
{
    RunningSprings()
    {
        for (int i = 0; i < springCount; ++i) {
            springs.push_back(std::make_unique<ui::Spring>(frames, 0));
            // What a widget's callback does: note that it must repaint.
            QObject::connect(springs.back().get(), &ui::Spring::changed, [this] { ++repaints; });
            springs.back()->springTo(ui::settleSpring(), 100 + i);
        }
    }

    void frame()
    {
        clock.advance(clock.interval());
        for (auto &spring : springs) {
            if (!spring->isMoving())
                spring->springTo(ui::settleSpring(), spring->value() > 50 ? 0 : 100);
        }
    }

    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    std::vector<std::unique_ptr<ui::Spring>> springs;
    std::int64_t repaints = 0;
};

// The same formulas, without the ticker: position and the done test of each
// simulation at the frame's time.
struct PlainSprings
{
    PlainSprings()
    {
        for (int i = 0; i < springCount; ++i)
            simulations.emplace_back(ui::settleSpring(), 0, 100 + i, 0);
        values.resize(springCount);
        starts.resize(springCount);
    }

    void frame()
    {
        t += 1.0 / 60;
        for (std::size_t i = 0; i < simulations.size(); ++i) {
            const double elapsed = t - starts[i];
            if (simulations[i].isDone(elapsed)) {
                values[i] = simulations[i].end();
                simulations[i] = ui::SpringSimulation(ui::settleSpring(), values[i], values[i] > 50 ? 0 : 100, 0);
                starts[i] = t;
            } else {
                values[i] = simulations[i].x(elapsed);
            }
        }
        benchmark::DoNotOptimize(values.data());
    }

    std::vector<ui::SpringSimulation> simulations;
    std::vector<double> values;
    std::vector<double> starts;
    double t = 0;
};

void BM_SpringsOnTheTicker(benchmark::State &state)
{
    RunningSprings springs;
    for (auto _ : state)
        springs.frame();
    state.counters["repaints_per_frame"] = double(springs.repaints) / double(state.iterations());
}
BENCHMARK(BM_SpringsOnTheTicker)->Unit(benchmark::kMicrosecond);

void BM_SpringsPlainLoop(benchmark::State &state)
{
    PlainSprings springs;
    for (auto _ : state)
        springs.frame();
}
BENCHMARK(BM_SpringsPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_SpringsOnTheTickerVsPlainLoop(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    RunningSprings ticked;
    PlainSprings plain;
    Clock::duration onTicker{};
    Clock::duration inLoop{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ticked.frame();
        const auto t1 = Clock::now();
        plain.frame();
        const auto t2 = Clock::now();
        onTicker += t1 - t0;
        inLoop += t2 - t1;
    }
    state.counters["ratio_to_plain_loop"] = double(onTicker.count()) / double(inLoop.count());
}
BENCHMARK(BM_SpringsOnTheTickerVsPlainLoop)->Unit(benchmark::kMicrosecond);

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "ui_motion_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs one motion to its end on the real frame timer, then turns the event
// loop while nothing moves: the timer must not fire.
void BM_IdleFrameTimerWakeUps(benchmark::State &state)
{
    application();
    ui::TimerFrameDriver driver;
    ui::FrameTicker frames(driver);
    ui::Spring spring(frames, 0);
    spring.springTo(ui::trackSpring(), 1);
    QElapsedTimer guard;
    guard.start();
    while (spring.isMoving() && guard.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const std::int64_t whileMoving = driver.wakeUps();
    for (auto _ : state)
        QCoreApplication::processEvents();
    const std::int64_t idle = driver.wakeUps() - whileMoving;
    state.counters["moving_wake_ups"] = double(whileMoving);
    state.counters["idle_wake_ups"] = double(idle);
    if (spring.isMoving() || whileMoving == 0)
        state.SkipWithError("the motion did not run on the frame timer");
    else if (idle != 0 || driver.isTimerActive())
        state.SkipWithError("the frame timer woke while nothing moved");
}
BENCHMARK(BM_IdleFrameTimerWakeUps)->Iterations(100'000);

} // namespace
