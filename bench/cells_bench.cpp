// One change delivered through the cell graph against a plain loop over the
// same callbacks: a chain of 10,000 derived cells, and a fan-out of 10,000
// watchers of one cell.
#include "platform/cells/cells.h"

#include <benchmark/benchmark.h>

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

// Each iteration changes the source once; the change runs to every listener.
int changeSourceEachIteration(benchmark::State &state, cells::ProviderContainer &container)
{
    auto &source = container.notifier(sourceProvider);
    int value = 0;
    for (auto _ : state)
        source.setValue(++value);
    return value;
}

// Every cell adds one to the one before; a listener at the end sees the change.
void BM_ChainPropagation(benchmark::State &state)
{
    std::vector<cells::Provider<int>> chain;
    chain.reserve(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        chain.emplace_back(QStringLiteral("chain%1").arg(i),
                           [&chain, i](cells::Ref &ref) { return step(i == 0 ? ref.watch(sourceProvider) : ref.watch(chain[size_t(i - 1)])); },
                           cells::Lifetime::keepAlive);
    }
    cells::ProviderContainer container;
    for (const auto &cell : chain)
        benchmark::DoNotOptimize(container.read(cell));
    int last = 0;
    auto listening = container.listen(chain.back(), [&last](int v) { last = v; });
    const int value = changeSourceEachIteration(state, container);
    if (last != value + cellCount)
        state.SkipWithError("the change did not reach the end of the chain");
}
BENCHMARK(BM_ChainPropagation)->Unit(benchmark::kMicrosecond);

void BM_ChainPlainLoop(benchmark::State &state)
{
    std::vector<std::function<int(int)>> chain(cellCount, [](int v) { return step(v); });
    int last = 0;
    const std::function<void(int)> listener = [&last](int v) { last = v; };
    int value = 0;
    for (auto _ : state) {
        int v = ++value;
        for (const auto &fn : chain)
            v = fn(v);
        listener(v);
        benchmark::DoNotOptimize(last);
    }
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

// 10,000 derived cells watching one cell, each with a listener.
void BM_FanOutDerivedPropagation(benchmark::State &state)
{
    std::vector<cells::Provider<int>> derived;
    derived.reserve(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        derived.emplace_back(QStringLiteral("derived%1").arg(i),
                             [](cells::Ref &ref) { return step(ref.watch(sourceProvider)); }, cells::Lifetime::keepAlive);
    }
    cells::ProviderContainer container;
    long long sum = 0;
    std::vector<cells::Subscription> listeners;
    listeners.reserve(cellCount);
    for (const auto &cell : derived)
        listeners.push_back(container.listen(cell, [&sum](int v) { sum += v; }));
    changeSourceEachIteration(state, container);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FanOutDerivedPropagation)->Unit(benchmark::kMicrosecond);

void BM_FanOutPlainLoop(benchmark::State &state)
{
    long long sum = 0;
    std::vector<std::function<void(int)>> listeners(cellCount, [&sum](int v) { sum += v; });
    int value = 0;
    for (auto _ : state) {
        const int v = ++value;
        for (const auto &fn : listeners)
            fn(step(v));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FanOutPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
