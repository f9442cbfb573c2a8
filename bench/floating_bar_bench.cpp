// 300 frames of a lifted five-slot floating navigation bar with its lens
// between two slots (the content outside the lens, the tinted inside
// through the kept image, the whole bar through the swell), against the
// same bar painted without the tint, side by side in the same iterations
// ("ratio_to_untinted").
#include "app/widgets/navigation/floating_navigation_bar.h"
#include "bench/helpers/gui_bench_main.h"
#include "platform/ui/motion/motion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <chrono>

namespace floatingbarbench {

constexpr int kFrames = 300;

Glyph ringGlyph()
{
    return Glyph({GlyphCircle{.cx = 12, .cy = 12, .radius = 8}});
}

void send(QWidget *bar, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, bar->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &event);
}

// A bar 318 px wide, pressed on its first slot and slid to 1.5 slots.
std::unique_ptr<FloatingNavigationBar> liftedBar()
{
    NavigationDockDestinations destinations;
    for (const char *label : {"Home", "Proxies", "Profiles", "Requests", "Tools"})
        destinations.push_back({ringGlyph(), QString::fromLatin1(label)});
    auto bar = std::make_unique<FloatingNavigationBar>(FloatingNavigationBar::Content{destinations, 0},
                                                       [](int) {});
    bar->setGeometry(FloatingNavigationBar::geometryFor(QRect(0, 0, 318, 62)));
    const QRectF pill = bar->barRect();
    const double slot = (pill.width() - 8) / 5;
    const double y = pill.center().y();
    send(bar.get(), QEvent::MouseButtonPress, QPointF(pill.left() + 4 + slot / 2, y), Qt::LeftButton, Qt::LeftButton);
    send(bar.get(), QEvent::MouseMove, QPointF(pill.left() + 4 + 2 * slot, y), Qt::NoButton, Qt::LeftButton);
    return bar;
}

void BM_LiftedBarFramesVsUntinted(benchmark::State &state)
{
    ui::setReduceMotion(true);
    const auto tinted = liftedBar();
    const auto plain = liftedBar();
    plain->setTintEnabled(false);
    QImage canvas(tinted->size(), QImage::Format_ARGB32_Premultiplied);

    using Clock = std::chrono::steady_clock;
    Clock::duration tintedTime{};
    Clock::duration plainTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            canvas.fill(Qt::white);
            tinted->render(&canvas);
        }
        const auto t1 = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            canvas.fill(Qt::white);
            plain->render(&canvas);
        }
        const auto t2 = Clock::now();
        tintedTime += t1 - t0;
        plainTime += t2 - t1;
        benchmark::DoNotOptimize(canvas.constBits());
    }
    const double runs = double(state.iterations()) * kFrames;
    state.counters["tinted_frame_us"] = std::chrono::duration<double, std::micro>(tintedTime).count() / runs;
    state.counters["untinted_frame_us"] = std::chrono::duration<double, std::micro>(plainTime).count() / runs;
    state.counters["ratio_to_untinted"] = double(tintedTime.count()) / double(plainTime.count());
}
BENCHMARK(BM_LiftedBarFramesVsUntinted)->Unit(benchmark::kMillisecond);

} // namespace floatingbarbench

int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv);
}
