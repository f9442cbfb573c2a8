// The member picker of the custom-profile forms opened over 2,000 custom
// proxies in a 1000 x 800 view with "Local proxies" unfolded (build, first
// paint, one viewport scroll and its paint), side by side in the same
// iterations against a QListView over the same names with the same steps
// ("ratio_to_list_view", bound 2; below 1 the picker is faster).
#include "app/l10n/l10n.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/editor_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/views/profiles/custom/member_picker_view.h"
#include "app/widgets/lists/collapsible_section.h"
#include "app/widgets/scroll/scroll.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/helpers/shown_window.h"
#include "bench/side_by_side.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace memberpickerbench {

// Builds, paints, scrolls and repaints two windows in turn, one with the member picker and one
// with a plain list view. The data, the provider container and the string model are made once,
// before the comparison starts, while windows and views are made afresh in each pass and go away
// at its end. The picker finds its section by its localized title, so the language has to be
// loaded before the benchmarks run.
constexpr int kProxies = 2000;
const QSize kViewSize = benchhelpers::kBenchViewSize;

using benchhelpers::settleFrame;
using Shown = benchhelpers::ShownWindow;

// Ids run from 1 to 2000, and only the name differs between the definitions. Names are zero-padded
// to four digits, so i = 7 gives "node-0007".
QList<CustomProxy> proxies()
{
    QList<CustomProxy> out;
    out.reserve(kProxies);
    for (int i = 0; i < kProxies; ++i) {
        const std::string name = QStringLiteral("node-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
        out.append(CustomProxy{.id = i + 1,
                               .definition = JsonMap(Json{{"name", name}, {"type", "http"}, {"server", "127.0.0.1"},
                                                          {"port", 8080}}),
                               .order = QStringLiteral("a%1").arg(i)});
    }
    return out;
}

// Must format names exactly as proxies() does, or the two views would draw different texts.
QStringList names()
{
    QStringList out;
    for (int i = 0; i < kProxies; ++i)
        out.append(QStringLiteral("node-%1").arg(i, 4, 10, QLatin1Char('0')));
    return out;
}

void BM_PickerOpen(benchmark::State &state)
{
    // Fixed values stand in for the providers, so no pass depends on stored profiles. The -1 key
    // has to match the id handed to the picker below, otherwise this override would not apply to
    // it.
    cells::ProviderContainer container({
        proxyGroupProvider.overrideWithValue(ProxyGroup{.id = 1, .name = QStringLiteral("G")}),
        customProxiesProvider.overrideWithValue(proxies()),
        profilesProvider.overrideWithValue(QList<Profile>{}),
        customProfileDataProvider(-1).overrideWithValue(std::optional<CustomProfileData>()),
    });
    QStringListModel model(names());
    // Drops the edits, so the group stays the same for every pass.
    const MemberPicker::GroupUpdate update = [](const std::function<ProxyGroup(const ProxyGroup &)> &) {};
    runSideBySide(
        state,
        [&] {
            Shown shown(&container);
            MemberPicker *picker =
                shown.show(makeScreen<MemberPicker>(GroupMembers{}, update, container, -1, &shown.window));
            // Without a section of that title nothing is unfolded, and the pass goes on with the
            // section as it was built.
            if (SliverCollapsibleSection *local = picker->sectionOf(currentAppLocalizations().localProxies()))
                local->toggle();
            settleFrame();
            shown.render();
            picker->scrollView()->position()->jumpTo(kViewSize.height());
            settleFrame();
            shown.render();
        },
        [&] {
            Shown shown;
            auto *list = shown.show(new QListView);
            // Makes the scroll bar count pixels. Per item, the value set below would mean rows
            // instead of one viewport height.
            list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            // The view does not take ownership, so one model serves every pass and must outlive
            // the views.
            list->setModel(&model);
            QCoreApplication::processEvents();
            shown.render();
            // setValue clamps to the bar's range, so the rows must be laid out before this step.
            list->verticalScrollBar()->setValue(kViewSize.height());
            settleFrame();
            shown.render();
        },
        "picker_us", "list_view_us", "ratio_to_list_view");
    // Only reported next to the ratio; nothing here compares the two.
    state.counters["bound"] = 2;
}
BENCHMARK(BM_PickerOpen)->Unit(benchmark::kMillisecond);

} // namespace memberpickerbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    });
}
