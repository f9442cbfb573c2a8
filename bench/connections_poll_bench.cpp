// One poll of the connections page with 10,000 live connections, split by
// thread, each part also as a ratio to a 16.7 ms frame ("*_frames"):
// - worker: what runs on a QtConcurrent worker (the speed ranking and the
//   keeping of unchanged rows, rankConnections);
// - ui: what stays on the UI thread (the list state takes the rows, the
//   keyed list works out its diff and renders the 1000 x 800 view);
//   "ratio_worker_to_ui" is the worker part over the UI part, timed side by
//   side in the same iterations;
// - BM_AnswerRead: the read of the core's answer (the bounded JSON parse of
//   the frame and the records made from it) against a bare parse of the
//   same text with nlohmann ("ratio_to_parse");
// - BM_AnswerReadByThread: the same answer as the client reads it now: the
//   UI thread only peeks the id at the frame's head to route it ("ui_us"),
//   a worker reads the frame and builds the records ("worker_us").
#include "app/foundation/codec/bounded_json.h"
#include "app/core/desktop/core_wire.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/models/live_lists.h"
#include "app/models/connections_ranking.h"
#include "bench/generated_connections.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/ui/motion/motion.h"

#include <QImage>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

namespace connectionspollbench {

constexpr int kCount = 10'000;
constexpr double kFrameUs = 16'700;
const QSize kViewSize(1000, 800);

QList<TrackerInfo> answer(int poll)
{
    return benchconnections::answer(kCount, poll);
}

void addFrames(benchmark::State &state, const char *us, const char *frames)
{
    state.counters[frames] = state.counters[us] / kFrameUs;
}

void BM_PollWorkerAgainstUi(benchmark::State &state)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(kViewSize);
    auto *list = new TrackerInfoAnimatedList(nullptr, [](const TrackerInfoPtr &) {
        return std::make_optional(RecordTrailingTarget{.toolTip = QStringLiteral("Block connection"), .onTap = [] {}});
    });
    list->setParent(&window);
    list->setGeometry(QRect(QPoint(0, 0), kViewSize));
    window.show();
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<QList<TrackerInfo>> answers;
    for (int poll = 0; poll < 10; ++poll)
        answers.push_back(answer(poll));
    TrackerSpeedRanker ranker;
    TrackerInfoListController controller;
    RankedConnections ranked;
    std::chrono::microseconds now{0};
    std::size_t next = 0;
    runSideBySide(
        state,
        [&] {
            now += std::chrono::seconds(1);
            ranked = rankConnections(std::move(ranker), controller.state().trackerInfos, answers[next], now);
            next = (next + 1) % answers.size();
        },
        [&] {
            ranker = ranked.ranker;
            controller.setTrackerInfos(ranked.rows);
            list->setInfos(controller.state().list(), QDateTime::currentDateTimeUtc());
            list->render(&image);
        },
        "worker_us", "ui_us", "ratio_worker_to_ui");
    addFrames(state, "worker_us", "worker_frames");
    addFrames(state, "ui_us", "ui_frames");
}
BENCHMARK(BM_PollWorkerAgainstUi)->Unit(benchmark::kMillisecond);

void BM_AnswerRead(benchmark::State &state)
{
    Json connections = Json::array();
    for (const TrackerInfo &info : answer(1))
        connections.push_back(info.toJson());
    const std::string text = Json{{"id", "1"}, {"result", {{"connections", std::move(connections)}}}}.dump();
    const QByteArray bytes = QByteArray::fromStdString(text);
    runSideBySide(
        state,
        [&] {
            const Json frame = parseBoundedJson(bytes, {.maxBytes = qsizetype(64) << 20, .maxDepth = 100});
            QList<TrackerInfo> out;
            for (const Json &item : frame["result"]["connections"])
                out.append(TrackerInfo::fromJson(item));
            benchmark::DoNotOptimize(out);
        },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); }, "read_us", "parse_us", "ratio_to_parse");
    addFrames(state, "read_us", "read_frames");
}
BENCHMARK(BM_AnswerRead)->Unit(benchmark::kMillisecond);

void BM_AnswerReadByThread(benchmark::State &state)
{
    Json connections = Json::array();
    for (const TrackerInfo &info : answer(1))
        connections.push_back(info.toJson());
    const QByteArray bytes = QByteArray::fromStdString(
        Json{{"id", "1"}, {"result", {{"connections", std::move(connections)}}}, {"error", nullptr}}.dump());
    runSideBySide(
        state,
        [&] {
            const CoreFrame frame = corewire::readFrame(bytes);
            QList<TrackerInfo> out;
            for (const Json &item : std::get<CoreMethodResponse>(frame).result.get()["connections"])
                out.append(TrackerInfo::fromJson(item));
            benchmark::DoNotOptimize(out);
        },
        [&] { benchmark::DoNotOptimize(corewire::peekResponseId(bytes)); }, "worker_us", "ui_us",
        "ratio_worker_to_ui");
    addFrames(state, "worker_us", "worker_frames");
    addFrames(state, "ui_us", "ui_frames");
}
BENCHMARK(BM_AnswerReadByThread)->Unit(benchmark::kMillisecond);

} // namespace connectionspollbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
