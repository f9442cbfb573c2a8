// The runtime feeds through their cells against the same work without the
// container: 10,000 request appends through `requestsProvider` with a
// listener, against bare FixedList appends; and a 10,000-connection list
// assigned to a cell that 100 one-entry selectors watch, against a plain
// assignment.
#include "app/providers/app_state.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int appendCount = 10'000;
constexpr int connectionCount = 10'000;
constexpr int selectorCount = 100;

QList<TrackerInfoPtr> makeConnections(int count, const QString &prefix)
{
    QList<TrackerInfoPtr> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(std::make_shared<const TrackerInfo>(TrackerInfo{.id = prefix + QString::number(i)}));
    return out;
}

void BM_RequestAppendsThroughTheCell(benchmark::State &state)
{
    const auto requests = makeConnections(appendCount, QStringLiteral("r"));
    cells::ProviderContainer container;
    qint64 heard = 0;
    auto listening = container.listen(requestsProvider, [&heard](const FixedList<TrackerInfoPtr> &) { ++heard; });
    auto &cell = container.notifier(requestsProvider);
    for (auto _ : state) {
        for (const auto &request : requests)
            cell.addRequest(request);
    }
    if (heard != qint64(state.iterations()) * appendCount)
        state.SkipWithError("the listener missed appends");
}
BENCHMARK(BM_RequestAppendsThroughTheCell)->Unit(benchmark::kMicrosecond);

void BM_RequestAppendsBareFixedList(benchmark::State &state)
{
    const auto requests = makeConnections(appendCount, QStringLiteral("r"));
    FixedList<TrackerInfoPtr> list(Requests::maxRequests);
    for (auto _ : state) {
        for (const auto &request : requests)
            list = list.append(request);
        benchmark::DoNotOptimize(list.version());
    }
}
BENCHMARK(BM_RequestAppendsBareFixedList)->Unit(benchmark::kMicrosecond);

class ConnectionList : public StartsFromDefault<QList<TrackerInfoPtr>>
{
};

const cells::NotifierProvider<ConnectionList> connectionListProvider{"connectionListProvider",
                                                                     cells::Lifetime::keepAlive};

// Each iteration assigns the other of two polled answers, so every selector
// sees its entry change.
void BM_ConnectionListToWatchedCell(benchmark::State &state)
{
    const QList<TrackerInfoPtr> answers[] = {makeConnections(connectionCount, QStringLiteral("a")),
                                             makeConnections(connectionCount, QStringLiteral("b"))};
    cells::ProviderContainer container;
    qint64 heard = 0;
    std::vector<cells::Subscription> selectors;
    selectors.reserve(selectorCount);
    for (int i = 0; i < selectorCount; ++i) {
        const qsizetype entry = qsizetype(i) * (connectionCount / selectorCount);
        selectors.push_back(container.listen(
            connectionListProvider.select([entry](const QList<TrackerInfoPtr> &list) { return list.value(entry); }),
            [&heard](const TrackerInfoPtr &) { ++heard; }));
    }
    auto &cell = container.notifier(connectionListProvider);
    qint64 round = 0;
    for (auto _ : state)
        cell.setValue(answers[round++ % 2]);
    if (heard != round * selectorCount)
        state.SkipWithError("a selector missed a change");
}
BENCHMARK(BM_ConnectionListToWatchedCell)->Unit(benchmark::kMicrosecond);

void BM_ConnectionListPlainAssignment(benchmark::State &state)
{
    const QList<TrackerInfoPtr> answers[] = {makeConnections(connectionCount, QStringLiteral("a")),
                                             makeConnections(connectionCount, QStringLiteral("b"))};
    QList<TrackerInfoPtr> held;
    qint64 round = 0;
    for (auto _ : state) {
        held = answers[round++ % 2];
        benchmark::DoNotOptimize(held.constData());
    }
}
BENCHMARK(BM_ConnectionListPlainAssignment)->Unit(benchmark::kMicrosecond);

} // namespace
