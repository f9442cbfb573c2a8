/*
 * Builds easing curves as closures that own their parameters. The Bézier makers fill a
 * QEasingCurve and wrap it in one shared helper. The other makers wrap a curve passed in, so they
 * can be nested.
 */
#include "platform/ui/motion/curves.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace ui::curves {

namespace {

// QEasingCurve solves the Bézier for x; the ends are pinned so that every
// curve is exact at 0 and 1.
Curve fromEasing(QEasingCurve easing)
{
    return [easing = std::move(easing)](double t) {
        if (t <= 0)
            return 0.0;
        if (t >= 1)
            return 1.0;
        return easing.valueForProgress(t);
    };
}

} // namespace

double linear(double t)
{
    return std::clamp(t, 0.0, 1.0);
}

Curve cubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself; only the control points and the end are given.
    easing.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return fromEasing(std::move(easing));
}

Curve twoSegmentCubic(double ax1, double ay1, double ax2, double ay2, double mx, double my, double bx1, double by1,
                      double bx2, double by2)
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    easing.addCubicBezierSegment(QPointF(ax1, ay1), QPointF(ax2, ay2), QPointF(mx, my));
    easing.addCubicBezierSegment(QPointF(bx1, by1), QPointF(bx2, by2), QPointF(1, 1));
    return fromEasing(std::move(easing));
}

const Curve &easeInOutCubic()
{
    static const Curve curve = cubic(0.645, 0.045, 0.355, 1.0);
    return curve;
}

Curve interval(double begin, double end, Curve inner)
{
    return [begin, end, inner = std::move(inner)](double t) {
        // With begin 0.2 and end 0.6, t = 0.3 gives u = 0.25. The two must differ, as their
        // distance is the divisor.
        const double u = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
        return u == 0.0 || u == 1.0 ? u : inner(u);
    };
}

Curve flipped(Curve curve)
{
    // If the curve gives 0.1 at 0.25, the flipped one gives 0.9 at 0.75.
    return [curve = std::move(curve)](double t) { return 1.0 - curve(1.0 - t); };
}

} // namespace ui::curves
