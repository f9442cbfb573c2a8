// The line chart's series fed 10,000 samples one at a time with capacity 30,
// appending each new sample, against rebuilding the series from the bounded
// list for every sample in the same iterations ("ratio_to_rebuild").
#include "app/widgets/charts/chart.h"

#include "side_by_side.h"

#include <QList>

#include <benchmark/benchmark.h>

namespace chartbench {

constexpr int kSamples = 10000;
constexpr int kCapacity = 30;
constexpr int kLength = kCapacity + LineChart::Series::radius + 1;

double sampleAt(int i)
{
    return double((i * 7919) % 50000);
}

void BM_LineChartAppend(benchmark::State &state)
{
    double sink = 0;
    const auto appended = [&] {
        auto series = LineChart::Series::of({}, kLength);
        for (int i = 0; i < kSamples; ++i)
            series = series->append({sampleAt(i)});
        sink += series->blurred().back();
    };
    const auto rebuilt = [&] {
        QList<double> list;
        auto series = LineChart::Series::of({}, kLength);
        for (int i = 0; i < kSamples; ++i) {
            list.push_back(sampleAt(i));
            if (list.size() > kCapacity)
                list.removeFirst();
            series = LineChart::Series::of(list, kLength);
        }
        sink += series->blurred().back();
    };
    runSideBySide(state, appended, rebuilt, "append_us", "rebuild_us", "ratio_to_rebuild");
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_LineChartAppend)->Unit(benchmark::kMillisecond);

} // namespace chartbench
