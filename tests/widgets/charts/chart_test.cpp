/*
 * Tests two charts, first as plain numbers and then as widgets. For the line chart, a raw list
 * becomes a fixed-length series of samples with a blurred copy, the series becomes a painted path,
 * and the widget moves its series on as the content's version grows. For the donut, values become
 * fractions, fractions become slices, and the widget runs from one set to the next on a clock that
 * the test advances by hand. The golden tests draw both charts in light and dark and in both
 * layout directions.
 */
#include "app/widgets/charts/chart.h"
#include "platform/ui/look/colors.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace charttest {

using Series = LineChart::Series;

// With a capacity of 30 there are 29 steps across the width, so a step is exactly 10 px: point 5
// of the 35 lies at x = 0 and point 34 at x = 290. The x limits in the cases below rest on this.
constexpr QSizeF kCanvas(290, 100);

// The y of the line's on-curve points, in order (every third element after
// the first is one).
std::vector<QPointF> pointsOf(const QPainterPath &line)
{
    std::vector<QPointF> out;
    for (int i = 0; i < line.elementCount(); ++i) {
        const auto e = line.elementAt(i);
        // A run of cubics is stored as one move element and then three elements per curve: two
        // control points and the end point. Indices 0, 3, 6 and so on are therefore on the curve,
        // and 35 samples give 1 + 34 * 3 = 103 elements. A straight piece in the path would break
        // this count.
        if (e.type == QPainterPath::MoveToElement || (i % 3) == 0)
            out.emplace_back(e.x, e.y);
    }
    return out;
}

QList<double> repeated(double value, int count)
{
    return QList<double>(count, value);
}

TEST(LineChartSeries, SmoothsAndPads)
{
    // A single sample V among zeros, away from the ends: the bell's top is
    // V / Σ of the full kernel.
    QList<double> values(20, 0.0);
    // Twenty values in a series of 35 leave 15 zeros on the left, so index 10 of the list is index
    // 25 of the samples, and index 14 is the last padded zero.
    values[10] = 1000;
    const auto spike = Series::of(values, 35);
    const auto &blurred = spike->blurred();
    EXPECT_NEAR(*std::max_element(blurred.begin(), blurred.end()), 0.26656 * 1000, 0.05);
    EXPECT_EQ(spike->samples().size(), 35u);
    EXPECT_EQ(spike->samples()[25], 1000) << "values fill the right end";
    EXPECT_EQ(spike->samples()[14], 0) << "the left is padded with zeros";

    // At the ends the weights are renormalised: a constant stays constant.
    const auto flat = Series::of(repeated(7, 35), 35);
    for (const double v : flat->blurred())
        EXPECT_NEAR(v, 7, 1e-9);

    // Slopes: zero at both ends, clamped to ±3 v.
    const std::vector<double> slopes = Series::slopesOf({0, 1, 10, 10, 0});
    // An inner slope is half the difference of the two neighbours: (10 - 0) / 2 = 5 is cut to 3 *
    // 1 = 3, while (10 - 1) / 2 = 4.5 and (0 - 10) / 2 = -5 are within ±30. A control point lies a
    // third of the slope away from its sample, so the limit keeps it at zero or above.
    EXPECT_EQ(slopes, (std::vector<double>{0, 3, 4.5, -5, 0}));
}

TEST(LineChartSeries, UnsafeSamplesCountAsZero)
{
    const auto series = Series::of({std::nan(""), -5, std::numeric_limits<double>::infinity(), 3}, 4);
    EXPECT_EQ(series->samples(), (std::vector<double>{0, 0, 0, 3}));
    // The two new samples push out the two oldest, so the length stays 4, and they are zeroed by
    // the same rule as in the first build.
    const auto appended = series->append({-1, std::nan("")});
    EXPECT_EQ(appended->samples(), (std::vector<double>{0, 3, 0, 0}));
}

TEST(LineChartGeometry, PaintedPaths)
{
    struct Case
    {
        const char *name;
        QList<double> values;
        // x from which the line is flat at `flatY` (fraction of the height).
        double flatFromX;
        // In canvas pixels, counted down from the top.
        double flatY;
        // The expected top of the scale, or a negative number to leave it unchecked.
        double peak;
    };
    const double h = kCanvas.height();
    // Zero lies at 0.7 * h = 70, the top margin at 2, and 8192 is the least peak, used while the
    // data stays below it. A constant 4096 is half of that, so its line lies at (70 + 2) / 2 = 36.
    // It is checked from x = 60 because the five padded zeros, at x = -50 to -10, pull the blurred
    // line down near the left edge.
    const std::vector<Case> cases = {
        {"all zeros", repeated(0, 30), -1e9, 0.7 * h, 8192},
        {"a few samples leave zero on the left", repeated(5000, 5), -1e9, 0.7 * h, -1},
        {"constant 4096 halfway to the top margin", repeated(4096, 30), 60, (0.7 * h + 2) / 2, 8192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto series = Series::of(c.values, 35);
        const auto g = LineChart::geometryOf(*series, 30, 8192, kCanvas);
        if (c.peak > 0) {
            EXPECT_DOUBLE_EQ(g.peak, c.peak);
        }
        const auto points = pointsOf(g.line);
        ASSERT_EQ(points.size(), 35u);
        EXPECT_DOUBLE_EQ(points.back().x(), kCanvas.width()) << "the newest point is at the right edge";
        EXPECT_DOUBLE_EQ(points[5].x(), 0) << "five points left of the edge steady the smoothing";
        // Five samples take indices 30 to 34, x = 250 to 290. The first 20 points end at x = 140,
        // too far away for the blur to lift them, while the last point must be above zero, which
        // means a smaller y.
        if (c.values.size() < 30) {
            // Left of the samples the line lies on zero.
            for (int i = 0; i < 20; ++i)
                EXPECT_NEAR(points[size_t(i)].y(), 0.7 * h, 1e-3) << i;
            EXPECT_LT(points.back().y(), 0.7 * h);
            continue;
        }
        for (const QPointF &p : points) {
            if (p.x() >= c.flatFromX) {
                EXPECT_NEAR(p.y(), c.flatY, 1e-6) << p.x();
            }
        }
        // The filled area reaches down to the canvas edge, past the zero line.
        EXPECT_TRUE(g.area.boundingRect().bottom() == h);
    }
}

TEST(LineChartGeometry, TallPeakTouchesTheTopMargin)
{
    QList<double> values(30, 0.0);
    // The blur turns the spike into a top of about 0.26656 * 1e6 = 266560, far over the least peak
    // of 8192, so here the scale follows the data.
    values[20] = 1e6;
    const auto g = LineChart::geometryOf(*Series::of(values, 35), 30, 8192, kCanvas);
    EXPECT_GT(g.peak, 0.26 * 1e6);
    // The rectangle of the control points encloses the curve, so these limits hold between the
    // samples as well.
    EXPECT_NEAR(g.line.controlPointRect().top(), 2, 1e-6);
    EXPECT_LE(g.line.controlPointRect().bottom(), 0.7 * kCanvas.height() + 1e-9) << "no control point below zero";
}

TEST(LineChartGeometry, DegenerateInputStaysFinite)
{
    LineChart chart;
    chart.resize(100, 50);
    // A capacity of 1 would leave zero steps to divide the width by, so the chart raises it to 2.
    // The NaN must not spread through the blur into the path.
    chart.setContent({.values = {std::nan(""), 3}, .version = 2, .capacity = 1});
    EXPECT_EQ(chart.content().capacity, 2);
    const auto g = LineChart::geometryOf(*chart.series(), chart.content().capacity, 8192, QSizeF(100, 50));
    const QRectF box = g.area.controlPointRect();
    EXPECT_TRUE(std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.width())
                && std::isfinite(box.height()));
}

TEST(LineChart, FollowsTheVersion)
{
    LineChart chart;
    QList<double> values;
    for (int i = 1; i <= 30; ++i)
        values.push_back(i * 100);
    // The version counts the samples seen so far, so the difference between two versions tells how
    // many values at the end of the list are new.
    chart.setContent({.values = values, .version = 30, .capacity = 30, .color = Qt::red});
    const auto first = chart.series();
    const int requests = chart.repaintRequests();

    // The same version and colour: the same series, no repaint.
    chart.setContent({.values = values, .version = 30, .capacity = 30, .color = Qt::red});
    EXPECT_EQ(chart.series(), first);
    EXPECT_EQ(chart.repaintRequests(), requests);

    // Three new samples shift the series by three steps.
    QList<double> shifted = values.mid(3);
    shifted << 9001 << 9002 << 9003;
    chart.setContent({.values = shifted, .version = 33, .capacity = 30, .color = Qt::red});
    // The list has lost 100, 200 and 300, but the series keeps them: of its five zeros and 30
    // values three zeros drop out, which leaves two zeros, 100 to 3000 and the three new samples.
    // A rebuild from the shifted list would put five zeros before 400 instead, so this check tells
    // the two ways apart.
    std::vector<double> expected(first->samples().begin() + 3, first->samples().end());
    expected.insert(expected.end(), {9001, 9002, 9003});
    EXPECT_EQ(chart.series()->samples(), expected);
    EXPECT_EQ(chart.repaintRequests(), requests + 1);

    // A version that went back rebuilds from the list.
    chart.setContent({.values = {5, 6}, .version = 2, .capacity = 30, .color = Qt::red});
    EXPECT_EQ(chart.series()->samples(), Series::of({5, 6}, 35)->samples());

    // More new samples than the list holds rebuilds too.
    chart.setContent({.values = {7}, .version = 10, .capacity = 30, .color = Qt::red});
    // From version 2 to 10 there are eight new samples, but the list holds one, so a shift could
    // not fill the other seven places.
    EXPECT_EQ(chart.series()->samples(), Series::of({7}, 35)->samples());

    // Only the colour changed: a repaint of the same series.
    const auto kept = chart.series();
    const int before = chart.repaintRequests();
    chart.setContent({.values = {7}, .version = 10, .capacity = 30, .color = Qt::blue});
    EXPECT_EQ(chart.series(), kept);
    EXPECT_EQ(chart.repaintRequests(), before + 1);
}

TEST(LineChart, Goldens)
{
    QList<double> partly;
    for (int i = 0; i < 12; ++i)
        partly.push_back(4000 + 3000 * std::sin(i * 0.8));
    QList<double> full;
    for (int i = 0; i < 30; ++i)
        full.push_back(20000 + 15000 * std::sin(i * 0.5) + (i == 22 ? 40000 : 0));
    const std::vector<std::pair<QString, QList<double>>> contents = {
        {"empty", {}}, {"partly", partly}, {"full", full}};
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            ScreenScene scene("widgets", {.brightness = brightness});
            auto *row = kittest::pageIn(direction);
            auto *layout = new QHBoxLayout(row);
            for (const auto &[name, values] : contents) {
                auto *chart = new LineChart;
                chart->setContent({.values = values,
                                   .version = values.size(),
                                   .capacity = 30,
                                   .color = ui::toQColor(scene.look().scheme().primary)});
                layout->addWidget(chart);
            }
            scene.mount(row, QSize(480, 100));
            // The two optional suffixes give four pictures: line-chart, line-chart-rtl,
            // line-chart-dark and line-chart-dark-rtl.
            scene.expectLooksLike(QStringLiteral("line-chart%1%2")
                                      .arg(brightness == colour::Brightness::dark ? "-dark" : "",
                                           direction == Qt::RightToLeft ? "-rtl" : ""));
        }
    }
}

// Donut: the geometry of one paint.

constexpr double kT = 12;

// At the default size the thickness is 12, inside the limits of 10 and 16, so the expectations
// below can use kT.
DonutChart::Geometry donutOf(const std::vector<double> &fractions, QSizeF size = QSizeF(100, 100))
{
    return DonutChart::geometryOf(fractions, size, 10, 16, 1);
}

TEST(DonutChartGeometry, Slices)
{
    // A total of zero gives zero fractions instead of 0 / 0. In the next check the negative and
    // NaN values count as zero but keep their places, so fractions still match their data by
    // index.
    EXPECT_EQ(DonutChart::fractionsOf({{.value = 0}, {.value = 0}}), (std::vector<double>{0, 0}));
    EXPECT_EQ(DonutChart::fractionsOf({{.value = 1}, {.value = -4}, {.value = std::nan("")}, {.value = 3}}),
              (std::vector<double>{0.25, 0, 0, 0.75}));

    const auto none = donutOf({0, 0});
    EXPECT_TRUE(none.drawn);
    EXPECT_TRUE(none.slices.empty()) << "only the track";
    EXPECT_EQ(none.trackAlpha, 1);
    EXPECT_EQ(none.thickness, kT);
    // The ring is stroked along its middle, so a radius of 44 puts the outer edge exactly at the
    // side of the canvas.
    EXPECT_EQ(none.radius, (100 - kT) / 2);

    const auto one = donutOf({1, 0});
    ASSERT_EQ(one.slices.size(), 1u);
    // Even a lone slice keeps one gap: 1.3 * 12 / 44 is about 0.355 rad, which leaves a sweep of
    // about 5.929. The zero fraction gets no slice.
    EXPECT_NEAR(one.slices[0].sweep, 2 * std::numbers::pi - 1.3 * kT / one.radius, 1e-12);
    EXPECT_FALSE(one.slices[0].dot);
    EXPECT_EQ(one.trackAlpha, 0);

    const auto tiny = donutOf(DonutChart::fractionsOf({{.value = 1}, {.value = 999}}));
    ASSERT_EQ(tiny.slices.size(), 2u);
    EXPECT_FALSE(tiny.slices[0].dot);
    EXPECT_NEAR(tiny.slices[0].width, 0.1 * kT, 1e-9);
    EXPECT_NEAR(tiny.slices[1].width, kT, 1e-9);

    const auto two = donutOf({0.25, 0.75});
    ASSERT_EQ(two.slices.size(), 2u);
    const double gap = 1.3 * kT / two.radius;
    // A slice gives up half a gap at either end, so the first starts half a gap after -pi / 2 and
    // the second a whole gap after the first one ends.
    EXPECT_NEAR(two.slices[0].start, -std::numbers::pi / 2 + gap / 2, 1e-12);
    EXPECT_NEAR(two.slices[1].start - (two.slices[0].start + two.slices[0].sweep), gap, 1e-12);

    // Thickness clamps to 10..16; a canvas no wider than it draws nothing.
    EXPECT_EQ(donutOf({1}, QSizeF(400, 300)).thickness, 16);
    EXPECT_FALSE(donutOf({1}, QSizeF(10, 40)).drawn);
    EXPECT_FALSE(donutOf({1}, QSizeF(8, 8)).drawn);
}

TEST(DonutChart, AnimatesFromWhatIsOnScreen)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *chart = new DonutChart(&scene.window);
    chart->resize(96, 96);
    scene.window.show();
    chart->setData({{.value = 1, .color = Qt::red}, {.value = 1, .color = Qt::blue}});
    EXPECT_FALSE(chart->isAnimating()) << "a different number of slices jumps";
    EXPECT_EQ(chart->shownFractions(), (std::vector<double>{0.5, 0.5}));

    // Under half a degree: a jump.
    chart->setData({{.value = 1.001, .color = Qt::red}, {.value = 1, .color = Qt::blue}});
    // 1.001 / 2.001 is about 0.50025, a move of roughly 0.09 degrees.
    EXPECT_FALSE(chart->isAnimating());

    chart->setData({{.value = 3, .color = Qt::red}, {.value = 1, .color = Qt::blue}});
    EXPECT_TRUE(chart->isAnimating());
    scene.advance(1ms);
    scene.advance(100ms);
    const double mid = chart->shownFractions()[0];
    EXPECT_GT(mid, 0.5);
    EXPECT_LT(mid, 0.75);

    // Interrupted: the new run starts where the ring is now.
    chart->setData({{.value = 1, .color = Qt::red}, {.value = 3, .color = Qt::blue}});
    EXPECT_NEAR(chart->shownFractions()[0], mid, 1e-9);
    scene.advance(1ms);
    scene.advance(300ms);
    EXPECT_FALSE(chart->isAnimating());
    // The equality is exact: a finished run must land on the target itself, not on an interpolated
    // value close to it.
    EXPECT_EQ(chart->shownFractions(), (std::vector<double>{0.25, 0.75}));

    // A third slice jumps.
    chart->setData({{.value = 1}, {.value = 1}, {.value = 2}});
    EXPECT_FALSE(chart->isAnimating());
    EXPECT_EQ(chart->shownFractions(), (std::vector<double>{0.25, 0.25, 0.5}));
}

TEST(DonutChart, ReducedMotionRunsInNoTime)
{
    MotionScene scene(ui::FrameTime(1000));
    ui::MotionScope reduced(true);
    auto *chart = new DonutChart(&scene.window);
    scene.window.show();
    chart->setData({{.value = 1}, {.value = 1}});
    // The number of slices is the same and the move is a quarter turn, so with full motion this
    // would animate. Here the end state shows without a step of the clock.
    chart->setData({{.value = 3}, {.value = 1}});
    EXPECT_FALSE(chart->isAnimating());
    EXPECT_EQ(chart->shownFractions(), (std::vector<double>{0.75, 0.25}));
}

TEST(DonutChart, Goldens)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            ScreenScene scene("widgets", {.brightness = brightness});
            const auto &scheme = scene.look().scheme();
            const QColor up = ui::toQColor(scheme.primary);
            const QColor down = ui::toQColor(scheme.tertiary);
            auto *row = kittest::pageIn(direction);
            auto *layout = new QHBoxLayout(row);
            const std::vector<QList<DonutChart::Data>> sets = {
                {{.value = 0, .color = up}, {.value = 0, .color = down}},
                {{.value = 5, .color = up}, {.value = 0, .color = down}},
                {{.value = 3, .color = up}, {.value = 7, .color = down}},
                {{.value = 1, .color = up}, {.value = 999, .color = down}},
            };
            for (const auto &data : sets) {
                auto *chart = new DonutChart;
                chart->setData(data);
                chart->setFixedSize(96, 96);
                layout->addWidget(chart);
            }
            auto *moving = new DonutChart;
            moving->setFixedSize(96, 96);
            layout->addWidget(moving);
            scene.mount(row, QSize(560, 112));
            {
                // Motion is allowed here so that the fifth ring is caught in mid-run. The first
                // set jumps from no slices to two, the second starts a run from 0.5 to 0.9, and
                // 101 ms on the test's clock stop it at a repeatable point.
                ui::MotionScope motion(false);
                moving->setData({{.value = 1, .color = up}, {.value = 1, .color = down}});
                moving->setData({{.value = 9, .color = up}, {.value = 1, .color = down}});
                scene.clock().advance(1ms);
                scene.clock().advance(100ms);
            }
            scene.expectLooksLike(QStringLiteral("donut-chart%1%2")
                                      .arg(brightness == colour::Brightness::dark ? "-dark" : "",
                                           direction == Qt::RightToLeft ? "-rtl" : ""));
        }
    }
}

} // namespace charttest
