// 10,000 size lookups of 500 distinct texts through the text measurer of
// one theme (500 layouts, the rest cache hits), against 10,000 raw
// QFontMetricsF::boundingRect calls on the same texts in the same font,
// side by side in the same iterations ("ratio_to_raw_metrics"; below 1 means
// the measurer is faster).
#include "platform/ui/look/measure.h"

#include "platform/colour/color_scheme.h"
#include "platform/ui/look/colors.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// Times the same batch of width lookups twice per benchmark iteration, once through Measure and
// once through QFontMetricsF, and reports both means and their ratio. MeasureRun holds the theme,
// style and texts that both passes share, so the two differ only in how a width is obtained. Each
// batch walks the texts 10000 / 500 = 20 times in order, so a text comes round again only after
// the 499 others.
constexpr int kDistinctTexts = 500;
constexpr int kLookups = 10000;

QGuiApplication &application()
{
    // Has to precede the construction below, where Qt picks its platform plugin. A non-empty value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must live as long as the
    // application.
    static int argc = 1;
    static char name[] = "measure_bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

ui::ThemeContext benchTheme()
{
    ui::ThemeContext theme;
    theme.colorScheme = colour::ColorScheme::fromSeed(0xFF6750A4, colour::Brightness::light,
                                                      colour::SchemeVariant::tonalSpot);
    theme.textTheme =
        ui::TextTheme::standard({QStringLiteral("DejaVu Sans")}, ui::toQColor(theme.colorScheme.onSurface));
    return theme;
}

// Names like the ones proxy lists are full of.
std::vector<QString> benchTexts()
{
    std::vector<QString> texts;
    // The leading number keeps the texts distinct even where the others repeat: i = 100 gives "HK
    // 100 | relay node 21 · 400 ms".
    for (int i = 0; i < kDistinctTexts; ++i)
        texts.push_back(QStringLiteral("HK %1 | relay node %2 · %3 ms").arg(i).arg(i * 7 % 97).arg(i * 13 % 900));
    return texts;
}

struct MeasureRun
{
    MeasureRun()
    {
        application();
    }

    double viaMeasure()
    {
        Measure measure = Measure::of(theme, 1);
        double sum = 0;
        for (int i = 0; i < kLookups; ++i)
            sum += measure.computeTextSize({.text = texts[size_t(i % kDistinctTexts)], .style = style}).width();
        return sum;
    }

    double viaMetrics() const
    {
        const QFontMetricsF metrics(style.font());
        double sum = 0;
        for (int i = 0; i < kLookups; ++i)
            sum += metrics.boundingRect(texts[size_t(i % kDistinctTexts)]).width();
        return sum;
    }

    ui::ThemeContext theme = benchTheme();
    // Initialised from theme, so it must stay declared after it.
    ui::TextStyle style = theme.textTheme.bodyMedium;
    std::vector<QString> texts = benchTexts();
};

void BM_MeasureVsRawFontMetrics(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    MeasureRun run;
    Clock::duration measured{};
    Clock::duration raw{};
    for (auto _ : state) {
        // Three clock readings bound both passes: t1 ends the first and starts the second.
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(run.viaMeasure());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(run.viaMetrics());
        const auto t2 = Clock::now();
        measured += t1 - t0;
        raw += t2 - t1;
    }
    const double runs = double(state.iterations());
    state.counters["measure_ms"] = std::chrono::duration<double, std::milli>(measured).count() / runs;
    state.counters["raw_metrics_ms"] = std::chrono::duration<double, std::milli>(raw).count() / runs;
    // Both totals cover the same iterations in the same clock ticks, so no division by runs is
    // needed.
    state.counters["ratio_to_raw_metrics"] = double(measured.count()) / double(raw.count());
}
BENCHMARK(BM_MeasureVsRawFontMetrics)->Unit(benchmark::kMillisecond);

} // namespace
