// Opening the proxies page on 200 groups of 50 proxies to its first painted
// frame (the page made, laid out in a 1000 x 800 window and rendered once
// into an image of its size), in the tab layout and in the list layout with
// every group expanded, each against filling a QStandardItemModel with the
// same 10,000 names and painting a QListView of it once, side by side in the
// same iterations ("ratio_to_list_view"; below 1 means the page is faster).
#include "app/models/group.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/proxies/proxies_view.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/helpers/proxy_groups.h"
#include "bench/side_by_side.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/motion.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

namespace proxiespagebench {

constexpr int kGroups = 200;
constexpr int kPerGroup = 50;
const QSize kViewSize(1000, 800);

QList<Group> groups()
{
    return benchhelpers::proxyGroups(kGroups, kPerGroup);
}

// The cells of a profile with every group expanded, and the names of all
// proxies for the baseline.
struct Cells
{
    explicit Cells(ProxiesType type)
        : container({profilesProvider.overrideWithValue(QList<Profile>{profile()})})
    {
        // Held as the app-state manager holds the settings.
        settings = container.listen(configProvider, [](const Config &) {});
        container.notifier(currentProfileIdProvider).setValue(1);
        container.notifier(groupsProvider).setValue(all);
        auto &style = container.notifier(proxiesStyleSettingProvider);
        style.setValue(style.value().copyWith([type](ProxiesStyleProps &p) { p.type = type; }));
        for (const Group &g : all)
            for (const Proxy &p : g.all)
                names.append(p.name);
    }

    [[nodiscard]] Profile profile() const
    {
        Profile p{.id = 1, .label = QStringLiteral("p")};
        for (const Group &g : all)
            static_cast<void>(p.unfoldSet.insert(g.name));
        return p;
    }

    QList<Group> all = groups();
    cells::ProviderContainer container;
    cells::Subscription settings;
    QStringList names;
};

void openPage(Cells &cells, QImage &image)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    cells::provideContainer(&window, cells.container);
    window.resize(kViewSize);
    auto *page = makeScreen<ProxiesView>(&window);
    page->setGeometry(QRect(QPoint(0, 0), kViewSize));
    window.show();
    QCoreApplication::sendPostedEvents();
    window.render(&image);
}

void paintList(const QStringList &names, QImage &image)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(kViewSize);
    QStandardItemModel model;
    for (const QString &name : names)
        model.appendRow(new QStandardItem(name));
    auto *view = new QListView(&window);
    view->setUniformItemSizes(true);
    view->setModel(&model);
    view->setGeometry(QRect(QPoint(0, 0), kViewSize));
    window.show();
    QCoreApplication::sendPostedEvents();
    window.render(&image);
}

void openSideBySide(benchmark::State &state, ProxiesType type)
{
    Cells cells(type);
    QImage pageImage(kViewSize, QImage::Format_ARGB32_Premultiplied);
    QImage listImage(kViewSize, QImage::Format_ARGB32_Premultiplied);
    runSideBySide(
        state, [&] { openPage(cells, pageImage); }, [&] { paintList(cells.names, listImage); }, "page_us",
        "list_view_us", "ratio_to_list_view");
}

void BM_OpenTabLayout(benchmark::State &state)
{
    openSideBySide(state, ProxiesType::tab);
}
BENCHMARK(BM_OpenTabLayout)->Unit(benchmark::kMillisecond);

void BM_OpenListLayoutAllExpanded(benchmark::State &state)
{
    openSideBySide(state, ProxiesType::list);
}
BENCHMARK(BM_OpenListLayoutAllExpanded)->Unit(benchmark::kMillisecond);

} // namespace proxiespagebench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
