#pragma once

// Easing curves: a map of 0..1 onto progress, exact at both ends.

#include <functional>

namespace ui {

using Curve = std::function<double(double t)>;

namespace curves {

[[nodiscard]] double linear(double t);
// A cubic Bézier timing curve through (0, 0) and (1, 1).
[[nodiscard]] Curve cubic(double x1, double y1, double x2, double y2);
// Two cubic segments meeting at (mx, my), each with absolute control points.
[[nodiscard]] Curve twoSegmentCubic(double ax1, double ay1, double ax2, double ay2, double mx, double my, double bx1,
                                    double by1, double bx2, double by2);
// cubic-bezier(0.645, 0.045, 0.355, 1.0)
[[nodiscard]] const Curve &easeInOutCubic();
// `inner` over [begin, end] of t: 0 before, 1 after.
[[nodiscard]] Curve interval(double begin, double end, Curve inner = linear);
// The curve turned half round: t ↦ 1 − s(1 − t). An ease-in flipped is an
// ease-out of the same shape.
[[nodiscard]] Curve flipped(Curve curve);

} // namespace curves

} // namespace ui
