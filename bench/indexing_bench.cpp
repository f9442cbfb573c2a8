// Order keys made by repeated insertion, at the end of a list and in its
// middle, against a plain comparison of the same keys.
#include "app/foundation/base/indexing.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int keyCount = 100000;

// Each new key goes after the last one.
template <class Sink>
void makeKeysAtEnd(Sink &&sink)
{
    Indexing::Key previous;
    for (int i = 0; i < keyCount; ++i) {
        previous = Indexing::generateKeyBetween(previous, std::nullopt);
        sink(*previous);
    }
}

// Each new key goes between the two middle rows; the one made last is always
// one of them, so the keys close in on one point and grow longest (about one
// character per six keys).
template <class Sink>
void makeKeysInMiddle(Sink &&sink)
{
    QString lower = QStringLiteral("a0");
    QString upper = QStringLiteral("a1");
    for (int i = 0; i < keyCount; ++i) {
        QString key = Indexing::generateKeyBetween(lower, upper);
        sink(key);
        (i % 2 == 0 ? upper : lower) = std::move(key);
    }
}

template <class Make>
QList<QString> collect(Make make)
{
    QList<QString> keys;
    keys.reserve(keyCount);
    make([&](const QString &key) { keys.append(key); });
    return keys;
}

void perKey(benchmark::State &state)
{
    state.counters["per_key"] =
        benchmark::Counter(keyCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KeysAtEnd(benchmark::State &state)
{
    for (auto _ : state)
        makeKeysAtEnd([](const QString &key) { benchmark::DoNotOptimize(key.size()); });
    perKey(state);
}
BENCHMARK(BM_KeysAtEnd)->Unit(benchmark::kMillisecond);

void BM_KeysInMiddle(benchmark::State &state)
{
    for (auto _ : state)
        makeKeysInMiddle([](const QString &key) { benchmark::DoNotOptimize(key.size()); });
    perKey(state);
}
BENCHMARK(BM_KeysInMiddle)->Unit(benchmark::kMillisecond);

// Baseline: one plain comparison per key of the same keys.
void compareNeighbours(benchmark::State &state, const QList<QString> &keys)
{
    for (auto _ : state) {
        int ordered = 0;
        for (qsizetype i = 1; i < keys.size(); ++i)
            ordered += keys.at(i - 1) < keys.at(i) ? 1 : 0;
        benchmark::DoNotOptimize(ordered);
    }
    perKey(state);
}

void BM_CompareKeysAtEnd(benchmark::State &state)
{
    compareNeighbours(state, collect([](auto &&sink) { makeKeysAtEnd(sink); }));
}
BENCHMARK(BM_CompareKeysAtEnd)->Unit(benchmark::kMillisecond);

void BM_CompareKeysInMiddle(benchmark::State &state)
{
    compareNeighbours(state, collect([](auto &&sink) { makeKeysInMiddle(sink); }));
}
BENCHMARK(BM_CompareKeysInMiddle)->Unit(benchmark::kMillisecond);

} // namespace
