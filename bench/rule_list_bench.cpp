// The added-rules page in a 1000 x 800 view over 10,000 global rules of
// mixed types and targets, side by side in the same iterations against
// plain Qt (a ratio below 1 means the page is faster). A frame is the change,
// the events it posted (each side settles its own, so that neither pays for
// the other's repaint) and one render of the whole view into an image of its
// size:
//
// - BM_ScrollStep: one viewport scroll step, against a QListView with its
//   default delegate over the rules' line forms ("ratio_to_list_view",
//   bound 2);
// - BM_Query: a query that matches 1 % of the rules, typed alternately with
//   one letter more and less, against a plain lowered scan of each rule's
//   joined search fields feeding a QStringListModel ("ratio_to_plain_scan",
//   bound 3).
#include "app/views/config/rules/added_rules_view.h"

#include "app/l10n/l10n.h"
#include "app/providers/rules.h"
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

namespace rulelistbench {

constexpr int kRules = 10000;
const QSize kViewSize = benchhelpers::kBenchViewSize;

using benchhelpers::settleFrame;
using Shown = benchhelpers::ShownWindow;

// Mixed types and targets; every hundredth rule's payload holds "needle",
// so the query "needle" keeps 1 % of them ("needl" the same rows).
QList<Rule> rules()
{
    static const QList<Rule> made = [] {
        const QList<RuleAction> types{RuleAction::DOMAIN, RuleAction::DOMAIN_SUFFIX, RuleAction::DOMAIN_KEYWORD,
                                      RuleAction::IP_CIDR, RuleAction::PROCESS_NAME, RuleAction::DST_PORT};
        const QStringList targets{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "MATCH", "GLOBAL"};
        QList<Rule> out;
        out.reserve(kRules);
        for (int i = 0; i < kRules; ++i) {
            const RuleAction type = types.at(i % types.size());
            QString content;
            switch (type) {
            case RuleAction::IP_CIDR:
                content = QStringLiteral("10.%1.%2.0/24").arg(i / 256 % 256).arg(i % 256);
                break;
            case RuleAction::DST_PORT:
                content = QString::number(1000 + i % 60000);
                break;
            default:
                content = i % 100 == 0 ? QStringLiteral("needle-%1.example").arg(i)
                                       : QStringLiteral("host-%1.example").arg(i);
            }
            out.append(Rule{.id = i + 1,
                            .ruleAction = type,
                            .content = content,
                            .ruleTarget = targets.at(i % targets.size()),
                            .order = QStringLiteral("a%1").arg(i, 6, 10, QLatin1Char('0'))});
        }
        return out;
    }();
    return made;
}

// The global rules held in memory instead of read from a database file.
class HeldRules final : public GlobalRules
{
public:
    QCoro::Task<QList<Rule>> build(cells::Ref &) override { co_return rules(); }
};

QStringList lines()
{
    QStringList out;
    for (const Rule &rule : rules())
        out.append(rule.rawValue());
    return out;
}

struct PageViews
{
    PageViews()
        : container({globalRulesProvider.overrideWith([] { return std::make_shared<HeldRules>(); })})
        , pageShown(&container)
    {
        page = pageShown.show(makeScreen<AddedRulesView>(&pageShown.window));
        QElapsedTimer loading;
        loading.start();
        while (!page->content().arrived && loading.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        model.setStringList(lines());
        list = listShown.show(new QListView);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setModel(&model);
        // The list view lays its items out from a timer: let it run now.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    cells::ProviderContainer container;
    Shown pageShown;
    Shown listShown;
    AddedRulesView *page = nullptr;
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
            pageOffset = pageOffset + kViewSize.height() > position->metrics().maxScrollExtent
                             ? 0
                             : pageOffset + kViewSize.height();
            position->jumpTo(pageOffset);
            settleFrame();
            views.pageShown.render();
        },
        [&] {
            QScrollBar *bar = views.list->verticalScrollBar();
            listOffset = listOffset + kViewSize.height() > bar->maximum() ? 0 : listOffset + kViewSize.height();
            bar->setValue(listOffset);
            settleFrame();
            views.listShown.render();
        },
        "page_us", "list_view_us", "ratio_to_list_view");
    state.counters["bound"] = 2;
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

void BM_Query(benchmark::State &state)
{
    PageViews views;
    QStringList joined;
    for (const Rule &rule : rules())
        joined.append(rule.searchFields().join(u' '));
    bool longer = true;
    bool scanLonger = true;
    runSideBySide(
        state,
        [&] {
            views.page->setQuery(longer ? QStringLiteral("needle") : QStringLiteral("needl"));
            longer = !longer;
            settleFrame();
            views.pageShown.render();
        },
        [&] {
            const QString query = scanLonger ? QStringLiteral("needle") : QStringLiteral("needl");
            scanLonger = !scanLonger;
            QStringList hits;
            for (const QString &text : joined) {
                if (text.toLower().contains(query))
                    hits.append(text);
            }
            views.model.setStringList(hits);
            settleFrame();
            views.listShown.render();
        },
        "page_us", "plain_scan_us", "ratio_to_plain_scan");
    state.counters["bound"] = 3;
}
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond);

} // namespace rulelistbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    });
}
