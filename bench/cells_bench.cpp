// One change delivered through the cell graph against a plain loop over the
// same callbacks: a chain of 10,000 derived cells, and a fan-out of 10,000
// watchers of one cell. "ratio_to_plain_loop" is a change through the cells
// over one pass of the plain loop, measured side by side. The same shapes in
// the minimal lazy graph of helpers/minimal_graph.h show what the duties
// alone cost: "ratio_to_minimal_graph" is the cells' time over the minimal
// graph's. Qt's own bindings build the same shapes out of QProperty values:
// "ratio_to_qproperty" is the cells' time over theirs.
#include "bench/helpers/minimal_graph.h"
#include "platform/cells/cells.h"

#include <QProperty>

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

// The chain and the fan-out in the minimal graph.
struct MinimalChain
{
    minimalgraph::Graph graph{cellCount + 2};
    minimalgraph::Node &source = graph.source();
    int last = 0;

    MinimalChain()
    {
        minimalgraph::Node *previous = &source;
        for (int i = 0; i < cellCount; ++i) {
            previous = &graph.derived(
                [previous](minimalgraph::Graph &g, minimalgraph::Node &self) { return step(g.watch(self, *previous)); },
                *previous);
        }
        graph.listen(*previous, [this](int v) { last = v; });
    }
    void change(int value) { graph.set(source, value); }
};

struct MinimalFanOut
{
    minimalgraph::Graph graph{2 * cellCount + 1};
    minimalgraph::Node &source = graph.source();
    long long sum = 0;

    MinimalFanOut()
    {
        for (int i = 0; i < cellCount; ++i) {
            auto &derived = graph.derived(
                [this](minimalgraph::Graph &g, minimalgraph::Node &self) { return step(g.watch(self, source)); },
                source);
            graph.listen(derived, [this](int v) { sum += v; });
        }
    }
    void change(int value) { graph.set(source, value); }
};

// The chain and the fan-out in QProperty bindings, a notifier in place of
// each listener.
struct QtPropertyChain
{
    QProperty<int> source;
    std::vector<std::unique_ptr<QProperty<int>>> chain;
    QPropertyNotifier notifier;
    int last = 0;

    QtPropertyChain()
    {
        chain.reserve(cellCount);
        const QProperty<int> *previous = &source;
        for (int i = 0; i < cellCount; ++i) {
            auto &next = chain.emplace_back(std::make_unique<QProperty<int>>());
            next->setBinding([previous] { return step(previous->value()); });
            previous = next.get();
        }
        notifier = chain.back()->addNotifier([this] { last = chain.back()->value(); });
    }
    void change(int value) { source.setValue(value); }
};

struct QtPropertyFanOut
{
    QProperty<int> source;
    std::vector<std::unique_ptr<QProperty<int>>> derived;
    std::vector<QPropertyNotifier> notifiers;
    long long sum = 0;

    QtPropertyFanOut()
    {
        derived.reserve(cellCount);
        notifiers.reserve(cellCount);
        for (int i = 0; i < cellCount; ++i) {
            auto &cell = derived.emplace_back(std::make_unique<QProperty<int>>());
            cell->setBinding([this] { return step(source.value()); });
            QProperty<int> *watched = cell.get();
            notifiers.push_back(cell->addNotifier([this, watched] { sum += watched->value(); }));
        }
    }
    void change(int value) { source.setValue(value); }
};

// Times changes through the cells, through the minimal graph, through
// QProperty bindings and passes of the plain loop in turns, each run many
// times in a row.
template <class Minimal, class Qt, class Plain>
void sideBySide(benchmark::State &state, cells::ProviderContainer &container, Minimal &minimal, Qt &qt, Plain &plain)
{
    using Clock = std::chrono::steady_clock;
    constexpr int rounds = 50;
    auto &source = container.notifier(sourceProvider);
    int value = 0;
    Clock::duration throughCells{};
    Clock::duration throughMinimal{};
    Clock::duration throughQt{};
    Clock::duration loop{};
    for (auto _ : state) {
        // All four see the same values.
        const int first = value + 1;
        value += rounds;
        const auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            source.setValue(first + i);
        const auto t1 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            minimal.change(first + i);
        const auto t2 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            qt.change(first + i);
        const auto t3 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            plain.run(first + i);
        const auto t4 = Clock::now();
        throughCells += t1 - t0;
        throughMinimal += t2 - t1;
        throughQt += t3 - t2;
        loop += t4 - t3;
    }
    state.counters["ratio_to_plain_loop"] = double(throughCells.count()) / double(loop.count());
    state.counters["minimal_graph_to_plain_loop"] = double(throughMinimal.count()) / double(loop.count());
    state.counters["ratio_to_minimal_graph"] = double(throughCells.count()) / double(throughMinimal.count());
    state.counters["qproperty_to_plain_loop"] = double(throughQt.count()) / double(loop.count());
    state.counters["ratio_to_qproperty"] = double(throughCells.count()) / double(throughQt.count());
}

void BM_ChainVsPlainLoop(benchmark::State &state)
{
    ChainOfCells cells;
    MinimalChain minimal;
    QtPropertyChain qt;
    PlainChain plain;
    sideBySide(state, cells.container, minimal, qt, plain);
    if (minimal.last != cells.last || qt.last != cells.last)
        state.SkipWithError("a baseline's chain disagrees with the cells'");
}
BENCHMARK(BM_ChainVsPlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FanOutDerivedVsPlainLoop(benchmark::State &state)
{
    FanOutOfCells cells;
    MinimalFanOut minimal;
    QtPropertyFanOut qt;
    PlainFanOut plain;
    sideBySide(state, cells.container, minimal, qt, plain);
    if (minimal.sum != cells.sum || qt.sum != cells.sum)
        state.SkipWithError("a baseline's fan-out disagrees with the cells'");
}
BENCHMARK(BM_FanOutDerivedVsPlainLoop)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
