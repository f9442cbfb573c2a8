// The proxies list layout's grid with a group of 10,000 proxies among 20
// groups of 50, in a 1000 x 800 view, each step timed up to one render of the
// whole view, as a ratio to one frame (16.7 ms; below 1 fits in a frame):
// - expanding the large group (its header row at the top, its cards below),
//   and collapsing it again;
// - a change of the bottom padding alone while it is expanded, as an inset
//   that animates makes one on every frame.
#include "app/models/group.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/shared/proxies/proxies_list_content.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/widgets/style/proxy_style.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/helpers/proxy_groups.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>

namespace proxygroupexpandbench {

constexpr int kLarge = 10000;
const QSize kViewSize(1000, 800);
// In microseconds, the unit report() works in: 1,000 ms over 60 frames is about 16.7 ms.
constexpr double kFrameUs = 16'700;

// A shown grid whose content the benchmarks swap as a whole. All 21 groups keep their header in
// every content; expanding only adds the first group's 10,000 cards, so the other twenty groups
// weigh on the timings as headers alone.
struct Scene
{
    Scene()
        : container(
              {profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1, .label = QStringLiteral("p")}})})
    {
        // The large group must stay at index 0, as content() picks the group to expand by that
        // index.
        QList<Group> all = benchhelpers::proxyGroups(1, kLarge);
        all.first().name = QStringLiteral("Large");
        all.append(benchhelpers::proxyGroups(20, 50));
        container.notifier(currentProfileIdProvider).setValue(1);
        container.notifier(groupsProvider).setValue(all);
        cells::provideContainer(&window, container);
        // content() reads both groups and base, so both must be filled before the first
        // setContent() below.
        groups = all;

        grid = new ProxyGrid(&window);
        const ui::Look look;
        const ProxyLineHeights lines = ProxyLineHeights::of(look.measure());
        base = ProxyGridContent{.cardType = ProxyCardType::expand,
                                .columns = proxyColumnCount(kViewSize.width(), defaultProxyGrid.listMargin,
                                                            ProxiesLayout::standard),
                                .sidePadding = 18,
                                .topPadding = 8,
                                .bottomPadding = 16,
                                .rowExtent = getRowExtent(lines, ProxyCardType::expand),
                                .headerExtent = groupHeaderExtent(lines)};
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(kViewSize);
        grid->setGeometry(QRect(QPoint(0, 0), kViewSize));
        grid->setContent(content(false));
        window.show();
        // Lets the events from showing the window run here, so that they don't land in the first
        // timed step.
        QCoreApplication::processEvents();
    }

    // Starts from a copy of base, whose own group list stays empty, so calls don't pile up groups.
    // A group that isn't expanded gets an empty proxy list but still has its header.
    [[nodiscard]] ProxyGridContent content(bool expanded, double bottom = 16) const
    {
        ProxyGridContent out = base;
        out.bottomPadding = bottom;
        for (int g = 0; g < groups.size(); ++g)
            out.groups.append({.name = groups[g].name,
                               .type = groups[g].type,
                               .testUrl = groups[g].testUrl,
                               .proxies = g == 0 && expanded ? groups[g].all : QList<Proxy>{},
                               .header = true});
        return out;
    }

    // Returns only once the view is painted, so clock readings around a call cover the new
    // content, its posted events and the painting.
    void show(const ProxyGridContent &next)
    {
        grid->setContent(next);
        // The cards' parts flush after the frame.
        QCoreApplication::sendPostedEvents();
        grid->render(&image);
    }

    // Declared before the window, so it is destroyed after the window and the grid, which the
    // window owns as its child.
    cells::ProviderContainer container;
    QList<Group> groups;
    QWidget window;
    ProxyGrid *grid = nullptr;
    ProxyGridContent base;
    QImage image{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

using Clock = std::chrono::steady_clock;

// Call it after the loop, since it divides by the iterations run. A total of 33,400 µs over 4
// iterations gives 8,350 µs, a ratio of 0.5.
void report(benchmark::State &state, const char *name, Clock::duration total)
{
    const double us = std::chrono::duration<double, std::micro>(total).count() / double(state.iterations());
    state.counters[std::string(name) + "_us"] = us;
    state.counters[std::string(name) + "_ratio_to_frame"] = us / kFrameUs;
}

void BM_ExpandAndCollapseGroupOf10000(benchmark::State &state)
{
    Scene scene;
    // Both contents are made before the loop, so the timings leave out building the group lists.
    const ProxyGridContent collapsed = scene.content(false);
    const ProxyGridContent expanded = scene.content(true);
    Clock::duration expand{};
    Clock::duration collapse{};
    // The scene starts collapsed and each iteration ends collapsed, so every expand step is a real
    // change.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.show(expanded);
        const auto t1 = Clock::now();
        scene.show(collapsed);
        const auto t2 = Clock::now();
        expand += t1 - t0;
        collapse += t2 - t1;
    }
    report(state, "expand", expand);
    report(state, "collapse", collapse);
}
BENCHMARK(BM_ExpandAndCollapseGroupOf10000)->Unit(benchmark::kMillisecond);

void BM_BottomPaddingStepWithGroupOf10000Expanded(benchmark::State &state)
{
    Scene scene;
    const ProxyGridContent a = scene.content(true, 16);
    const ProxyGridContent b = scene.content(true, 17);
    // Expands the group outside the timing. With a shown and flip false, the first timed step goes
    // to b and the next back to a, so no step sets the padding that is already there.
    scene.show(a);
    bool flip = false;
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.show(flip ? a : b);
        total += Clock::now() - t0;
        flip = !flip;
    }
    report(state, "step", total);
}
BENCHMARK(BM_BottomPaddingStepWithGroupOf10000Expanded)->Unit(benchmark::kMillisecond);

} // namespace proxygroupexpandbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
