// The custom proxies page over 5,000 custom proxies in a 1000 x 800 window,
// side by side in the same iterations against plain Qt (a ratio below 1
// means the page is faster):
//
// - BM_SearchLetter: one more letter typed into the search, leaving 100 rows,
//   with the render: the page's query, its content (the search texts kept per
//   proxy value), the rows of the view built again, and one render of the
//   page; against a plain scan that lower-cases each proxy's name, type and
//   server and tests them with `contains`, feeding a QStringListModel shown
//   in a QListView, and one render of that ("ratio_to_plain_scan", bound 3).
//   The steps are "node-12" and "node-13" in turn: the page filters the whole
//   list again for every text, so each costs what typing the seventh letter
//   after "node-1" costs, and each leaves 100 rows.
// - BM_ScrollStep: one viewport (800 px) scrolled down the full list (from
//   the top again at its end), with the render, against a QListView with its
//   default delegate over the same 5,000 names ("ratio_to_list_view", bound 2).
#include "app/l10n/l10n.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/state/custom_issues.h"
#include "app/views/profiles/custom/custom_proxies_view.h"
#include "app/widgets/scroll/scroll.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/helpers/shown_window.h"
#include "bench/side_by_side.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace customproxiesbench {

constexpr int kProxies = 5000;
const QSize kViewSize = benchhelpers::kBenchViewSize;

using benchhelpers::settleFrame;
using Shown = benchhelpers::ShownWindow;
const char *const kTypes[] = {"http", "socks5", "ss", "trojan", "vmess"};

QString nameAt(int i)
{
    return QStringLiteral("node-%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString serverAt(int i)
{
    return QStringLiteral("edge%1.example.net").arg(i % 97);
}

QList<CustomProxy> proxies()
{
    QList<CustomProxy> out;
    out.reserve(kProxies);
    for (int i = 0; i < kProxies; ++i) {
        out.append(CustomProxy{.id = i + 1,
                               .definition = JsonMap(Json{{"name", nameAt(i).toStdString()},
                                                          {"type", kTypes[i % 5]},
                                                          {"server", serverAt(i).toStdString()},
                                                          {"port", 8000 + i % 1000}}),
                               .order = QStringLiteral("a%1").arg(i, 5, 10, QLatin1Char('0'))});
    }
    return out;
}

// The page in its own window over its own container, and a plain list in
// another, both at the view's size and off screen.
struct Views
{
    Views()
        : container({
              customProxiesProvider.overrideWithValue(proxies()),
              customProxyListIssuesProvider.overrideWithValue(OrderedMap<qint64, CustomIssues>()),
          })
        , pageShown(&container)
    {
        page = pageShown.show(makeScreen<CustomProxiesView>(&pageShown.window));
        for (int i = 0; i < 5 && !page->content().loaded; ++i) {
            settleFrame();
            QCoreApplication::processEvents();
        }
        settleFrame();
        QCoreApplication::processEvents();

        const QList<CustomProxy> all = proxies();
        for (const CustomProxy &proxy : all) {
            names.append(proxy.name());
            plainFields.append({proxy.name(), proxy.type(), proxy.server().value_or(QString())});
        }
        listView = listShown.show(new QListView);
        listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        listView->setModel(&model);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] ScrollView *pageScroll() const { return page->findChild<ScrollView *>(); }

    void renderPage()
    {
        settleFrame();
        pageShown.render();
    }
    void renderList()
    {
        settleFrame();
        listShown.render();
    }

    struct PlainFields
    {
        QString name;
        QString type;
        QString server;
    };

    cells::ProviderContainer container;
    Shown pageShown;
    Shown listShown;
    CustomProxiesView *page = nullptr;
    QListView *listView = nullptr;
    QStringList names;
    QList<PlainFields> plainFields;
    QStringListModel model;
};

void BM_SearchLetter(benchmark::State &state)
{
    Views views;
    if (!views.page->content().loaded) {
        state.SkipWithError("the page did not read its list");
        return;
    }
    const QString texts[] = {QStringLiteral("node-12"), QStringLiteral("node-13")};
    views.page->setQuery(texts[1]);
    views.renderPage();
    if (views.page->content().visible.size() != 100) {
        state.SkipWithError("the query does not leave 100 rows");
        return;
    }
    int pageStep = 0;
    int scanStep = 0;
    runSideBySide(
        state,
        [&] {
            views.page->setQuery(texts[pageStep++ % 2]);
            views.renderPage();
        },
        [&] {
            const QString query = texts[scanStep++ % 2];
            QStringList hits;
            for (const Views::PlainFields &fields : std::as_const(views.plainFields)) {
                if (fields.name.toLower().contains(query) || fields.type.toLower().contains(query) ||
                    fields.server.toLower().contains(query))
                    hits.append(fields.name);
            }
            views.model.setStringList(hits);
            views.renderList();
        },
        "page_us", "plain_scan_us", "ratio_to_plain_scan");
    state.counters["bound"] = 3;
}
BENCHMARK(BM_SearchLetter)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State &state)
{
    Views views;
    ScrollView *scroll = views.pageScroll();
    if (!views.page->content().loaded || !scroll) {
        state.SkipWithError("the page did not show its list");
        return;
    }
    views.model.setStringList(views.names);
    views.renderPage();
    views.renderList();
    double pageOffset = 0;
    int listOffset = 0;
    runSideBySide(
        state,
        [&] {
            const double end = scroll->position()->metrics().maxScrollExtent;
            pageOffset = pageOffset + kViewSize.height() > end ? 0 : pageOffset + kViewSize.height();
            scroll->position()->jumpTo(pageOffset);
            views.renderPage();
        },
        [&] {
            QScrollBar *bar = views.listView->verticalScrollBar();
            listOffset = listOffset + kViewSize.height() > bar->maximum() ? 0 : listOffset + kViewSize.height();
            bar->setValue(listOffset);
            views.renderList();
        },
        "page_us", "list_view_us", "ratio_to_list_view");
    state.counters["bound"] = 2;
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

} // namespace customproxiesbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    });
}
