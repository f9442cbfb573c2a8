// The emoji scan of 10,000 proxy names, a third of them with flags and
// joined emoji, against a bare grapheme walk of the same names in the same
// iterations ("ratio_to_grapheme_walk": what classifying each cluster and
// building the runs adds to walking the clusters at all).
#include "app/widgets/text/emoji_runs.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kNames = 10000;

// Names depend only on the index, so each run measures the same input. Flags and places are both
// picked by i % 5, which ties each flag to one place: i = 3 gives the fourth flag, "Hong Kong",
// "03" and the fourth joined emoji.
QStringList proxyNames()
{
    const QStringList flags = {QString::fromUtf8("🇯🇵"), QString::fromUtf8("🇺🇸"), QString::fromUtf8("🇸🇬"),
                               QString::fromUtf8("🇭🇰"), QString::fromUtf8("🏴󠁧󠁢󠁳󠁣󠁴󠁿")};
    const QStringList joined = {QString::fromUtf8("👨‍👩‍👧"), QString::fromUtf8("🏳️‍🌈"),
                                QString::fromUtf8("👍🏽"), QString::fromUtf8("1️⃣")};
    const QStringList places = {QStringLiteral("Tokyo"), QStringLiteral("Los Angeles"), QStringLiteral("Singapore"),
                                QStringLiteral("Hong Kong"), QStringLiteral("Frankfurt")};
    QStringList names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        const QString place = places[i % places.size()];
        // The remainder stays within 0 to 96, so the padded number is always two digits wide.
        const QString number = QString::number(i % 97).rightJustified(2, QLatin1Char('0'));
        // 3 shares no factor with the 5 flags or the 4 joined emoji, so the names at multiples of
        // 3 still cycle through every entry of both lists.
        if (i % 3 == 0)
            names.append(flags[i % flags.size()] + QLatin1Char(' ') + place + QLatin1Char(' ') + number
                         + QLatin1Char(' ') + joined[i % joined.size()]);
        else
            names.append(place + QStringLiteral(" ") + number + QStringLiteral(" | premium relay x1.5"));
    }
    return names;
}

void BM_EmojiRunsOfProxyNames(benchmark::State &state)
{
    // Built before the loop, so that making the strings counts towards neither time.
    const QStringList names = proxyNames();
    using Clock = std::chrono::steady_clock;
    Clock::duration scanned{};
    Clock::duration walked{};
    for (auto _ : state) {
        const auto start = Clock::now();
        size_t runs = 0;
        for (const QString &name : names)
            runs += emojiRuns(name).size();
        benchmark::DoNotOptimize(runs);
        // One reading ends the scan and starts the walk, leaving no untimed gap between them.
        const auto middle = Clock::now();
        qsizetype clusters = 0;
        for (const QString &name : names) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
            // The finder starts at position 0, so each boundary it returns closes one cluster; -1
            // past the end stops the walk.
            while (finder.toNextBoundary() >= 0)
                ++clusters;
        }
        benchmark::DoNotOptimize(clusters);
        const auto end = Clock::now();
        scanned += middle - start;
        walked += end - middle;
    }
    const double iterations = double(state.iterations());
    state.counters["emoji_runs_ms"] = std::chrono::duration<double, std::milli>(scanned).count() / iterations;
    state.counters["grapheme_walk_ms"] = std::chrono::duration<double, std::milli>(walked).count() / iterations;
    // Both sums cover the same iterations in the same clock ticks, so units cancel: 30 ms against
    // 20 ms gives 1.5.
    state.counters["ratio_to_grapheme_walk"] = double(scanned.count()) / double(walked.count());
}
BENCHMARK(BM_EmojiRunsOfProxyNames)->Unit(benchmark::kMillisecond);

} // namespace
