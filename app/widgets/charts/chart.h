#pragma once

// Two painted charts of the dashboard.
//
// LineChart: a smooth, scrolling area chart of the newest samples of a
// bounded list. New samples enter at the right edge; the curve is smoothed
// by a small Gaussian blur, drawn as a cubic through the smoothed points with
// slopes limited so that it never dips below zero, and scaled so that its
// highest point touches the top:
//
//   chart->setContent({.values = speeds, .version = traffic.version, .capacity = 30,
//                      .minPeak = 8192, .color = look().color(&colour::ColorScheme::primary)});
//
// DonutChart: a ring of round-capped slices, one per value, with small gaps
// between them; a change of the values runs the slices to their new
// fractions in 300 ms.

#include "app/widgets/style/chart_style.h"
#include "platform/ui/controls/view.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QSizeF>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

class LineChart final : public ui::View
{
public:
    // The smoothed samples of the chart, immutable once made; a new sample
    // makes a new series.
    class Series final
    {
    public:
        // 3.75 (2.5 standard deviations) rounded up.
        static constexpr int radius = 4;
        // e^(−i²/4.5) for i = 0..4: a Gaussian with standard deviation 1.5.
        static constexpr std::array<double, radius + 1> kernel{1, 0.8007374, 0.4111123, 0.1353353, 0.0285655};

        // `count` samples: zeros, the last of which are the last values of
        // `values`, in order.
        [[nodiscard]] static std::shared_ptr<const Series> of(const QList<double> &values, int count);
        // The samples followed by `added`, cut to the same length by
        // dropping the oldest.
        [[nodiscard]] std::shared_ptr<const Series> append(const QList<double> &added) const;

        // The weighted mean around `i`, its weights renormalised at the ends.
        [[nodiscard]] static double blurAt(const std::vector<double> &samples, int i);
        // The slope per step at each point: 0 at both ends, else the central
        // difference clamped to ±3 × v[i], so no control point falls below 0.
        [[nodiscard]] static std::vector<double> slopesOf(const std::vector<double> &v);

        [[nodiscard]] const std::vector<double> &samples() const { return _samples; }
        [[nodiscard]] const std::vector<double> &blurred() const { return _blurred; }

        explicit Series(std::vector<double> samples);

    private:
        std::vector<double> _samples;
        std::vector<double> _blurred;
    };

    struct Content
    {
        // Oldest first; negative and non-finite samples count as 0.
        QList<double> values;
        // How many samples were ever appended to the source list.
        qint64 version = 0;
        // How many samples the chart spans across its width (at least 2).
        int capacity = 30;
        // The smallest value that the top of the chart may stand for.
        double minPeak = 8192;
        QColor color;

        bool operator==(const Content &) const = default;
    };

    // The paths of one paint, in the chart's coordinates.
    struct Geometry
    {
        QPainterPath line;
        QPainterPath area;
        // The value the top (2 units below the edge) stands for.
        double peak = 0;
    };

    explicit LineChart(QWidget *parent = nullptr);
    ~LineChart() override;

    void setContent(Content content);
    [[nodiscard]] const Content &content() const { return _content; }
    [[nodiscard]] const std::shared_ptr<const Series> &series() const { return _series; }
    // A shape in the chart's coordinates it is painted within, anti-aliased
    // (a card's rounded corners); empty: the chart's rectangle.
    void setClipShape(QPainterPath shape);
    // How many times the chart asked to be repainted, for tests.
    [[nodiscard]] int repaintRequests() const { return _repaintRequests; }

    [[nodiscard]] static int clampedCapacity(int capacity);
    [[nodiscard]] static Geometry geometryOf(const Series &series, int capacity, double minPeak, QSizeF size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int seriesLength() const;

    Content _content;
    std::shared_ptr<const Series> _series;
    QPainterPath _clipShape;
    int _repaintRequests = 0;
};

class DonutChart final : public ui::View
{
public:
    struct Data
    {
        // Negative and non-finite values count as 0.
        double value = 0;
        QColor color;

        bool operator==(const Data &) const = default;
    };

    // What one paint draws, in the chart's coordinates.
    struct Slice
    {
        int index = 0;
        // Radians, clockwise on screen, 0 pointing right.
        double start = 0;
        double sweep = 0;
        double width = 0;
        // A slice too short for an arc is a dot of diameter `width`.
        bool dot = false;
    };
    struct Geometry
    {
        // False when the canvas is narrower than the ring: nothing is drawn.
        bool drawn = false;
        QPointF centre;
        double radius = 0;
        double thickness = 0;
        // The track's opacity, 0 when the slices fill the ring.
        double trackAlpha = 0;
        std::vector<Slice> slices;
    };

    explicit DonutChart(QWidget *parent = nullptr);
    ~DonutChart() override;

    void setData(QList<Data> data);
    [[nodiscard]] const QList<Data> &data() const { return _data; }
    void setDuration(std::chrono::milliseconds duration) { _duration = duration; }

    // The fractions on screen now, and where a run is heading.
    [[nodiscard]] std::vector<double> shownFractions() const;
    [[nodiscard]] const std::vector<double> &targetFractions() const { return _to; }
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] static std::vector<double> fractionsOf(const QList<Data> &data);
    [[nodiscard]] static std::vector<double> lerp(const std::vector<double> &from, const std::vector<double> &to,
                                                  double t);
    // `trackAlpha` is the alpha of the track colour; `minThickness` and
    // `maxThickness` bound 12 % of the shorter side.
    [[nodiscard]] static Geometry geometryOf(const std::vector<double> &fractions, QSizeF size, double minThickness,
                                             double maxThickness, double trackAlpha);
    [[nodiscard]] Geometry geometry() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double progress() const;
    [[nodiscard]] QColor trackColor() const;

    QList<Data> _data;
    std::chrono::milliseconds _duration = defaultChart.duration;
    std::vector<double> _from;
    std::vector<double> _to;
    std::unique_ptr<ui::AnimationController> _controller;
    std::unique_ptr<ui::CurvedAnimation> _progress;
};
