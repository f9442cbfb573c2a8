// The icon picker's hot paths, each side by side in the same iterations
// with a plain baseline (a ratio below 1 means ours is faster):
//
// - BM_MatchNames: `matchIconNames` of 20,000 icon names against
//   "Streaming US", against a scan that lower-cases each name and tests
//   QString::contains with the lower-cased group name
//   ("ratio_to_plain_scan", bound 3);
// - BM_SearchTwoWords: the search of "netflix hk" over the tabs of 20,000
//   icons, whose lower-cased texts are made with the tabs, against a scan
//   that lower-cases each raw label and tests both words
//   ("ratio_to_plain_scan", bound 1);
// - BM_GridScroll: one viewport of scrolling through a 10,000-icon set in
//   the icon grid and one render of the view, against a QListView in icon
//   mode holding the same items ("ratio_to_list_view", bound 1).
#include "app/l10n/l10n.h"
#include "app/models/icon_set.h"
#include "app/views/profiles/custom/icon_picker/icon_picker_content.h"
#include "app/widgets/grid/icon_grid.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "app/widgets/scroll/scroll.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/cells/task.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace iconpickerbench {

const QSize kViewSize(1000, 800);

// Names of the kind icon sets hold: a service or a place, a variant, a
// number; every hundredth one a Netflix HK icon.
QList<IconSetIcon> icons(int count)
{
    static const char *stems[] = {"Streaming", "YouTube", "Hong_Kong", "United_States", "Telegram", "Spotify",
                                  "Disney_Plus", "Apple_TV", "Google", "Japan"};
    QList<IconSetIcon> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString stem = i % 100 == 0 ? QStringLiteral("Netflix_HK") : QString::fromLatin1(stems[i % 10]);
        const QString name = QStringLiteral("%1_%2.png").arg(stem).arg(i);
        out.append(IconSetIcon{.name = name, .url = QStringLiteral("https://icons.test/") + name});
    }
    return out;
}

void BM_MatchNames(benchmark::State &state)
{
    QStringList names;
    for (const IconSetIcon &icon : icons(20000))
        names.append(icon.name);
    const QString group = QStringLiteral("Streaming US");
    qsizetype sink = 0;
    runSideBySide(
        state, [&] { sink += matchIconNames(names, group).size(); },
        [&] {
            const QString lowered = group.toLower();
            qsizetype hits = 0;
            for (const QString &name : names) {
                if (name.toLower().contains(lowered))
                    ++hits;
            }
            sink += hits;
        },
        "match_us", "plain_scan_us", "ratio_to_plain_scan");
    benchmark::DoNotOptimize(sink);
    state.counters["bound"] = 3;
}
BENCHMARK(BM_MatchNames)->Unit(benchmark::kMicrosecond);

void BM_SearchTwoWords(benchmark::State &state)
{
    const QList<IconSet> sets{IconSet{.id = 1, .name = QStringLiteral("Big"), .icons = icons(20000)}};
    const QList<IconSource> sources = sourcesOf(sets, {}, QStringLiteral("none"), {}, currentAppLocalizations());
    const SearchQuery query(QStringLiteral("netflix hk"));
    QStringList labels;
    for (const IconSetIcon &icon : sets.first().icons)
        labels.append(icon.label());
    qsizetype sink = 0;
    runSideBySide(
        state, [&] { sink += searchResults(sources, query).size(); },
        [&] {
            qsizetype hits = 0;
            for (const QString &label : labels) {
                const QString lowered = label.toLower();
                if (lowered.contains(QStringLiteral("netflix")) && lowered.contains(QStringLiteral("hk")))
                    ++hits;
            }
            sink += hits;
        },
        "search_us", "plain_scan_us", "ratio_to_plain_scan");
    benchmark::DoNotOptimize(sink);
    state.counters["bound"] = 1;
}
BENCHMARK(BM_SearchTwoWords)->Unit(benchmark::kMicrosecond);

// A window that shows one widget at the view's size, off screen.
struct Shown
{
    Shown()
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(kViewSize);
    }
    template <class W>
    W *show(W *widget)
    {
        widget->setParent(&window);
        widget->setGeometry(QRect(QPoint(0, 0), kViewSize));
        window.show();
        widget->show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return widget;
    }
    void render() { window.render(&image); }

    QWidget window;
    QImage image{kViewSize, QImage::Format_ARGB32_Premultiplied};
};

void settleFrame()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every icon is the same small PNG, read from memory as the icon file cache
// would hand it over once it holds the file. At the 40 x 40 the tiles and
// the list draw, the 10,000 buffers stay within the memory cache's budget:
// at 64 x 64 (2 KB each) a fifth of them were evicted again, and the
// scrolling measured the cache reading each file once more.
QByteArray badgePng()
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x7C, 0x3A, 0xED));
    painter.drawEllipse(image.rect().adjusted(1, 1, -1, -1));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QCoro::AsyncGenerator<QByteArray> readFromMemory(QString)
{
    static const QByteArray png = badgePng();
    QByteArray bytes = png;
    co_yield bytes;
}

void BM_GridScroll(benchmark::State &state)
{
    const RemoteIconReader previous = setRemoteIconReader(&readFromMemory);
    const QList<IconSetIcon> set = icons(10000);
    IconGridContent content;
    for (const IconSetIcon &icon : set)
        content.items.append({.url = icon.url, .label = icon.label()});

    Shown gridShown;
    auto *scroll = new ScrollView;
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 0, 16, 0);
    auto *grid = new IconGrid;
    grid->setContent(content);
    layout->addWidget(grid);
    scroll->setWidget(column);
    gridShown.show(scroll);
    // Every icon's bytes are in the memory cache before the first step, as
    // they are for a set shown before.
    for (const IconGridItem &item : content.items) {
        auto loading = loadRemoteIcon(item.url);
        cells::spawn([](QCoro::AsyncGenerator<IconBytes> stream) -> QCoro::Task<> {
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            }
        }(std::move(loading)), QStringLiteral("warm icon"));
    }

    QPixmap picture(40, 40);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setBrush(QColor(0x7C, 0x3A, 0xED));
        painter.drawEllipse(picture.rect().adjusted(1, 1, -1, -1));
    }
    QStandardItemModel model;
    for (const IconGridItem &item : content.items) {
        auto *row = new QStandardItem(QIcon(picture), item.label);
        row->setToolTip(item.label);
        model.appendRow(row);
    }
    Shown listShown;
    auto *list = listShown.show(new QListView);
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setGridSize(QSize(96, 96));
    list->setIconSize(QSize(40, 40));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setModel(&model);
    // Both lay out from the event loop: let it run before the first step.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (remoteIcons().keys().size() != content.items.size())
        state.SkipWithError("the icons' bytes do not all fit in the memory cache");

    double gridOffset = 0;
    int listOffset = 0;
    runSideBySide(
        state,
        [&] {
            ui::ScrollPosition *position = scroll->position();
            gridOffset = gridOffset + kViewSize.height() > position->metrics().maxScrollExtent
                             ? 0
                             : gridOffset + kViewSize.height();
            position->jumpTo(gridOffset);
            settleFrame();
            gridShown.render();
        },
        [&] {
            QScrollBar *bar = list->verticalScrollBar();
            listOffset = listOffset + kViewSize.height() > bar->maximum() ? 0 : listOffset + kViewSize.height();
            bar->setValue(listOffset);
            // The list's window repaints its scrolled view now, in its own
            // time: left posted, the grid's next settling would pay for it.
            QCoreApplication::sendPostedEvents(&listShown.window, QEvent::UpdateRequest);
            listShown.render();
        },
        "grid_us", "list_view_us", "ratio_to_list_view");
    state.counters["bound"] = 1;
    setRemoteIconReader(previous);
}
BENCHMARK(BM_GridScroll)->Unit(benchmark::kMillisecond);

} // namespace iconpickerbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv, [] {
        ui::setReduceMotion(true);
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    });
}
