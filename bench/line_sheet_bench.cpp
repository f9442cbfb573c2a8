// The simple home's line sheet opened on a group of 2,000 proxies with live
// delays (every row has a delay, every tenth a test under way) in a
// 640 x 800 view: build, first paint, one scroll step of a viewport and its
// paint, side by side in the same iterations against a QListView with its
// default delegate over the same names with the same steps
// ("ratio_to_list_view", bound 2; below 1 the sheet is faster).
#include "app/models/group.h"
#include "app/models/proxies_view_state.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "app/views/simple_home/line_sheet.h"
#include "app/widgets/account_portal/lm_line_list.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/helpers/shown_window.h"
#include "bench/side_by_side.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/motion.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace linesheetbench {

constexpr int kProxies = 2000;
const QSize kViewSize(640, 800);

QStringList names()
{
    QStringList out;
    out.reserve(kProxies);
    for (int i = 0; i < kProxies; ++i)
        out.append(QStringLiteral("node-%1").arg(i, 4, 10, QLatin1Char('0')));
    return out;
}

int indexOf(const QString &name) { return name.mid(5).toInt(); }

Group lineGroup()
{
    Group group;
    group.name = QStringLiteral("Proxy");
    group.type = GroupType::Selector;
    for (const QString &name : names())
        group.all.append(Proxy{.name = name});
    return group;
}

void settleFrame()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_LineSheetOpen(benchmark::State &state)
{
    cells::ProviderContainer container({
        currentGroupsStateProvider.overrideWithValue(GroupsState{.value = {lineGroup()}}),
        selectedProxyNameProvider.overrideWith([](cells::Ref &, const QString &) -> std::optional<QString> {
            return QStringLiteral("node-0003");
        }),
        delayProvider.overrideWith([](cells::Ref &, const DelayKey &key) -> std::optional<qint64> {
            return 40 + indexOf(key.proxyName) % 700;
        }),
        delayTestPhaseProvider.overrideWith([](cells::Ref &, const DelayKey &key) -> std::optional<DelayTestPhase> {
            if (indexOf(key.proxyName) % 10 == 0)
                return DelayTestPhase::running;
            return std::nullopt;
        }),
    });
    QStringListModel model(names());
    bool checked = false;
    runSideBySide(
        state,
        [&] {
            benchhelpers::ShownWindow shown(&container, kViewSize);
            LmLineSheet *sheet = shown.show(makeScreen<LmLineSheet>(QStringLiteral("Proxy"), &shown.window));
            settleFrame();
            shown.render();
            LmLineList *list = sheet->list();
            list->jumpTo(list->scrollOffset() + list->viewport()->height());
            settleFrame();
            shown.render();
            if (!checked) {
                // The rows carry their live content: the bench measures the
                // sheet as a user sees it.
                const LmLineRowContent *last = list->rowContent(QStringLiteral("node-1999"));
                if (list->names().size() != kProxies || !last || !last->delay)
                    state.SkipWithError("the sheet did not show the group's rows with their delays");
                checked = true;
            }
        },
        [&] {
            benchhelpers::ShownWindow shown(nullptr, kViewSize);
            auto *list = shown.show(new QListView);
            list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            list->setModel(&model);
            settleFrame();
            shown.render();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + list->viewport()->height());
            settleFrame();
            shown.render();
        },
        "sheet_us", "list_view_us", "ratio_to_list_view");
    state.counters["bound"] = 2;
}
BENCHMARK(BM_LineSheetOpen)->Unit(benchmark::kMillisecond);

} // namespace linesheetbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
