// Reading a core answer of 10,000 and of 20,000 connections (about 6 and
// 12 MB of JSON) with `parseBoundedJson`, against a plain
// `nlohmann::json::parse` of the same text, side by side in the same
// iterations. "ratio_10k_to_plain" and "ratio_20k_to_plain" are the reader's
// time over the plain parse's; "ratio_20k_to_10k" is the reader's time on
// twice the connections over its time on the 10,000, which is 2 for a reader
// of linear time; "plain_20k_to_10k" is the same for the plain parse.
#include "app/foundation/codec/bounded_json.h"
#include "bench/generated_connections.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <QTimeZone>

#include <chrono>

namespace {

// The answer of the core's connection list, as the core writes it.
QByteArray connectionsAnswer(int count)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    Json connections = Json::array();
    for (int i = 0; i < count; ++i) {
        TrackerInfo info = benchconnections::connection(i);
        info.id = QStringLiteral("5e0b0c2a-%1-4c1e-9d0a-%2").arg(i, 4, 16, QLatin1Char('0')).arg(i * 7919);
        info.upload = qint64(i) * 1031;
        info.download = qint64(i) * 90'001;
        info.start = start.addSecs(i);
        info.downloadSpeed = i % 5 * 1000;
        info.uploadSpeed = i % 7 * 100;
        connections.push_back(info.toJson());
    }
    const Json answer = {
        {"id", 42},
        {"result", {{"downloadTotal", 123456789}, {"uploadTotal", 98765432}, {"connections", std::move(connections)}}},
    };
    return QByteArray::fromStdString(answer.dump());
}

const QByteArray &answerOf(int count)
{
    static const QByteArray small = connectionsAnswer(10'000);
    static const QByteArray large = connectionsAnswer(20'000);
    return count == 10'000 ? small : large;
}

size_t bounded(const QByteArray &text)
{
    return parseBoundedJson(text, JsonLimits{.maxBytes = qsizetype(64) << 20, .maxDepth = 100}).size();
}

size_t plain(const QByteArray &text)
{
    return nlohmann::json::parse(text.begin(), text.end()).size();
}

void BM_BoundedJson(benchmark::State &state)
{
    const QByteArray &text = answerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bounded(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_BoundedJson)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_PlainParse(benchmark::State &state)
{
    const QByteArray &text = answerOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plain(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_PlainParse)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_BoundedVsPlain(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray &small = answerOf(10'000);
    const QByteArray &large = answerOf(20'000);
    Clock::duration smallPlain{};
    Clock::duration smallBounded{};
    Clock::duration largePlain{};
    Clock::duration largeBounded{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(plain(small));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(bounded(small));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(plain(large));
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(bounded(large));
        const auto t4 = Clock::now();
        smallPlain += t1 - t0;
        smallBounded += t2 - t1;
        largePlain += t3 - t2;
        largeBounded += t4 - t3;
    }
    state.counters["ratio_10k_to_plain"] = double(smallBounded.count()) / double(smallPlain.count());
    state.counters["ratio_20k_to_plain"] = double(largeBounded.count()) / double(largePlain.count());
    state.counters["ratio_20k_to_10k"] = double(largeBounded.count()) / double(smallBounded.count());
    // The plain parse's own growth, for comparison.
    state.counters["plain_20k_to_10k"] = double(largePlain.count()) / double(smallPlain.count());
}
BENCHMARK(BM_BoundedVsPlain)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
