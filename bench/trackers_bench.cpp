// The live connections and recent requests lists, each against a plain
// baseline side by side in the same iterations:
// - one polling update of 10,000 connections: the speed ranking, the keyed
//   list's diff of the ranked rows and one render of the 1000 x 800 view,
//   against a plain std::sort of the same 10,000 records by total bytes
//   ("ratio_to_sort");
// - a scroll step of one viewport (800 px) over 10,000 live connection rows
//   and over 4,000 request rows, each with one render of the view, against
//   a QListView with its default delegate over the same rows' titles
//   ("ratio_to_list_view"; below 1 means the painted list is faster).
#include "app/widgets/lists/tracker_info_list.h"
#include "app/models/tracker_speed_ranker.h"
#include "app/models/live_lists.h"
#include "bench/generated_connections.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace trackersbench {

const QSize kViewSize(1000, 800);

using benchconnections::answer;

// A painted list in a window of the view's size, and a QListView over the
// same rows' titles in another.
template <class List>
struct Pair
{
    explicit Pair(List *painted, const QStringList &titles)
        : list(painted)
    {
        list->setParent(&listWindow);
        listWindow.setAttribute(Qt::WA_DontShowOnScreen);
        listWindow.resize(kViewSize);
        list->setGeometry(QRect(QPoint(0, 0), kViewSize));
        listWindow.show();

        model.setStringList(titles);
        view = new QListView(&viewWindow);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setModel(&model);
        viewWindow.setAttribute(Qt::WA_DontShowOnScreen);
        viewWindow.resize(kViewSize);
        view->setGeometry(QRect(QPoint(0, 0), kViewSize));
        viewWindow.show();
        QCoreApplication::processEvents();
    }

    void scrollPainted()
    {
        ui::ScrubbableScrollPosition *position = list->list()->position();
        const double max = position->metrics().maxScrollExtent;
        offset = offset + kViewSize.height() > max ? 0 : offset + kViewSize.height();
        list->list()->jumpTo(offset);
        list->render(&listImage);
    }
    void scrollView()
    {
        QScrollBar *bar = view->verticalScrollBar();
        viewOffset = viewOffset + kViewSize.height() > bar->maximum() ? 0 : viewOffset + kViewSize.height();
        bar->setValue(viewOffset);
        view->render(&viewImage);
    }

    QWidget listWindow;
    QWidget viewWindow;
    List *list;
    QListView *view = nullptr;
    QStringListModel model;
    QImage listImage{kViewSize, QImage::Format_ARGB32_Premultiplied};
    QImage viewImage{kViewSize, QImage::Format_ARGB32_Premultiplied};
    double offset = 0;
    int viewOffset = 0;
};

QList<TrackerInfoPtr> shared(const QList<TrackerInfo> &rows)
{
    QList<TrackerInfoPtr> out;
    out.reserve(rows.size());
    for (const TrackerInfo &row : rows)
        out.append(std::make_shared<const TrackerInfo>(row));
    return out;
}

QStringList titles(const QList<TrackerInfo> &rows)
{
    QStringList out;
    for (const TrackerInfo &row : rows)
        out.append(row.title() + QLatin1Char(':') + row.metadata.destinationPort);
    return out;
}

TrackerInfoAnimatedList *liveList()
{
    return new TrackerInfoAnimatedList(nullptr, [](const TrackerInfoPtr &) {
        return std::make_optional(RecordTrailingTarget{.toolTip = QStringLiteral("Block connection"), .onTap = [] {}});
    });
}

void BM_PollUpdate(benchmark::State &state)
{
    constexpr int kCount = 10'000;
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(kViewSize);
    TrackerInfoAnimatedList *list = liveList();
    list->setParent(&window);
    list->setGeometry(QRect(QPoint(0, 0), kViewSize));
    window.show();
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    TrackerSpeedRanker ranker;
    TrackerInfoListController controller;
    std::chrono::microseconds now{0};
    // The answers are made before the timing: the core's reading is not
    // what is measured.
    std::vector<QList<TrackerInfo>> answers;
    for (int poll = 0; poll < 10; ++poll)
        answers.push_back(answer(kCount, poll));
    std::size_t next = 0;
    const QDateTime wall = QDateTime::currentDateTime();
    runSideBySide(
        state,
        [&] {
            now += std::chrono::seconds(1);
            controller.setAnswer(ranker.rank(answers[next], now));
            list->setInfos(controller.state().list(), wall);
            list->render(&image);
        },
        [&] {
            QList<TrackerInfo> sorted = answers[next];
            std::sort(sorted.begin(), sorted.end(), [](const TrackerInfo &a, const TrackerInfo &b) {
                return a.upload + a.download > b.upload + b.download;
            });
            benchmark::DoNotOptimize(sorted);
            next = (next + 1) % answers.size();
        },
        "update_us", "sort_us", "ratio_to_sort");
}
BENCHMARK(BM_PollUpdate)->Unit(benchmark::kMillisecond);

// Scroll steps of `pair` against its QListView, after `rows` went in.
template <class List>
void scrollSideBySide(benchmark::State &state, Pair<List> &pair, const QList<TrackerInfo> &rows)
{
    pair.list->setInfos(shared(rows));
    QCoreApplication::processEvents();
    runSideBySide(
        state, [&] { pair.scrollPainted(); }, [&] { pair.scrollView(); }, "list_us", "list_view_us",
        "ratio_to_list_view");
}

void BM_ScrollConnections(benchmark::State &state)
{
    const QList<TrackerInfo> rows = answer(10'000, 1);
    Pair<TrackerInfoAnimatedList> pair(liveList(), titles(rows));
    scrollSideBySide(state, pair, rows);
}
BENCHMARK(BM_ScrollConnections)->Unit(benchmark::kMillisecond);

void BM_ScrollRequests(benchmark::State &state)
{
    const QList<TrackerInfo> rows = answer(4'000, 1);
    Pair<TrackerInfoList> pair(new TrackerInfoList(nullptr, nullptr), titles(rows));
    scrollSideBySide(state, pair, rows);
}
BENCHMARK(BM_ScrollRequests)->Unit(benchmark::kMillisecond);

} // namespace trackersbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
