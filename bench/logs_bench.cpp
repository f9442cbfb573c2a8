// The logs page's list work, each against a plain Qt baseline side by side
// in the same iterations, in a 1000 x 800 view:
// - filtering 10,000 retained lines by the level keyword "error" and a
//   two-term query (the terms change every iteration, so every one filters
//   again), the page's rows handed to the painted record list and one
//   render, against a QSortFilterProxyModel over a QStringListModel of the
//   same lines' text whose filterAcceptsRow applies the same keyword and
//   terms to each row's lower-cased text, and one render of a QListView
//   with its default delegate ("ratio_to_filter_proxy");
// - a follow-end burst: 1,000 lines appended to a full feed of 5,000 (the
//   oldest 1,000 dropped), one refresh of the list state, the rows handed
//   over, the end kept in view and one render, against removing the first
//   1,000 rows of the QStringListModel, appending 1,000, scrollToBottom and
//   one render ("ratio_to_list_view").
// Below 1 means the page's list is faster.
#include "app/models/live_lists.h"
#include "app/views/logs/logs_content.h"
#include "app/widgets/lists/painted_list.h"
#include "app/widgets/lists/record_list.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace logsbench {

const QSize kViewSize(1000, 800);

LogPtr line(int i)
{
    Log log;
    switch (i % 4) {
    case 0:
        log.logLevel = LogLevel::error;
        log.payload = QStringLiteral("[TCP] dial host-%1.example:%2 error: i/o timeout")
                          .arg(QString::number(i), i % 8 == 0 ? QStringLiteral("443") : QStringLiteral("80"));
        break;
    case 1:
        log.logLevel = LogLevel::warning;
        log.payload = QStringLiteral("[DNS] resolve host-%1.example slow").arg(i);
        break;
    default:
        log.logLevel = LogLevel::info;
        log.payload = QStringLiteral("[TCP] 192.168.1.%1:5%2 --> host-%3.example:443 match DomainSuffix(example) "
                                     "using Proxy")
                          .arg(QString::number(i % 250), QString::number(i % 1000), QString::number(i));
        break;
    }
    log.dateTime = QStringLiteral("2026-05-01 09:%1:%2")
                       .arg(QString::number((i / 60) % 60).rightJustified(2, u'0'),
                            QString::number(i % 60).rightJustified(2, u'0'));
    return std::make_shared<const Log>(std::move(log));
}

QList<LogPtr> lines(int from, int to)
{
    QList<LogPtr> out;
    out.reserve(to - from);
    for (int i = from; i < to; ++i)
        out.append(line(i));
    return out;
}

QString textOf(const LogPtr &log)
{
    return enumName(log->logLevel) + u' ' + log->payload;
}

QStringList textsOf(const QList<LogPtr> &logs)
{
    QStringList out;
    out.reserve(logs.size());
    for (const LogPtr &log : logs)
        out.append(textOf(log));
    return out;
}

// The same keyword and terms on each row's lower-cased text.
class TermsFilter final : public QSortFilterProxyModel
{
public:
    void setTerms(QString keyword, QStringList terms)
    {
        _keyword = std::move(keyword);
        _terms = std::move(terms);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QString text = sourceModel()->index(row, 0, parent).data().toString().toLower();
        if (!text.contains(_keyword))
            return false;
        for (const QString &term : _terms)
            if (!text.contains(term))
                return false;
        return true;
    }

private:
    QString _keyword;
    QStringList _terms;
};

// The page's list: the list state, the painted record list in a window.
struct PageList
{
    PageList()
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(kViewSize);
        list = new RecordList(nullptr, nullptr, &window);
        list->setGeometry(QRect(QPoint(0, 0), kViewSize));
        list->keepAtEndWhile([this] { return state.state().autoScrollToEnd; });
        window.show();
        QCoreApplication::processEvents();
    }

    // What the page does on a change of the list state.
    void show()
    {
        const QList<LogPtr> shown = state.state().list();
        const std::function<void(const QString &)> onKeyword = [](const QString &) {};
        list->setRows(logs::keysOf(shown),
                      [shown, onKeyword](qsizetype row) { return logs::recordContent(shown[row], onKeyword); });
    }
    void toEnd()
    {
        ui::ScrubbableScrollPosition *position = list->list()->position();
        list->list()->jumpTo(position->metrics().maxScrollExtent);
    }
    void render() { list->render(&image); }

    QWidget window;
    LogListController state;
    RecordList *list = nullptr;
    QImage image{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

struct PlainList
{
    explicit PlainList(QAbstractItemModel *shown)
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(kViewSize);
        view = new QListView(&window);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setModel(shown);
        view->setGeometry(QRect(QPoint(0, 0), kViewSize));
        window.show();
        QCoreApplication::processEvents();
    }
    void render() { view->render(&image); }

    QWidget window;
    QListView *view = nullptr;
    QImage image{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

void BM_FilterRetainedLines(benchmark::State &state)
{
    const QList<LogPtr> retained = lines(0, 10'000);
    PageList page;
    page.state.setLogs(retained);
    page.state.updateKeywords({QStringLiteral("error")});
    page.show();

    QStringListModel model(textsOf(retained));
    TermsFilter filter;
    filter.setSourceModel(&model);
    PlainList plain(&filter);

    const QString queries[] = {QStringLiteral("dial 443"), QStringLiteral("dial 80")};
    int next = 0;
    int pageNext = 0;
    runSideBySide(
        state,
        [&] {
            page.state.search(queries[pageNext]);
            pageNext = 1 - pageNext;
            page.show();
            page.render();
        },
        [&] {
            filter.setTerms(QStringLiteral("error"), queries[next].split(u' '));
            next = 1 - next;
            plain.render();
        },
        "page_us", "filter_proxy_us", "ratio_to_filter_proxy");
}
BENCHMARK(BM_FilterRetainedLines)->Unit(benchmark::kMillisecond);

void BM_FollowEndBurst(benchmark::State &state)
{
    constexpr int kFeed = 5'000;
    constexpr int kBurst = 1'000;
    // Lines made before the timing: the core's reading is not measured.
    const QList<LogPtr> pool = lines(0, kFeed + 20 * kBurst);
    const QStringList poolTexts = textsOf(pool);

    PageList page;
    page.state.setLogs(pool.mid(0, kFeed));
    page.show();
    page.toEnd();

    QStringListModel model(poolTexts.mid(0, kFeed));
    PlainList plain(&model);
    plain.view->scrollToBottom();

    qsizetype pageStart = 0;
    qsizetype plainStart = 0;
    const auto wrap = [&](qsizetype start) { return start + kFeed + kBurst > pool.size() ? 0 : start + kBurst; };
    runSideBySide(
        state,
        [&] {
            pageStart = wrap(pageStart);
            page.state.setLogs(pool.mid(pageStart, kFeed));
            page.show();
            page.toEnd();
            page.render();
        },
        [&] {
            const qsizetype start = wrap(plainStart);
            if (start == 0) {
                model.setStringList(poolTexts.mid(0, kFeed));
            } else {
                model.removeRows(0, kBurst);
                const int at = model.rowCount();
                model.insertRows(at, kBurst);
                for (int i = 0; i < kBurst; ++i)
                    model.setData(model.index(at + i), poolTexts.at(start + kFeed - kBurst + i));
            }
            plainStart = start;
            plain.view->scrollToBottom();
            plain.render();
        },
        "page_us", "list_view_us", "ratio_to_list_view");
}
BENCHMARK(BM_FollowEndBurst)->Unit(benchmark::kMillisecond);

} // namespace logsbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
