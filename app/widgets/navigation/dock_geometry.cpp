/*
 * Computes the numbers behind the bar from plain arguments, with no state carried from call to
 * call. positionAt turns a pointer's x into a fractional slot position, which indexAt rounds to a
 * slot and leanAt softens into a slight lean. Positions count from the start edge, so positionAt
 * and flingTarget take the direction into account. The other functions give sizes, insets, shadows
 * and animation values for layout and painting.
 */
#include "app/widgets/navigation/dock_geometry.h"

#include "app/widgets/style/kit_curves.h"
#include "platform/ui/motion/spring_motion.h"

#include <algorithm>
#include <cmath>

namespace dock {

namespace geometrydetail {

double slotPitch(double barWidth, int count)
{
    // With 4 px of padding at each end, 296 px and 4 slots give (296 - 8) / 4 = 72. Callers check
    // hasSlots first, as a count of 0 would divide by zero.
    return (barWidth - 2 * defaultDock.barPadding) / count;
}

bool hasSlots(double barWidth, int count)
{
    return count > 0 && barWidth > 2 * defaultDock.barPadding;
}

const ui::Curve &easeOutCubic()
{
    static const ui::Curve curve = ui::curves::cubic(0.215, 0.61, 0.355, 1);
    return curve;
}

} // namespace geometrydetail

int lastIndex(int count)
{
    return std::max(count - 1, 0);
}

int indexAt(double p, int count)
{
    const double last = lastIndex(count);
    return static_cast<int>(std::clamp(std::round(p), 0.0, last));
}

double leanAt(double p, int count)
{
    const int i = indexAt(p, count);
    // A position of 1.4 gives 1 + 0.4 * 0.2 = 1.08.
    return i + (p - i) * 0.2;
}

double lensRest(std::optional<double> hoverPosition, int selected, int count)
{
    const int clamped = std::clamp(selected, 0, lastIndex(count));
    // A mouse over another slot does not pull the lens away from the selection.
    if (hoverPosition && indexAt(*hoverPosition, count) == clamped)
        return leanAt(*hoverPosition, count);
    return clamped;
}

double positionAt(double x, double barWidth, int count, bool rightToLeft)
{
    if (!geometrydetail::hasSlots(barWidth, count))
        return 0;
    const double from = rightToLeft ? barWidth - x : x;
    // Taking off half a slot puts 0 at the first centre: x = 40 in a 296 px bar with 4 slots gives
    // (40 - 4) / 72 - 0.5 = 0.
    const double p = (from - defaultDock.barPadding) / geometrydetail::slotPitch(barWidth, count) - 0.5;
    const int last = lastIndex(count);
    if (p < 0)
        return ui::rubberBand(p, defaultDock.lensRubberBand);
    if (p > last)
        return last + ui::rubberBand(p - last, defaultDock.lensRubberBand);
    return p;
}

double stretchAt(double x, QSizeF bar)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const double clamped = std::clamp(x, 0.0, std::max(bar.width(), 0.0));
    const double shortest = std::min(bar.width(), bar.height());
    return ui::rubberBand(x - clamped, defaultDock.stretchRubberBand * shortest);
}

bool slides(double dx)
{
    return std::abs(dx) >= defaultDock.slideThreshold;
}

int flingTarget(double lensGoal, double velocityX, int candidate, double barWidth, int count, bool rightToLeft)
{
    if (!geometrydetail::hasSlots(barWidth, count))
        return candidate;
    const double projected =
        velocityX / geometrydetail::slotPitch(barWidth, count) * defaultDock.flingSeconds * (rightToLeft ? -1 : 1);
    // At 72 px per slot, 1440 px/s adds 1440 / 72 * 0.1 = 2 slots; from a goal and candidate of 1
    // that makes 3, cut to 2. The second clamp matters at the ends, where the neighbour of the
    // candidate may not exist.
    const double q = std::clamp(std::round(lensGoal + projected), candidate - 1.0, candidate + 1.0);
    return static_cast<int>(std::clamp(q, 0.0, static_cast<double>(lastIndex(count))));
}

QRectF lensRect(double slot, double height, double lift, double offset, double speed)
{
    const double s = std::clamp(std::abs(speed) / defaultDock.lensFullStretchSpeed, 0.0, 1.0);
    const double width = (slot + defaultDock.lensLiftGrowth * lift) * (1 + 0.25 * s);
    const double tall = (height + defaultDock.lensLiftGrowth * lift) * (1 - 0.125 * s);
    // The lens grows and flattens around its own centre, which lies offset + 0.5 slots from the
    // start edge.
    return {(offset + 0.5) * slot - width / 2, (height - tall) / 2, width, tall};
}

QRectF hoverRect(double position, double slot, double height)
{
    return {position * slot, 0, slot, height};
}

double hoverOpacity(double show)
{
    return 0.08 * std::clamp(show, 0.0, 1.0);
}

double parallaxTarget(std::optional<double> hoverPosition, int index)
{
    const double d = hoverPosition ? *hoverPosition - index : 0;
    // Items whose centre is more than half a slot from the mouse stay put; a quarter slot past a
    // centre gives 0.025.
    return std::abs(d) > 0.5 ? 0 : d * 0.1;
}

LabelFit labelFit(double areaWidth, int count, double widest)
{
    LabelFit fit;
    fit.slot = areaWidth / std::max(count, 1);
    fit.available = fit.slot - defaultDock.labelSlotPadding;
    if (widest > 0 && widest > fit.available)
        fit.scale = std::max(defaultDock.minLabelScale, fit.available / widest);
    return fit;
}

std::array<ui::BoxShadow, 2> dockShadows(QColor shadow, bool dark)
{
    const double m = dark ? 3 : 1;
    const auto faded = [&](double opacity) {
        QColor c = shadow;
        c.setAlphaF(static_cast<float>(std::clamp(shadow.alphaF() * opacity * m, 0.0, 1.0)));
        return c;
    };
    return {ui::BoxShadow{faded(0.08), {0, 8}, 24, 0}, ui::BoxShadow{faded(0.04), {0, 1}, 3, 0}};
}

double heightOf(double textScale)
{
    return 62 + (defaultDock.labelSize * textScale - defaultDock.labelSize);
}

double bottomMarginOf(double bottomInset)
{
    return std::max(defaultDock.minBottomMargin, bottomInset);
}

double insetOf(double textScale, double bottomInset)
{
    return heightOf(textScale) + bottomMarginOf(bottomInset);
}

double barWidthCap(int count)
{
    if (count >= 5)
        return std::numeric_limits<double>::infinity();
    // Four slots give 4 * 72 + 8 = 296.
    return std::max(count, 0) * defaultDock.slotWidthCap + 2 * defaultDock.barPadding;
}

std::optional<QPointF> hitSlopTarget(QPointF p, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0 && h > 0))
        return std::nullopt;
    if (p.x() >= 0 && p.x() < w && p.y() >= 0 && p.y() < h)
        return p;
    if (p.x() < -defaultDock.hitSlop || p.x() >= w + defaultDock.hitSlop || p.y() < -defaultDock.hitSlop
        || p.y() >= h + defaultDock.hitSlop)
        return std::nullopt;
    const double s = std::min(w, h);
    // The x keeps half the shorter side away from both ends: on a box of 296 by 62, (-5, 10)
    // becomes (31, 31).
    return QPointF(std::clamp(p.x(), s / 2, w - s / 2), h / 2);
}

Materialize materialize(double t, bool forward)
{
    Materialize m;
    if (forward) {
        m.scale = 0.5 + 0.5 * ui::slotPopCurve()(t);
        // The fade in is over at half time, while the scale runs on to the end.
        m.opacity = kitcurves::easeOut()(std::min(t / 0.5, 1.0));
    } else {
        m.scale = 0.7 + 0.3 * geometrydetail::easeOutCubic()(t);
        m.opacity = kitcurves::easeOut()(t);
    }
    const double sigma = (1 - m.opacity) * 6;
    m.blurSigma = sigma > 0.05 ? sigma : 0;
    return m;
}

} // namespace dock
