// A window of 1,000 glyph icons of a five-shape glyph rendered into an image,
// at emphasis 0 (outlines, no layer) and 1 (solid with cut-outs, through the
// painter's layer), against filling and stroking the same glyph's paths,
// built once before timing, at the same 1,000 places into an image of the
// same size; side by side in the same iterations ("ratio_to_paths"; the
// cost of the glyph icons over bare path painting).
#include "app/icons/glyph.h"
#include "app/icons/glyph_icon.h"
#include "app/icons/icon_theme.h"
#include "bench/helpers/gui_bench_main.h"
#include "bench/side_by_side.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kIcons = 1000;
constexpr int kColumns = 40;
constexpr int kSide = 24;

const Glyph &fiveShapeGlyph()
{
    static const Glyph glyph({
        GlyphBox{.left = 3, .top = 4, .right = 21, .bottom = 20, .radius = 3, .role = GlyphRole::body},
        GlyphCircle{.cx = 7, .cy = 9, .radius = 1.1, .role = GlyphRole::detail, .fill = true},
        GlyphPolyline{.vertices = {{10.8, 9}, {17.2, 9}}, .role = GlyphRole::detail},
        GlyphArc{.cx = 12, .cy = 16, .radius = 3, .startAngle = std::numbers::pi, .sweepAngle = std::numbers::pi,
                 .role = GlyphRole::line},
        GlyphPath(QStringLiteral("M6 13 Q12 10 18 13"), GlyphRole::line),
    });
    return glyph;
}

QPoint cellOf(int index)
{
    return {(index % kColumns) * kSide, (index / kColumns) * kSide};
}

QSize canvasSize()
{
    return {kColumns * kSide, (kIcons + kColumns - 1) / kColumns * kSide};
}

// The window of icons under one icon theme, which sets their emphasis.
struct IconWindow
{
    explicit IconWindow(double emphasis)
    {
        window.resize(canvasSize());
        new IconTheme(&window, {.size = kSide, .color = QColor(Qt::black), .fill = emphasis});
        for (int i = 0; i < kIcons; ++i)
            (new GlyphIcon(&window, fiveShapeGlyph()))->move(cellOf(i));
    }

    void render()
    {
        image.fill(Qt::white);
        window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    QWidget window;
    QImage image{canvasSize(), QImage::Format_ARGB32_Premultiplied};
};

// The glyph's paths, filled and stroked at each place with no passes and
// no layer.
struct BarePaths
{
    explicit BarePaths(double emphasis)
        : emphasis(emphasis)
    {
        for (const GlyphShape &shape : fiveShapeGlyph().shapes()) {
            paths.push_back(glyph::pathOf(shape));
            fills.push_back(shape.fill() || (emphasis >= 1 && shape.role() == GlyphRole::body));
        }
    }

    void render()
    {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        for (int i = 0; i < kIcons; ++i) {
            p.save();
            p.translate(cellOf(i));
            for (std::size_t s = 0; s < paths.size(); ++s) {
                if (fills[s])
                    p.fillPath(paths[s], Qt::black);
                else
                    p.strokePath(paths[s], pen);
            }
            p.restore();
        }
    }

    double emphasis;
    std::vector<QPainterPath> paths;
    std::vector<bool> fills;
    QImage image{canvasSize(), QImage::Format_ARGB32_Premultiplied};
};

void BM_GlyphIconsVsPaths(benchmark::State &state)
{
    const double emphasis = double(state.range(0));
    IconWindow icons(emphasis);
    BarePaths bare(emphasis);
    icons.render();
    bare.render();

    runSideBySide(
        state,
        [&] {
            icons.render();
            benchmark::DoNotOptimize(icons.image.constBits());
        },
        [&] {
            bare.render();
            benchmark::DoNotOptimize(bare.image.constBits());
        },
        "icons_us", "paths_us", "ratio_to_paths");
}
BENCHMARK(BM_GlyphIconsVsPaths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The application lives for the whole run and ends before Qt's own statics.
int main(int argc, char **argv)
{
    return benchhelpers::runWithApplication(argc, argv);
}
