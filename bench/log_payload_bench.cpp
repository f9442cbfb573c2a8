// Splitting 100,000 core route lines into tag, payload and route against
// matching the tag pattern alone on the same lines: the ratio is the cost of
// reading the route on top of finding the tag.
#include "app/foundation/base/log_payload.h"

#include <QRegularExpression>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 100'000;

// Matched and unmatched rules, the core's own connections and failed dials.
QStringList routeLines()
{
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        const QString port = QString::number(40000 + i % 20000);
        const QString host = QStringLiteral("host%1.example.com:443").arg(i % 997);
        switch (i % 4) {
        case 0:
            lines.append(QStringLiteral("[TCP] 127.0.0.1:") + port + QStringLiteral("(curl) --> ") + host +
                         QStringLiteral(" match DomainSuffix(example.com) using Proxy[Node ") + QString::number(i % 7) +
                         u']');
            break;
        case 1:
            lines.append(QStringLiteral("[UDP] [fe80::1]:") + port + QStringLiteral(" --> ") + host +
                         QStringLiteral(" doesn't match any rule using DIRECT"));
            break;
        case 2:
            lines.append(QStringLiteral("[TCP] mihomo --> ") + host + QStringLiteral(" match Match using Proxy"));
            break;
        default:
            lines.append(QStringLiteral("[TCP] dial Proxy[Node] (match GeoSite(google)) 10.0.0.2:") + port +
                         QStringLiteral("(Safari) --> ") + host + QStringLiteral(" error: connect failed: i/o timeout"));
            break;
        }
    }
    return lines;
}

void BM_TagPatternOnly(benchmark::State &state)
{
    const QStringList lines = routeLines();
    const QRegularExpression tag(QStringLiteral(R"(^\[([^\]]+)\] (.+)$)"),
                                 QRegularExpression::DotMatchesEverythingOption);
    for (auto _ : state) {
        for (const QString &line : lines)
            benchmark::DoNotOptimize(tag.match(line).hasMatch());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_TagPatternOnly)->Unit(benchmark::kMillisecond);

void BM_LogPayloadParse(benchmark::State &state)
{
    const QStringList lines = routeLines();
    for (auto _ : state) {
        for (const QString &line : lines)
            benchmark::DoNotOptimize(LogPayload::parse(line));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LogPayloadParse)->Unit(benchmark::kMillisecond);

} // namespace
