// The runtime feeds through their cells against the same work without the
// container: 10,000 request appends through `requestsProvider` with a
// listener, against bare FixedList appends; and a 10,000-connection list
// assigned to a cell that 100 one-entry selectors watch, against a plain
// assignment. A polled 10,000-connection answer (one row in a hundred
// changed) reaching a watched cell through the keyed diff of the rows
// already held, against building the same answer's rows as new shared
// records and move-assigning the list: "ratio_to_plain_move" is the first
// over the second, measured side by side.
#include "app/models/live_lists.h"
#include "app/providers/app_state_cells.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Times feeds that go through a cell container and the same feeds done with bare lists, using
// Google Benchmark. The benchmarks build their lists before the loop or with the timer paused, so
// the timed part is delivery and storage rather than making test data. Those that use a cell also
// count listener calls and turn the run into an error when the count is off, so a cell that
// skipped notifications could not pass as a fast one. The last benchmark runs both sides inside
// one iteration and reports their ratio.
constexpr int appendCount = 10'000;
constexpr int connectionCount = 10'000;
constexpr int selectorCount = 100;

// Only the id is set, as the prefix plus the index ("a0", "a1" and so on). Each call allocates its
// own records, so two lists share no pointers even at the same index.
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
    // This holds only if every append notifies once and listening itself notifies nothing: 3
    // iterations must give 30,000 calls.
    if (heard != qint64(state.iterations()) * appendCount)
        state.SkipWithError("the listener missed appends");
}
BENCHMARK(BM_RequestAppendsThroughTheCell)->Unit(benchmark::kMicrosecond);

void BM_RequestAppendsBareFixedList(benchmark::State &state)
{
    const auto requests = makeConnections(appendCount, QStringLiteral("r"));
    // The list lives across iterations, as the cell's does, so later passes append to what earlier
    // ones left.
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
    // The prefixes differ, so both the ids and the pointers differ at every index.
    const QList<TrackerInfoPtr> answers[] = {makeConnections(connectionCount, QStringLiteral("a")),
                                             makeConnections(connectionCount, QStringLiteral("b"))};
    cells::ProviderContainer container;
    qint64 heard = 0;
    std::vector<cells::Subscription> selectors;
    selectors.reserve(selectorCount);
    for (int i = 0; i < selectorCount; ++i) {
        // Spreads the selectors evenly, 10,000 / 100 = 100 rows apart: entries 0, 100, up to
        // 9,900.
        const qsizetype entry = qsizetype(i) * (connectionCount / selectorCount);
        // QList::value gives a null pointer when the entry is past the end, so a selector can run
        // on a list that is still empty.
        selectors.push_back(container.listen(
            connectionListProvider.select([entry](const QList<TrackerInfoPtr> &list) { return list.value(entry); }),
            [&heard](const TrackerInfoPtr &) { ++heard; }));
    }
    auto &cell = container.notifier(connectionListProvider);
    qint64 round = 0;
    for (auto _ : state)
        cell.setValue(answers[round++ % 2]);
    // Each assignment must reach all the selectors once: 7 rounds make 700 calls.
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
        // QList is implicitly shared, so this copies no rows.
        held = answers[round++ % 2];
        benchmark::DoNotOptimize(held.constData());
    }
}
BENCHMARK(BM_ConnectionListPlainAssignment)->Unit(benchmark::kMicrosecond);

// Rows depend only on the index, except for the traffic of every hundredth: in round 3, row 200
// has upload 3 and download 6, while row 201 keeps 0 and 0.
TrackerInfo polledConnection(int i, qint64 round)
{
    const QString n = QString::number(i);
    // One connection in a hundred moves bytes between polls.
    const qint64 upload = i % 100 == 0 ? round : 0;
    return TrackerInfo{.id = n,
                       .upload = upload,
                       .download = 2 * upload,
                       .metadata = {.uid = 501,
                                    .network = QStringLiteral("tcp"),
                                    .sourceIP = QStringLiteral("10.0.0.2"),
                                    .sourcePort = QString::number(40000 + i % 20000),
                                    .destinationIP = QStringLiteral("93.184.216.34"),
                                    .destinationPort = QStringLiteral("443"),
                                    .host = QStringLiteral("host-%1.example.com").arg(n),
                                    .process = QStringLiteral("Process%1").arg(i % 40),
                                    .remoteDestination = QStringLiteral("93.184.216.34")},
                       .chains = {QStringLiteral("Node %1").arg(i % 12), QStringLiteral("Auto")},
                       .rule = QStringLiteral("DOMAIN-SUFFIX"),
                       .rulePayload = QStringLiteral("example.com")};
}

QList<TrackerInfo> polledAnswer(qint64 round)
{
    QList<TrackerInfo> out;
    out.reserve(connectionCount);
    for (int i = 0; i < connectionCount; ++i)
        out.append(polledConnection(i, round));
    return out;
}

void BM_ConnectionAnswerVsPlainMove(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    cells::ProviderContainer container;
    qint64 heard = 0;
    auto listening = container.listen(connectionListProvider, [&heard](const QList<TrackerInfoPtr> &) { ++heard; });
    auto &cell = container.notifier(connectionListProvider);
    // Fills the cell with round 0 before timing, so that even the first timed answer is compared
    // with rows already held.
    cell.setValue(keepUnchangedRows({}, polledAnswer(0)));
    QList<TrackerInfoPtr> held;
    Clock::duration throughCell{};
    Clock::duration plain{};
    qint64 round = 0;
    for (auto _ : state) {
        // Raised before the answer is built; otherwise the first timed answer would equal the one
        // already in the cell.
        ++round;
        state.PauseTiming();
        QList<TrackerInfo> forCell = polledAnswer(round);
        QList<TrackerInfo> forPlain = forCell;
        // The copy above still shares its storage with forCell. Detaching here, while the timer is
        // paused, keeps that copy of 10,000 rows out of the plain side's time.
        forPlain.detach();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        cell.setValue(keepUnchangedRows(cell.value(), std::move(forCell)));
        const auto t1 = Clock::now();
        QList<TrackerInfoPtr> rows;
        rows.reserve(forPlain.size());
        // Moves each row into a new shared record, whether or not it changed since the last round.
        for (TrackerInfo &connection : forPlain)
            rows.append(std::make_shared<const TrackerInfo>(std::move(connection)));
        held = std::move(rows);
        benchmark::DoNotOptimize(held.constData());
        const auto t2 = Clock::now();
        throughCell += t1 - t0;
        plain += t2 - t1;
    }
    // Divides the summed times, so 30 ms against 20 ms gives 1.5, and below 1 the cell's path is
    // the faster.
    state.counters["ratio_to_plain_move"] = double(throughCell.count()) / double(plain.count());
    // The first answer was heard too.
    if (heard != round + 1)
        state.SkipWithError("the listener missed an answer");
}
BENCHMARK(BM_ConnectionAnswerVsPlainMove)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
