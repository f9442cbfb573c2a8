// 50 frames of the busy indicator painted into an image on a manual clock,
// each building its one morph path, against filling 50 paths of the same
// morphs at the same progress and turn, built before timing, into an image
// of the same size; side by side in the same iterations ("ratio_to_paths";
// the cost of building the path each frame and of the widget over bare
// path filling).
#include "app/widgets/feedback/loading.h"
#include "app/widgets/style/feedback_style.h"

#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kFrames = 50;
constexpr int kSide = 48;
constexpr ui::FrameTime kFrame{16667};

struct LoaderFrames
{
    LoaderFrames()
    {
        new ui::FrameTickerScope(&host, &frames);
        host.resize(kSide, kSide);
        loader = new CommonCircleLoading(&host, {.color = QColor(Qt::black)});
        loader->setGeometry(0, 0, kSide, kSide);
        host.show();
    }

    void render()
    {
        for (int i = 0; i < kFrames; ++i) {
            clock.advance(kFrame);
            image.fill(Qt::transparent);
            loader->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }

    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{kFrame};
    ui::FrameTicker frames{clock};
    QWidget host;
    CommonCircleLoading *loader = nullptr;
    QImage image{kSide, kSide, QImage::Format_ARGB32_Premultiplied};
};

// The paths of 50 frames of the same loop, and their turns.
struct BarePaths
{
    BarePaths()
    {
        LoaderFrames source;
        for (int i = 0; i < kFrames; ++i) {
            source.clock.advance(kFrame);
            const auto &morph = CommonCircleLoading::morphs()[std::size_t(source.loader->shapeIndex())];
            paths.push_back(morph.path(source.loader->progress()));
            angles.push_back(source.loader->angle());
        }
    }

    void render()
    {
        const double a = defaultLoading.fillFraction * kSide;
        for (int i = 0; i < kFrames; ++i) {
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(kSide / 2.0, kSide / 2.0);
            p.rotate(angles[std::size_t(i)]);
            p.translate(-a / 2, -a / 2);
            p.scale(a, a);
            p.fillPath(paths[std::size_t(i)], Qt::black);
        }
    }

    std::vector<QPainterPath> paths;
    std::vector<double> angles;
    QImage image{kSide, kSide, QImage::Format_ARGB32_Premultiplied};
};

void BM_LoaderFramesVsPaths(benchmark::State &state)
{
    LoaderFrames loader;
    BarePaths bare;
    loader.render();
    bare.render();

    runSideBySide(
        state,
        [&] {
            loader.render();
            benchmark::DoNotOptimize(loader.image.constBits());
        },
        [&] {
            bare.render();
            benchmark::DoNotOptimize(bare.image.constBits());
        },
        "loader_us", "paths_us", "ratio_to_paths");
}
BENCHMARK(BM_LoaderFramesVsPaths)->Unit(benchmark::kMicrosecond);

} // namespace

// The application lives for the whole run and ends before Qt's own statics.
int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv);
}
