// The icon-set preview's search over a 10,000-icon set in a 1000 x 800
// view, its icons in the icon cache already, side by side in the same
// iterations against a plain scan (a ratio below 1 means the preview is
// faster). A step is one more letter typed, alternately "flag 1" and
// "flag 12" (the labels of "flag_1.png" ...):
//
// - the preview: the filter over the labels lower-cased once per set
//   (iconsetspage::shownIndexes) and the icon grid's new content of the
//   labels kept with the set (gridItemsOf), then one render of the view;
// - the plain scan: each icon's label lower-cased again and tested with
//   `contains`, feeding a QStringListModel shown in a QListView, then one
//   render of that view ("ratio_to_plain_scan", bound 2).
#include "app/views/config/icon_sets/icon_sets_content.h"
#include "app/widgets/grid/icon_grid.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "app/widgets/scroll/scroll.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/ui/motion/motion.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

namespace iconsetpreviewbench {

constexpr int kIcons = 10000;
const QSize kViewSize(1000, 800);

// Every icon's bytes, as the icon file cache gives them once downloaded.
QByteArray iconBytes()
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x7C, 0x3A, 0xED));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QCoro::AsyncGenerator<QByteArray> cachedIcon(QString)
{
    static const QByteArray stored = iconBytes();
    QByteArray bytes = stored;
    co_yield bytes;
}

IconSet bigSet()
{
    IconSet set{.id = 1, .name = QStringLiteral("Big")};
    set.icons.reserve(kIcons);
    for (int i = 0; i < kIcons; ++i) {
        const QString name = QStringLiteral("flag_%1.png").arg(i);
        set.icons.append({.name = name, .url = QStringLiteral("https://icons.test/") + name});
    }
    return set;
}

// Renders a widget into an image of its size, as a frame would.
struct Shown
{
    QWidget *widget;
    QImage image{kViewSize, QImage::Format_ARGB32_Premultiplied};
    void render()
    {
        QCoreApplication::processEvents();
        widget->render(&image);
    }
};

void BM_SearchLetter(benchmark::State &state)
{
    const IconSet set = bigSet();
    const iconsetspage::IconSetPreviewContent content = iconsetspage::previewOf(set);

    QWidget gridHost;
    gridHost.resize(kViewSize);
    auto *scroll = new ScrollView(&gridHost);
    scroll->resize(kViewSize);
    auto *grid = new IconGrid;
    scroll->setWidget(grid);
    gridHost.show();
    Shown gridShown{&gridHost};

    QListView list;
    list.resize(kViewSize);
    QStringListModel model;
    list.setModel(&model);
    list.show();
    Shown listShown{&list};

    bool longer = true;
    bool scanLonger = true;
    runSideBySide(
        state,
        [&] {
            const SearchQuery query(longer ? QStringLiteral("flag 12") : QStringLiteral("flag 1"));
            longer = !longer;
            grid->setContent({.items = iconsetspage::gridItemsOf(content, iconsetspage::shownIndexes(content, query))});
            gridShown.render();
        },
        [&] {
            const QString query = scanLonger ? QStringLiteral("flag 12") : QStringLiteral("flag 1");
            scanLonger = !scanLonger;
            QStringList hits;
            for (const IconSetIcon &icon : set.icons) {
                const QString label = icon.label();
                if (label.toLower().contains(query))
                    hits.append(label);
            }
            model.setStringList(hits);
            listShown.render();
        },
        "preview_us", "plain_scan_us", "ratio_to_plain_scan");
    state.counters["bound"] = 2;
}
BENCHMARK(BM_SearchLetter)->Unit(benchmark::kMillisecond);

} // namespace iconsetpreviewbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        // The icons were downloaded before: read from the cache at once.
        (void)setRemoteIconReader(&iconsetpreviewbench::cachedIcon);
        return true;
    });
}
