// One traffic tick (a new speed sample, the totals and the run time) on a
// 1120 px dashboard of every card offered here, the cells updated, the
// frame's parts run and the window's dirty regions painted offscreen,
// against repainting the network-speed card alone, side by side in the
// same iterations ("ratio_to_speed_card"). Only the cards that follow the
// changed cells repaint, so the tick should cost a few speed cards.
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/dashboard_view.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace dashboardbench {

using namespace std::chrono_literals;

// A 1120 px grid inside the page padding.
const QSize kWindow(1152, 1400);

struct Page
{
    Page()
    {
        new ui::FrameTickerScope(&window, &frames);
        cells::provideContainer(&window, container);
        new ui::WindowScopes(&window, std::make_shared<const ui::Look>());
        window.resize(kWindow);
        auto *navigator = new ui::Navigator(&window);
        navigator->setGeometry(QRect(QPoint(0, 0), kWindow));
        view = makeScreen<DashboardView>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(view));
        window.show();
        settle();
        container.notifier(profilesProvider).setValue(QList<Profile>{Profile{.id = 1}});
        QList<DashboardWidget> every;
        for (DashboardWidget kind : allDashboardWidgets()) {
            if (isOfferedHere(kind))
                every.append(kind);
        }
        container.notifier(appSettingProvider).update([&every](const AppSettingProps &props) {
            AppSettingProps next = props;
            next.dashboardWidgets = every;
            return next;
        });
        container.notifier(runTimeProvider).setValue(qint64(0));
        settle();
        speed = view->cardOf(DashboardWidget::networkSpeed);
    }

    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    // The cells of one second of traffic, then one frame and its paints.
    void tick()
    {
        ++second;
        container.notifier(trafficsProvider)
            .addTraffic(Traffic{.up = 1000 + (second % 7) * 900, .down = 20'000 + (second % 5) * 7'000});
        container.notifier(totalTrafficProvider).setValue(Traffic{.up = second * 4'000, .down = second * 40'000});
        container.notifier(runTimeProvider).setValue(second * 1000);
        clock.advance(16ms);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    cells::ProviderContainer container;
    // Last: the window and its widgets go before what they use.
    QWidget window;
    DashboardView *view = nullptr;
    QWidget *speed = nullptr;
    qint64 second = 0;
};

void BM_TrafficTick(benchmark::State &state)
{
    Page page;
    runSideBySide(
        state, [&] { page.tick(); }, [&] { page.speed->repaint(); }, "tick_us", "speed_card_us",
        "ratio_to_speed_card");
}
BENCHMARK(BM_TrafficTick)->Unit(benchmark::kMicrosecond);

} // namespace dashboardbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
