// One frame of the popup morph for a 280 × 320 menu at content 0.5 (the
// card shadows with their masks, the surface, the anchor's snapshot and the
// content's snapshot blurred by σ = 4 under its transform), against drawing
// the content's snapshot plainly at the same place, side by side in the same
// iterations ("ratio_to_plain"). The surface changes size every frame of a
// real morph, so the shadow masks are made anew in each iteration here too.
#include "app/widgets/popups/popup.h"
#include "app/widgets/popups/popup_menu.h"
#include "bench/helpers/gui_bench_main.h"
#include "platform/ui/look/look.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace popupmorphbench {

constexpr QSize kPopup(280, 320);

QImage contentSnapshot(QMargins &margins)
{
    QList<CommonPopupMenuItem> items;
    for (int i = 0; i < 7; ++i)
        items.push_back({.label = QStringLiteral("Menu entry %1").arg(i + 1), .onPressed = [] {}});
    CommonPopupMenu menu(items);
    margins = menu.paintMargins();
    menu.resize(kPopup + QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
    QImage image(menu.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    menu.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void BM_MorphFrameVsPlainSnapshot(benchmark::State &state)
{
    const ui::Look look;
    PopupMorphFrame frame;
    QImage content = contentSnapshot(frame.margins);
    QImage anchor(48, 48, QImage::Format_ARGB32_Premultiplied);
    anchor.fill(QColor(200, 180, 240));
    frame.anchor = QRectF(232, 8, 48, 48);
    frame.popup = QSizeF(kPopup);
    frame.grow = frame.moveX = frame.moveY = 0.9;
    frame.content = 0.5;
    frame.sourceColor = QColor(200, 180, 240);
    frame.surfaceColor = look.color(&colour::ColorScheme::surfaceContainer);
    frame.shadows = cardShadows(look);
    frame.sourceImage = &anchor;
    frame.contentImage = &content;
    QImage canvas(600, 600, QImage::Format_ARGB32_Premultiplied);

    using Clock = std::chrono::steady_clock;
    Clock::duration morphTime{};
    Clock::duration plainTime{};
    int step = 0;
    for (auto _ : state) {
        // A size that differs by a pixel: no mask from the cache.
        frame.grow = 0.9 + 0.001 * (step++ % 50);
        const auto t0 = Clock::now();
        {
            canvas.fill(Qt::white);
            QPainter p(&canvas);
            p.translate(100, 100);
            popupmorph::paint(p, frame);
        }
        const auto t1 = Clock::now();
        {
            canvas.fill(Qt::white);
            QPainter p(&canvas);
            p.translate(100, 100);
            p.drawImage(QPointF(-frame.margins.left(), -frame.margins.top()), content);
        }
        const auto t2 = Clock::now();
        morphTime += t1 - t0;
        plainTime += t2 - t1;
        benchmark::DoNotOptimize(canvas.constBits());
    }
    const double runs = double(state.iterations());
    state.counters["morph_us"] = std::chrono::duration<double, std::micro>(morphTime).count() / runs;
    state.counters["plain_us"] = std::chrono::duration<double, std::micro>(plainTime).count() / runs;
    state.counters["ratio_to_plain"] = double(morphTime.count()) / double(plainTime.count());
}
BENCHMARK(BM_MorphFrameVsPlainSnapshot)->Unit(benchmark::kMillisecond);

} // namespace popupmorphbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv);
}
