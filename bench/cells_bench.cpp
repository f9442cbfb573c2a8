// One change delivered through the cell graph against a plain loop over the
// same callbacks: a chain of 10,000 derived cells, and a fan-out of 10,000
// watchers of one cell. "ratio_to_plain_loop" is a change through the cells
// over one pass of the plain loop, measured side by side.
#include "platform/cells/cells.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int cellCount = 10'000;

class Source : public cells::Notifier<int>
{
public:
    int build(cells::Ref &) override { return 0; }
};

const cells::NotifierProvider<Source> sourceProvider{"source", cells::Lifetime::keepAlive};

int step(int value)
{
    return value + 1;
}

// Every cell adds one to the one before; a listener at the end sees the change.
struct ChainOfCells
{
    std::vector<cells::Provider<int>> chain;
    cells::ProviderContainer container;
    int last = 0;
    cells::Subscription listening;

    ChainOfCells()
    {
        chain.reserve(cellCount);
        for (int i = 0; i < cellCount; ++i) {
            chain.emplace_back(QStringLiteral("chain%1").arg(i),
                               [this, i](cells::Ref &ref) {
                                   return step(i == 0 ? ref.watch(sourceProvider) : ref.watch(chain[size_t(i - 1)]));
                               },
                               cells::Lifetime::keepAlive);
        }
        // Built from the start, so that no first build recurses down the chain.
        for (const auto &cell : chain)
            benchmark::DoNotOptimize(container.read(cell));
        listening = container.listen(chain.back(), [this](int v) { last = v; });
    }
};

// 10,000 derived cells watching one cell, each with a listener.
struct FanOutOfCells
{
    std::vector<cells::Provider<int>> derived;
    cells::ProviderContainer container;
    long long sum = 0;
    std::vector<cells::Subscription> listeners;

    FanOutOfCells()
    {
        derived.reserve(cellCount);
        for (int i = 0; i < cellCount; ++i) {
            derived.emplace_back(QStringLiteral("derived%1").arg(i),
                                 [](cells::Ref &ref) { return step(ref.watch(sourceProvider)); },
                                 cells::Lifetime::keepAlive);
        }
        listeners.reserve(cellCount);
        for (const auto &cell : derived)
            listeners.push_back(container.listen(cell, [this](int v) { sum += v; }));
    }
};

struct PlainChain
{
    std::vector<std::function<int(int)>> chain =
        std::vector<std::function<int(int)>>(cellCount, [](int v) { return step(v); });
    int last = 0;
    std::function<void(int)> listener = [this](int v) { last = v; };

    void run(int value)
    {
        int v = value;
        for (const auto &fn : chain)
            v = fn(v);
        listener(v);
        benchmark::DoNotOptimize(last);
    }
};

struct PlainFanOut
{
    long long sum = 0;
    std::vector<std::function<void(int)>> listeners =
        std::vector<std::function<void(int)>>(cellCount, [this](int v) { sum += v; });

    void run(int value)
    {
        for (const auto &fn : listeners)
            fn(step(value));
        benchmark::DoNotOptimize(sum);
    }
};

// Each iteration changes the source once; the change runs to every listener.
int changeSourceEachIteration(benchmark::State &state, cells::ProviderContainer &container)
{
    auto &source = container.notifier(sourceProvider);
    int value = 0;
    for (auto _ : state)
        source.setValue(++value);
    return value;
}

void BM_ChainPropagation(benchmark::State &state)
{
    ChainOfCells cells;
    const int value = changeSourceEachIteration(state, cells.container);
    if (cells.last != value + cellCount)
        state.SkipWithError("the change did not reach the end of the chain");
}
BENCHMARK(BM_ChainPropagation)->Unit(benchmark::kMicrosecond);

void BM_ChainPlainLoop(benchmark::State &state)
{
    PlainChain plain;
    int value = 0;
    for (auto _ : state)
        plain.run(++value);
}
BENCHMARK(BM_ChainPlainLoop)->Unit(benchmark::kMicrosecond);

// 10,000 listeners of one cell.
void BM_FanOutPropagation(benchmark::State &state)
{
    cells::ProviderContainer container;
    long long sum = 0;
    std::vector<cells::Subscription> listeners;
    listeners.reserve(cellCount);
    for (int i = 0; i < cellCount; ++i)
        listeners.push_back(container.listen(sourceProvider, [&sum](int v) { sum += v; }));
    changeSourceEachIteration(state, container);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FanOutPropagation)->Unit(benchmark::kMicrosecond);

void BM_FanOutDerivedPropagation(benchmark::State &state)
{
    FanOutOfCells cells;
    changeSourceEachIteration(state, cells.container);
    benchmark::DoNotOptimize(cells.sum);
}
BENCHMARK(BM_FanOutDerivedPropagation)->Unit(benchmark::kMicrosecond);

void BM_FanOutPlainLoop(benchmark::State &state)
{
    PlainFanOut plain;
    int value = 0;
    for (auto _ : state)
        plain.run(++value);
}
BENCHMARK(BM_FanOutPlainLoop)->Unit(benchmark::kMicrosecond);

// Times changes through the cells and passes of the plain loop in turns,
// each run many times in a row.
template <class Plain>
void sideBySide(benchmark::State &state, cells::ProviderContainer &container, Plain &plain)
{
    using Clock = std::chrono::steady_clock;
    constexpr int rounds = 50;
    auto &source = container.notifier(sourceProvider);
    int value = 0;
    Clock::duration throughCells{};
    Clock::duration loop{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            source.setValue(++value);
        const auto t1 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            plain.run(value + i);
        const auto t2 = Clock::now();
        throughCells += t1 - t0;
        loop += t2 - t1;
    }
    state.counters["ratio_to_plain_loop"] = double(throughCells.count()) / double(loop.count());
}

void BM_ChainVsPlainLoop(benchmark::State &state)
{
    ChainOfCells cells;
    PlainChain plain;
    sideBySide(state, cells.container, plain);
}
BENCHMARK(BM_ChainVsPlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FanOutDerivedVsPlainLoop(benchmark::State &state)
{
    FanOutOfCells cells;
    PlainFanOut plain;
    sideBySide(state, cells.container, plain);
}
BENCHMARK(BM_FanOutDerivedVsPlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
