// Filtering 10,000 connections by a two-word search: the live list (search
// texts cached per connection, and the first filter that fills the cache)
// against a plain case-insensitive substring scan of the same fields.
// "ratio_to_plain_scan" is the first search's time over the plain scan's,
// measured side by side on the same fresh connections, in turns first.
#include "app/models/live_lists.h"
#include "bench/generated_connections.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr int connectionCount = 10000;
const QString searchText = QStringLiteral("TCP example-7");

QList<TrackerInfoPtr> makeConnections()
{
    QList<TrackerInfoPtr> out;
    out.reserve(connectionCount);
    for (int i = 0; i < connectionCount; ++i)
        out.append(std::make_shared<const TrackerInfo>(benchconnections::connection(i)));
    return out;
}

void perFilter(benchmark::State &state)
{
    state.counters["per_connection"] = benchmark::Counter(connectionCount, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

void BM_LiveListCachedSearch(benchmark::State &state)
{
    const TrackerInfosState list{.trackerInfos = makeConnections(), .query = searchText};
    benchmark::DoNotOptimize(list.list().size()); // fills the search texts
    for (auto _ : state)
        benchmark::DoNotOptimize(list.list().size());
    perFilter(state);
}
BENCHMARK(BM_LiveListCachedSearch)->Unit(benchmark::kMillisecond);

// Fresh connections each time: every search text is built and stored.
void BM_LiveListFirstSearch(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TrackerInfosState>(
            TrackerInfosState{.trackerInfos = makeConnections(), .query = searchText});
        state.ResumeTiming();
        benchmark::DoNotOptimize(list->list().size());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    perFilter(state);
}
BENCHMARK(BM_LiveListFirstSearch)->Unit(benchmark::kMillisecond);

// Baseline: every term looked for in every field, ignoring case, no cache.
qsizetype plainScan(const QList<TrackerInfoPtr> &connections, const QStringList &terms)
{
    qsizetype kept = 0;
    for (const TrackerInfoPtr &info : connections) {
        const SearchFields fields = info->searchFields();
        const bool all = std::all_of(terms.cbegin(), terms.cend(), [&](const QString &term) {
            return std::any_of(fields.cbegin(), fields.cend(), [&](const std::optional<QString> &field) {
                return field && field->contains(term, Qt::CaseInsensitive);
            });
        });
        kept += all ? 1 : 0;
    }
    return kept;
}

void BM_PlainSubstringScan(benchmark::State &state)
{
    const QList<TrackerInfoPtr> connections = makeConnections();
    const QStringList terms = searchText.split(u' ');
    for (auto _ : state)
        benchmark::DoNotOptimize(plainScan(connections, terms));
    perFilter(state);
}
BENCHMARK(BM_PlainSubstringScan)->Unit(benchmark::kMillisecond);

void BM_FirstSearchVsPlainScan(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QStringList terms = searchText.split(u' ');
    Clock::duration first{};
    Clock::duration plain{};
    bool searchFirst = false;
    for (auto _ : state) {
        auto list = std::make_unique<TrackerInfosState>(
            TrackerInfosState{.trackerInfos = makeConnections(), .query = searchText});
        searchFirst = !searchFirst;
        for (int turn = 0; turn < 2; ++turn) {
            const auto t0 = Clock::now();
            if ((turn == 0) == searchFirst) {
                benchmark::DoNotOptimize(list->list().size());
                first += Clock::now() - t0;
            } else {
                benchmark::DoNotOptimize(plainScan(list->trackerInfos, terms));
                plain += Clock::now() - t0;
            }
        }
        list.reset();
    }
    state.counters["ratio_to_plain_scan"] = double(first.count()) / double(plain.count());
}
BENCHMARK(BM_FirstSearchVsPlainScan)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
