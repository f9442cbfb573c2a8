#include "platform/ui/route/shared_axis.h"

#include "platform/ui/motion/curves.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

const Curve &slideCurve()
{
    static const Curve curve =
        curves::twoSegmentCubic(0.05, 0, 0.133333, 0.06, 0.166666, 0.4, 0.208333, 0.82, 0.25, 1);
    return curve;
}

double fadeIn(double t)
{
    static const Curve curve = curves::interval(0.15, 0.55, curves::cubic(0.215, 0.61, 0.355, 1.0));
    return curve(t);
}

double fadeOut(double t)
{
    return 1 - std::min(t / 0.3, 1.0);
}

// 0 until the hand-over at 0.2, then the fade in.
double takeOver(double t)
{
    if (t <= 0 || t >= 1)
        return t;
    return t < 0.2 ? 0 : fadeIn(t);
}

// The fade out over 0..0.3 until the hand-over at 0.2, then gone.
double handBack(double t)
{
    if (t <= 0 || t >= 1)
        return 1 - t;
    return t < 0.2 ? 1 - t / 0.3 : 0;
}

// One wrapper around the page: a fill under it over the unmoved bounds, a
// horizontal slide, and a fade through the fill colour.
struct Layer
{
    double fillUnder = 0; // share of the fill colour's alpha
    double dx = 0;
    double opacity = 1;
    bool opaque = false;
    bool boxFill = false; // a fill behind what lies inside
};

QColor withAlphaShare(QColor colour, double share)
{
    colour.setAlphaF(float(colour.alphaF() * std::clamp(share, 0.0, 1.0)));
    return colour;
}

void paintLayers(QPainter &painter, const QRectF &box, const QColor &fill, const std::vector<Layer> &layers,
                 std::size_t index, const std::function<void(QPainter &)> &paintPage)
{
    if (index == layers.size()) {
        paintPage(painter);
        return;
    }
    const Layer &layer = layers[index];
    if (layer.fillUnder > 0)
        painter.fillRect(box, withAlphaShare(fill, layer.fillUnder));
    if (layer.opacity <= 0)
        return;
    painter.save();
    painter.translate(layer.dx, 0);
    if (layer.opacity < 1 && layer.opaque)
        painter.fillRect(box, fill);
    if (layer.boxFill)
        painter.fillRect(box, fill);
    paintLayers(painter, box, fill, layers, index + 1, paintPage);
    if (layer.opacity < 1)
        painter.fillRect(box, withAlphaShare(fill, 1 - layer.opacity));
    painter.restore();
}

} // namespace

void TransitionPhase::track(AnimationStatus status)
{
    const bool running = _effective == AnimationStatus::forward || _effective == AnimationStatus::reverse;
    const bool nowRunning = status == AnimationStatus::forward || status == AnimationStatus::reverse;
    if (!(running && nowRunning))
        _effective = status;
}

bool TransitionPhase::entering() const
{
    return _effective == AnimationStatus::dismissed || _effective == AnimationStatus::forward;
}

void paintSharedAxis(QPainter &painter, const QRectF &box, const SharedAxisState &state,
                     const std::function<void(QPainter &)> &paintPage)
{
    const double quarter = 0.25 * box.width();
    const double push = state.primaryEntering ? state.primary : 1;
    const double pop = state.primaryEntering ? 0 : 1 - state.primary;
    const double reversed = 1 - state.secondary;
    const double uncover = state.uncovering ? reversed : 1;
    const double cover = state.uncovering ? 0 : state.secondary;
    // Only the side that follows the running animation fills under the page.
    const bool fillUnder = state.primaryRunning && !state.belowPageSettled;

    std::vector<Layer> layers;
    layers.push_back(Layer{fillUnder && state.primaryEntering ? std::min(push / 0.3, 1.0) : 0,
                           quarter * (1 - slideCurve()(push)), takeOver(push), true, false});
    layers.push_back(Layer{fillUnder && !state.primaryEntering ? 1 - fadeIn(pop) : 0, quarter * slideCurve()(pop),
                           handBack(pop), true, state.secondaryRunning});
    const double uncoverSlide = state.userGesture ? uncover : slideCurve()(uncover);
    const double coverSlide = state.userGesture ? cover : slideCurve()(cover);
    // Pushes and pops slide the same way in either text direction; only a
    // drag, which follows the finger, is mirrored.
    const double coveredSide = state.userGesture && state.rightToLeft ? -quarter : quarter;
    layers.push_back(
        Layer{0, -coveredSide * (1 - uncoverSlide), state.userGesture ? uncover : fadeIn(uncover), false, false});
    layers.push_back(
        Layer{0, -coveredSide * coverSlide, state.userGesture ? 1 - cover : fadeOut(cover), false, false});
    paintLayers(painter, box, state.fill, layers, 0, paintPage);
}

} // namespace ui
