// Reading and writing back 100,000 mixed rule lines, against splitting the
// same lines on commas. "ratio_to_split" is the parse-and-write time over the
// split time, measured side by side in the same iterations.
#include "app/models/clash_config/rule.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Also the item count both rate benchmarks report, so mixedLines() must return exactly this many
// lines.
constexpr int lineCount = 100000;

// Cycles through the twelve templates and closes with one MATCH line: 99,999 generated lines plus
// one make lineCount. Template and number repeat together every 1,500 lines, the least common
// multiple of 12 and 250.
QStringList mixedLines()
{
    const QStringList templates = {
        QStringLiteral("DOMAIN-SUFFIX,site%1.example.com,Proxy"),
        QStringLiteral("DOMAIN,host%1.lan,DIRECT"),
        QStringLiteral("DOMAIN-KEYWORD,ads%1,REJECT"),
        QStringLiteral("IP-CIDR,10.%1.0.0/16,DIRECT,no-resolve"),
        QStringLiteral("IP-CIDR6,2001:db8:%1::/48,DIRECT,src,no-resolve"),
        QStringLiteral("GEOIP,CN,DIRECT"),
        QStringLiteral("RULE-SET,provider%1,Proxy"),
        QStringLiteral("AND,((DOMAIN-SUFFIX,a%1.com),(NETWORK,udp)),REJECT"),
        QStringLiteral("domain-suffix , lower%1.example.org , Proxy"),
        QStringLiteral("DST-PORT,80/443/%1,Proxy"),
        QStringLiteral("PROCESS-NAME,app%1.exe,DIRECT"),
        QStringLiteral("DOMAIN-REGEX,^a{1,%1}$,Proxy"),
    };
    QStringList lines;
    lines.reserve(lineCount);
    for (int i = 0; i < lineCount - 1; ++i) {
        const QString &form = templates.at(i % templates.size());
        lines.append(form.contains(QLatin1String("%1")) ? form.arg(i % 250) : form);
    }
    lines.append(QStringLiteral("MATCH,Proxy"));
    return lines;
}

const QStringList &lines()
{
    // Built on the first call and kept, so all benchmarks read the same strings.
    static const QStringList all = mixedLines();
    return all;
}

qsizetype splitAll(const QStringList &input)
{
    qsizetype parts = 0;
    for (const QString &line : input) {
        const QStringList items = line.split(u',');
        // Cuts at every comma, also inside a payload: the AND form gives six parts, though it has
        // three top-level fields.
        parts += items.size();
        benchmark::DoNotOptimize(items.constData());
    }
    return parts;
}

qsizetype parseAndWriteAll(const QStringList &input)
{
    qsizetype size = 0;
    for (const QString &line : input) {
        // Id 0: the cost of drawing ids is the id generator's, not the parser's.
        const QString written = Rule::parse(line, 0).rawValue();
        size += written.size();
        benchmark::DoNotOptimize(written.constData());
    }
    return size;
}

void BM_SplitOnCommas(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(splitAll(lines()));
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(BM_SplitOnCommas)->Unit(benchmark::kMillisecond);

void BM_ParseAndWrite(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAndWriteAll(lines()));
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(BM_ParseAndWrite)->Unit(benchmark::kMillisecond);

void BM_ParseAndWriteVsSplit(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration split{};
    Clock::duration parse{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(splitAll(lines()));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(parseAndWriteAll(lines()));
        const auto t2 = Clock::now();
        // t1 ends one span and starts the other, so both cover the same iteration without a gap.
        // The ratio is taken from the totals: 200 ms of splitting and 500 ms of parsing give 2.5.
        split += t1 - t0;
        parse += t2 - t1;
    }
    state.counters["ratio_to_split"] = double(parse.count()) / double(split.count());
}
BENCHMARK(BM_ParseAndWriteVsSplit)->Unit(benchmark::kMillisecond);

} // namespace
