// A scroll step of one viewport (800 px) over 10,000 proxy cards (200 groups
// of 50) painted by the proxy grid in a 1000 x 800 view, each card reading
// its live values from the cells, against a QListView with its default
// delegate over the same 10,000 names, side by side in the same iterations
// ("ratio_to_list_view"; below 1 means the grid is faster). A step is the
// scroll, the cells' work for the cards that came into view, and one render
// of the whole view into an image of its size.
#include "app/models/group.h"
#include "app/widgets/style/proxy_style.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/helpers/proxy_groups.h"
#include "bench/side_by_side.h"
#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>

namespace proxygridbench {

constexpr int kGroups = 200;
constexpr int kPerGroup = 50;
const QSize kViewSize(1000, 800);

QList<Group> groups()
{
    return benchhelpers::proxyGroups(kGroups, kPerGroup);
}

struct Views
{
    Views()
        : container(
              {profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1, .label = QStringLiteral("p")}})})
    {
        container.notifier(currentProfileIdProvider).setValue(1);
        const QList<Group> all = groups();
        container.notifier(groupsProvider).setValue(all);
        cells::provideContainer(&gridWindow, container);

        grid = new ProxyGrid(&gridWindow);
        const ui::Look look;
        const ProxyLineHeights lines = ProxyLineHeights::of(look.measure());
        ProxyGridContent content{.cardType = ProxyCardType::shrink,
                                 .columns = proxyColumnCount(kViewSize.width(), defaultProxyGrid.tabMargin,
                                                             ProxiesLayout::standard),
                                 .rowExtent = getRowExtent(lines, ProxyCardType::shrink)};
        QStringList names;
        for (const Group &g : all) {
            content.groups.append({g.name, g.type, g.testUrl, g.all});
            for (const Proxy &p : g.all)
                names.append(p.name);
        }
        grid->setContent(content);
        gridWindow.setAttribute(Qt::WA_DontShowOnScreen);
        gridWindow.resize(kViewSize);
        grid->setGeometry(QRect(QPoint(0, 0), kViewSize));
        gridWindow.show();

        names_.setStringList(names);
        listView = new QListView(&listWindow);
        listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        listView->setModel(&names_);
        listWindow.setAttribute(Qt::WA_DontShowOnScreen);
        listWindow.resize(kViewSize);
        listView->setGeometry(QRect(QPoint(0, 0), kViewSize));
        listWindow.show();
        QCoreApplication::processEvents();
    }

    cells::ProviderContainer container;
    QWidget gridWindow;
    QWidget listWindow;
    ProxyGrid *grid = nullptr;
    QListView *listView = nullptr;
    QStringListModel names_;
    QImage gridImage{kViewSize, QImage::Format_ARGB32_Premultiplied};
    QImage listImage{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

void BM_ScrollStep(benchmark::State &state)
{
    Views views;
    double gridOffset = 0;
    int listOffset = 0;
    runSideBySide(
        state,
        [&] {
            gridOffset += kViewSize.height();
            if (gridOffset > views.grid->extents().totalExtent() - kViewSize.height())
                gridOffset = 0;
            views.grid->jumpTo(gridOffset);
            views.grid->render(&views.gridImage);
        },
        [&] {
            QScrollBar *bar = views.listView->verticalScrollBar();
            listOffset = listOffset + kViewSize.height() > bar->maximum() ? 0 : listOffset + kViewSize.height();
            bar->setValue(listOffset);
            views.listView->render(&views.listImage);
        },
        "grid_us", "list_view_us", "ratio_to_list_view");
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

} // namespace proxygridbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        return true;
    });
}
