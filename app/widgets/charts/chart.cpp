/*
 * Paints a scrolling area chart and an animated ring, each split into a static function that
 * computes geometry from plain numbers and a paint event that draws it. The line chart keeps an
 * immutable series: new content either extends it or rebuilds it, and the smoothing is done once
 * when a series is made, not at each paint. The ring keeps two lists of fractions and an animation
 * between them, so what it shows is worked out from progress at the moment of painting. Both pass
 * their input values through one filter that keeps later sums and divisions finite and
 * non-negative.
 */
#include "app/widgets/charts/chart.h"
#include "app/widgets/style/chart_style.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace chartdetail {

// NaN, infinities and negatives become 0. The slope limits and the ring's fractions rely on values
// not being negative.
double sanitised(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

std::vector<double> blurredOf(const std::vector<double> &samples)
{
    std::vector<double> out(samples.size());
    for (int i = 0; i < int(samples.size()); ++i)
        out[size_t(i)] = LineChart::Series::blurAt(samples, i);
    return out;
}

const ui::Curve &standardCurve()
{
    static const ui::Curve curve = ui::curves::cubic(0.2, 0, 0, 1);
    return curve;
}

} // namespace chartdetail

// `_blurred` is computed from the member, not from the moved-out parameter, so `_samples` has to
// stay declared before it.
LineChart::Series::Series(std::vector<double> samples)
    : _samples(std::move(samples))
    , _blurred(chartdetail::blurredOf(_samples))
{
}

// Right-aligns the newest values behind leading zeros. With count 5 and values {7, 8}, `taken` is
// 2 and the result is {0, 0, 0, 7, 8}; with count 2 and {7, 8, 9} it is {8, 9}. A negative count
// gives an empty series.
std::shared_ptr<const LineChart::Series> LineChart::Series::of(const QList<double> &values, int count)
{
    count = std::max(count, 0);
    std::vector<double> samples(size_t(count), 0.0);
    const int taken = std::min(int(values.size()), count);
    for (int k = 0; k < taken; ++k)
        samples[size_t(count - taken + k)] = chartdetail::sanitised(values[values.size() - taken + k]);
    return std::make_shared<const Series>(std::move(samples));
}

// The length stays n: as many old samples leave at the front as new ones enter at the back. If
// `added` is longer than the series, its last n values replace everything. The receiver is
// untouched, and the new series blurs all its samples again.
std::shared_ptr<const LineChart::Series> LineChart::Series::append(const QList<double> &added) const
{
    const size_t n = _samples.size();
    const size_t fresh = std::min(n, size_t(added.size()));
    std::vector<double> samples;
    samples.reserve(n);
    samples.insert(samples.end(), _samples.begin() + std::ptrdiff_t(fresh), _samples.end());
    for (auto it = added.end() - qsizetype(fresh); it != added.end(); ++it)
        samples.push_back(chartdetail::sanitised(*it));
    return std::make_shared<const Series>(std::move(samples));
}

// Dividing by the weights actually used keeps a constant series constant at its ends. At i = 0 the
// window is samples 0 to 4 and the weights sum to about 2.376. As the weights are positive,
// non-negative samples give a non-negative mean.
double LineChart::Series::blurAt(const std::vector<double> &samples, int i)
{
    const int n = int(samples.size());
    double sum = 0;
    double weights = 0;
    for (int j = std::max(0, i - radius); j <= std::min(i + radius, n - 1); ++j) {
        const double k = kernel[size_t(std::abs(j - i))];
        sum += k * samples[size_t(j)];
        weights += k;
    }
    return weights > 0 ? sum / weights : 0;
}

// Expects non-negative values, since a negative one would turn the clamp's bounds around. For {0,
// 1, 8} the middle difference is 4 and is cut to 3, so the control point a third of a step before
// it lies at 1 - 3 / 3 = 0.
std::vector<double> LineChart::Series::slopesOf(const std::vector<double> &v)
{
    const size_t n = v.size();
    std::vector<double> slopes(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i)
        slopes[i] = std::clamp((v[i + 1] - v[i - 1]) / 2, -3 * v[i], 3 * v[i]);
    return slopes;
}

LineChart::LineChart(QWidget *parent)
    : View(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _content.capacity = clampedCapacity(_content.capacity);
    // An all-zero series from the start means painting before the first `setContent` has a series
    // to read.
    _series = Series::of({}, seriesLength());
}

LineChart::~LineChart() = default;

int LineChart::clampedCapacity(int capacity)
{
    return std::max(capacity, 2);
}

int LineChart::seriesLength() const
{
    // The extra samples lie left of the visible edge. With capacity 30 the length is 35 and sample
    // 5 sits at x = 0; its slope reads the blurred sample 4, whose window reaches back to sample
    // 0. The curve at the left edge is therefore smoothed with full windows.
    return _content.capacity + Series::radius + 1;
}

// The version difference tells how many values are new. Going from 40 to 42 appends the last two;
// a smaller version, a jump beyond the values held, or another capacity rebuilds the series. At an
// equal version and capacity the values are not compared, so the caller must raise the version
// with every sample it appends.
void LineChart::setContent(Content content)
{
    content.capacity = clampedCapacity(content.capacity);
    const Content old = std::exchange(_content, std::move(content));
    const auto previous = _series;
    const qint64 d = _content.version - old.version;
    if (_content.capacity == old.capacity && d >= 0 && d <= _content.values.size()) {
        if (d > 0)
            _series = _series->append(_content.values.mid(_content.values.size() - qsizetype(d)));
    } else {
        _series = Series::of(_content.values, seriesLength());
    }
    // Series are compared by pointer, so any append asks for a repaint even when the numbers come
    // out equal.
    if (_series != previous || _content.capacity != old.capacity || _content.color != old.color) {
        ++_repaintRequests;
        update();
    }
}

// Places the newest sample on the right edge and spreads `capacity` samples over the width. At
// width 290 and capacity 30 a step is 10, so of 35 samples the last is at 290, sample 5 at 0 and
// sample 0 at -50. Clamping the capacity keeps the step's divisor at 1 or more.
LineChart::Geometry LineChart::geometryOf(const Series &series, int capacity, double minPeak, QSizeF size)
{
    capacity = clampedCapacity(capacity);
    const std::vector<double> &v = series.blurred();
    const std::vector<double> s = Series::slopesOf(v);
    const int n = int(v.size());
    const double w = size.width();
    const double h = size.height();
    const double step = w / (capacity - 1);
    const double third = step / 3;
    const auto xAt = [&](int i) { return w - (n - 1 - i) * step; };

    Geometry out;
    if (n == 0)
        return out;
    // A cubic stays within the hull of its control points, so the largest point or control value
    // bounds the whole curve. Samples left of the edge count too.
    double top = v[0];
    for (int i = 1; i < n; ++i)
        top = std::max({top, v[size_t(i)], v[size_t(i - 1)] + s[size_t(i - 1)] / 3, v[size_t(i)] - s[size_t(i)] / 3});
    out.peak = std::max(chartdetail::sanitised(minPeak), top);
    // Zero lies at 70 % of the height and the peak at y = 2, which leaves room for the stroke. At
    // height 100, zero is at 70 and the peak is raised by 68. A peak of 0 gives a flat line.
    const double zero = 0.7 * h;
    const double scale = out.peak > 0 ? (zero - 2) / out.peak : 0;
    const auto yAt = [&](double value) { return zero - value * scale; };

    out.line.moveTo(xAt(0), yAt(v[0]));
    for (int i = 1; i < n; ++i) {
        const size_t a = size_t(i - 1);
        const size_t b = size_t(i);
        out.line.cubicTo(xAt(i - 1) + third, yAt(v[a] + s[a] / 3), xAt(i) - third, yAt(v[b] - s[b] / 3), xAt(i),
                         yAt(v[b]));
    }
    // The fill goes down to the bottom edge, past the zero line, so a flat chart still shows a
    // band of colour.
    out.area = out.line;
    out.area.lineTo(xAt(n - 1), h);
    out.area.lineTo(xAt(0), h);
    out.area.closeSubpath();
    return out;
}

void LineChart::setClipShape(QPainterPath shape)
{
    if (shape == _clipShape)
        return;
    _clipShape = std::move(shape);
    update();
}

void LineChart::paintEvent(QPaintEvent *)
{
    const Geometry geometry = geometryOf(*_series, _content.capacity, _content.minPeak, QSizeF(size()));
    const QColor color = _content.color.isValid() ? _content.color : look().color(&colour::ColorScheme::primary);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    // The shape narrows the rectangle already set instead of replacing it, so the curve's part
    // left of the edge stays cut.
    if (!_clipShape.isEmpty())
        painter.setClipPath(_clipShape, Qt::IntersectClip);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, ColorExtension::opacity38(color));
    gradient.setColorAt(1, ColorExtension::opacity10(color));
    painter.fillPath(geometry.area, gradient);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(geometry.line, pen);
}

DonutChart::DonutChart(QWidget *parent)
    : View(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Defined here, where the animation types held by `unique_ptr` are complete; the header only
// declares them.
DonutChart::~DonutChart() = default;

// Each value keeps its place, even when it counts as 0, so an index into the fractions is also an
// index into the data. Values 1, -5 and 3 give 0.25, 0 and 0.75; a total of 0 gives all zeros.
std::vector<double> DonutChart::fractionsOf(const QList<Data> &data)
{
    double total = 0;
    for (const Data &d : data)
        total += chartdetail::sanitised(d.value);
    std::vector<double> out;
    out.reserve(size_t(data.size()));
    for (const Data &d : data)
        out.push_back(total > 0 ? chartdetail::sanitised(d.value) / total : 0);
    return out;
}

// The result has the length of `to`. An entry without a counterpart in `from` sits at its target
// throughout.
std::vector<double> DonutChart::lerp(const std::vector<double> &from, const std::vector<double> &to, double t)
{
    std::vector<double> out(to.size());
    for (size_t i = 0; i < to.size(); ++i) {
        const double a = i < from.size() ? from[i] : to[i];
        out[i] = a + (to[i] - a) * t;
    }
    return out;
}

double DonutChart::progress() const
{
    return _progress ? _progress->value() : 1.0;
}

bool DonutChart::isAnimating() const
{
    return _controller && _controller->isRunning();
}

std::vector<double> DonutChart::shownFractions() const
{
    return lerp(_from, _to, progress());
}

// Takes the fractions on screen before changing the ends of the run, so a change during a run
// continues from what is shown. A different number of values leaves the difference infinite and
// jumps to the target, as the first non-empty data does.
void DonutChart::setData(QList<Data> data)
{
    _data = std::move(data);
    const std::vector<double> target = fractionsOf(_data);
    const std::vector<double> current = shownFractions();
    double delta = std::numeric_limits<double>::infinity();
    if (target.size() == current.size()) {
        delta = 0;
        for (size_t i = 0; i < target.size(); ++i)
            delta = std::max(delta, std::abs(target[i] - current[i]));
    }
    // Equal fractions may still come with new colours, hence the repaint.
    if (delta == 0) {
        update();
        return;
    }
    if (std::isfinite(delta) && delta >= defaultChart.minAnimatedChange) {
        // The controller is made at the first run and starts at its end value; until then
        // `progress` reports 1.
        if (!_controller) {
            _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _duration);
            _controller->setValue(1);
            _progress = std::make_unique<ui::CurvedAnimation>(*_controller, chartdetail::standardCurve());
            connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { update(); });
        }
        _from = current;
        _to = target;
        _controller->setDuration(ui::motionDuration(_duration));
        _controller->setValue(0);
        _controller->forward();
    } else {
        // With both ends equal, the shown fractions are the target whatever the progress is.
        _from = target;
        _to = target;
        if (_controller)
            _controller->setValue(1);
    }
    update();
}

// Lays the slices clockwise from the top, with the stroke centred on the radius so that its outer
// edge meets the shorter side. For side 200 and bounds 10 and 16, 24 is cut to 16 and the radius
// is 92. `minThickness` must not exceed `maxThickness`.
DonutChart::Geometry DonutChart::geometryOf(const std::vector<double> &fractions, QSizeF size, double minThickness,
                                            double maxThickness, double trackAlpha)
{
    Geometry out;
    const double side = std::min(size.width(), size.height());
    const double t = std::clamp(0.12 * side, minThickness, maxThickness);
    const double r = (side - t) / 2;
    if (!(r > 0))
        return out;
    out.drawn = true;
    out.centre = QPointF(size.width() / 2, size.height() / 2);
    out.radius = r;
    out.thickness = t;
    double total = 0;
    std::vector<double> presence(fractions.size());
    double presenceSum = 0;
    for (size_t i = 0; i < fractions.size(); ++i) {
        const double f = chartdetail::sanitised(fractions[i]);
        total += f;
        // Below 1 % a slice shrinks in width and gap together: at 0.005 it has half of both, and
        // at 0 it takes no room. Slices thus grow in or vanish without a jump.
        presence[i] = std::min(f / 0.01, 1.0);
        presenceSum += presence[i];
    }
    out.trackAlpha = std::max(trackAlpha * (1 - total), 0.0);
    // Round caps add half a thickness at each end, so a spacing of 1.3 thicknesses along the
    // circle leaves 0.3 visible between full slices. With thickness 16 and radius 92 the gap is
    // about 0.226 radians; fractions 0.25 and 0.75 then share 5.831 and sweep 1.458 and 4.373.
    const double gap = 1.3 * t / r;
    const double available = std::max(2 * std::numbers::pi - presenceSum * gap, 0.0);
    double angle = -std::numbers::pi / 2;
    for (size_t i = 0; i < fractions.size(); ++i) {
        const double p = presence[i];
        angle += p * gap / 2;
        const double sweep = chartdetail::sanitised(fractions[i]) * available;
        // Slices of zero presence are left out, so the stored index, not the position in the list,
        // leads back to the data.
        if (p > 0)
            out.slices.push_back(
                {.index = int(i), .start = angle, .sweep = sweep, .width = p * t, .dot = !(sweep > 0.001)});
        angle += sweep + p * gap / 2;
    }
    return out;
}

QColor DonutChart::trackColor() const
{
    const auto &scheme = look().scheme();
    return ui::toQColor(scheme.surfaceContainerHighest != 0 ? scheme.surfaceContainerHighest : scheme.surface);
}

DonutChart::Geometry DonutChart::geometry() const
{
    return geometryOf(shownFractions(), QSizeF(size()), look().ap(10), look().ap(16), trackColor().alphaF());
}

void DonutChart::paintEvent(QPaintEvent *)
{
    const Geometry g = geometry();
    if (!g.drawn)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(g.centre.x() - g.radius, g.centre.y() - g.radius, 2 * g.radius, 2 * g.radius);
    // An opacity below one step of 255 would not show, so the track is skipped.
    if (255 * g.trackAlpha >= 1) {
        painter.setPen(QPen(ColorExtension::withAlpha(trackColor(), g.trackAlpha), g.thickness));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    // Turns radians into degrees. A start of -π/2, the top, becomes 90 degrees, or 1440 in the
    // units of `drawArc`.
    constexpr double kDegrees = 180 / std::numbers::pi;
    for (const Slice &slice : g.slices) {
        const QColor color = slice.index < _data.size() ? _data[slice.index].color : QColor();
        if (slice.dot) {
            const QPointF at = g.centre + QPointF(std::cos(slice.start), std::sin(slice.start)) * g.radius;
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(at, slice.width / 2, slice.width / 2);
        } else {
            painter.setPen(QPen(color, slice.width, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // Qt's angles run counter-clockwise in 1/16 degree.
            painter.drawArc(circle, int(std::lround(-slice.start * kDegrees * 16)),
                            int(std::lround(-slice.sweep * kDegrees * 16)));
        }
    }
}
