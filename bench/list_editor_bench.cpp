// The form kit's list pages in a 1000 x 800 view, side by side in the same
// iterations against plain Qt lists over the same texts (a ratio below 1
// means the kit is faster). A frame is the change and one render of the
// whole view into an image of its size:
//
// - BM_ScrollStep: the list editor page over 10,000 text rows scrolled by
//   one viewport, against a QListView with its default delegate
//   ("ratio_to_list_view", bound 2);
// - BM_QueryLetter: one more letter typed in a query that leaves 100 rows,
//   against a lowered QString::contains scan feeding a QStringListModel
//   ("ratio_to_plain_scan", bound 3);
// - BM_SelectionOpen: a selection sheet of 2,000 values opened with the
//   current value last (build, reveal, first paint), against a QListView of
//   2,000 rows with scrollTo ("ratio_to_list_view", bound 2).
#include "app/views/shared/form/list_editor_page.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/l10n/l10n.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/scroll/scroll.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/helpers/shown_window.h"
#include "bench/side_by_side.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>

namespace listeditorbench {

constexpr int kRows = 10000;
constexpr int kValues = 2000;
const QSize kViewSize = benchhelpers::kBenchViewSize;

using benchhelpers::settleFrame;
using Shown = benchhelpers::ShownWindow;

// Rows "row-00000" … with every hundredth one holding "match"; the query
// "matc" keeps 101 rows ("mat" also matches), "match" keeps 100.
QStringList texts()
{
    QStringList out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        out.append(i % 100 == 0 ? QStringLiteral("match-%1").arg(i, 5, 10, QLatin1Char('0'))
                                : QStringLiteral("row-%1").arg(i, 5, 10, QLatin1Char('0')));
    }
    return out;
}

class TextRows : public cells::Notifier<std::optional<QList<QString>>>
{
public:
    std::optional<QList<QString>> build(cells::Ref &) override { return texts(); }
};
const cells::NotifierProvider<TextRows> textRowsProvider{"listEditorBenchRows", cells::Lifetime::keepAlive};

using TextPage = form::ListEditorPage<QString, QString>;

TextPage::Params pageParams()
{
    return TextPage::Params{
        .title = QStringLiteral("Filters"),
        .itemsOf = [](cells::Ref &ref) { return ref.watch(textRowsProvider); },
        .itemBuilder = [](const form::ListEditorItem<QString> &item) { return new FormRow({.title = item.row}); },
        .onReorder = [](int, int) {},
        .onAdd = [] {},
        .onQuickEdit = {},
        .addMenuItems = {},
        .emptyText = QStringLiteral("No filters yet"),
        .itemExtent = 56,
        .keyOf = [](const QString &text) { return text; },
        .onDelete = [](const QSet<QString> &) {},
        .searchTextsOf = [](const QString &text) { return SearchFields{text}; },
        .itemMenuOf = {},
        .keyText = {},
    };
}

struct PageViews
{
    PageViews()
        : pageShown(&container)
    {
        page = pageShown.show(makeScreen<TextPage>(pageParams(), &pageShown.window));
        model.setStringList(texts());
        list = listShown.show(new QListView);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setModel(&model);
        // The list view lays its items out from a timer: let it run now, so
        // that the first step of the page is not charged with it.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    cells::ProviderContainer container;
    Shown pageShown;
    Shown listShown;
    TextPage *page = nullptr;
    QStringListModel model;
    QListView *list = nullptr;
};

void BM_ScrollStep(benchmark::State &state)
{
    PageViews views;
    double pageOffset = 0;
    int listOffset = 0;
    runSideBySide(
        state,
        [&] {
            ui::ScrollPosition *position = views.page->scrollView()->position();
            pageOffset = pageOffset + kViewSize.height() > position->metrics().maxScrollExtent ? 0
                                                                                      : pageOffset + kViewSize.height();
            position->jumpTo(pageOffset);
            settleFrame();
            views.pageShown.render();
        },
        [&] {
            QScrollBar *bar = views.list->verticalScrollBar();
            listOffset = listOffset + kViewSize.height() > bar->maximum() ? 0 : listOffset + kViewSize.height();
            bar->setValue(listOffset);
            // The list view's own repaint of its window, posted by the step:
            // left pending, the page's next settling would deliver it and be
            // charged with it.
            settleFrame();
            views.listShown.render();
        },
        "page_us", "list_view_us", "ratio_to_list_view");
    state.counters["bound"] = 2;
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

void BM_QueryLetter(benchmark::State &state)
{
    PageViews views;
    const QStringList all = texts();
    bool longer = true;
    bool scanLonger = true;
    runSideBySide(
        state,
        [&] {
            views.page->setQuery(longer ? QStringLiteral("match") : QStringLiteral("matc"));
            longer = !longer;
            settleFrame();
            views.pageShown.render();
        },
        [&] {
            const QString query = scanLonger ? QStringLiteral("match") : QStringLiteral("matc");
            scanLonger = !scanLonger;
            QStringList hits;
            for (const QString &text : all) {
                if (text.toLower().contains(query))
                    hits.append(text);
            }
            views.model.setStringList(hits);
            views.listShown.render();
        },
        "page_us", "plain_scan_us", "ratio_to_plain_scan");
    state.counters["bound"] = 3;
}
BENCHMARK(BM_QueryLetter)->Unit(benchmark::kMillisecond);

void BM_SelectionOpen(benchmark::State &state)
{
    using Sheet = form::SelectionSheet<QString>;
    QStringList values;
    for (int i = 0; i < kValues; ++i)
        values.append(QStringLiteral("value-%1").arg(i));
    const QString current = values.last();
    cells::ProviderContainer container;
    QStringListModel model(values);
    runSideBySide(
        state,
        [&] {
            Shown shown(&container);
            shown.show(makeScreen<Sheet>(Sheet::Params{
                .title = QStringLiteral("Type"),
                .sections = [&values](cells::Ref &) { return QList<form::SelectionSection<QString>>{{std::nullopt, values, {}}}; },
                .labelOf = [](const QString &v) { return v; },
                .labelBuilder = {},
                .selectedOf = [&current](cells::Ref &) { return std::optional<QString>(current); },
                .onSelected = [](const QString &) {},
                .emptyText = std::nullopt,
                .status = {},
                .removeSelected = false,
                .container = &container,
            }, &shown.window));
            QCoreApplication::processEvents();
            shown.render();
        },
        [&] {
            Shown shown;
            auto *list = shown.show(new QListView);
            list->setModel(&model);
            list->scrollTo(model.index(kValues - 1), QAbstractItemView::PositionAtCenter);
            QCoreApplication::processEvents();
            shown.render();
        },
        "sheet_us", "list_view_us", "ratio_to_list_view");
    state.counters["bound"] = 2;
}
BENCHMARK(BM_SelectionOpen)->Unit(benchmark::kMillisecond);

} // namespace listeditorbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    });
}
