#include "platform/ui/shapes/app_shape.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace ui {

namespace {

// How far the smooth corner reaches beyond its circular radius along each
// edge, as a share of the radius.
constexpr double kCornerSmoothing = 0.6;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// One corner at `corner`, entered along `u` (pointing back along the edge
// the path arrives on) and left along `v`. The path is at corner + p·u when
// this is called. The corner is a cubic that leaves the edge with zero
// curvature, a circular arc of radius `r` round the diagonal, and the
// mirrored cubic into the next edge.
void addCorner(QPainterPath &path, QPointF corner, QPointF u, QPointF v, double r, double limit)
{
    if (r <= 0 || limit <= 0) {
        path.lineTo(corner);
        return;
    }
    double s = kCornerSmoothing;
    if ((1 + s) * r > limit)
        s = std::max(0.0, limit / r - 1);
    r = std::min(r, limit);
    const double p = (1 + s) * r;
    const auto at = [&](double x, double y) { return corner + x * u + y * v; };

    const double arc = 90 * (1 - s);
    const double phi1 = radians(225 + arc / 2);
    const double phi2 = radians(225 - arc / 2);
    const QPointF q1(r + r * std::cos(phi1), r + r * std::sin(phi1));
    const QPointF q2(q1.y(), q1.x());

    // The edge cubic's control points lie on the edge, the second also on
    // the arc's tangent at q1 (none when the corner is a plain arc).
    double p1 = p;
    double p2 = p;
    if (s > 0) {
        p2 = q1.x() + q1.y() / std::cos(phi1) * std::sin(phi1);
        p1 = p - (p - p2) * 2 / 3;
        path.cubicTo(at(p1, 0), at(p2, 0), at(q1.x(), q1.y()));
    }
    // The arc as one cubic: at most 90 degrees, well within the error of a
    // pixel for any radius drawn.
    const double k = 4.0 / 3 * std::tan(radians(arc) / 4) * r;
    const QPointF c1 = q1 + k * QPointF(std::sin(phi1), -std::cos(phi1));
    const QPointF c2 = q2 - k * QPointF(std::sin(phi2), -std::cos(phi2));
    path.cubicTo(at(c1.x(), c1.y()), at(c2.x(), c2.y()), at(q2.x(), q2.y()));
    if (s > 0)
        path.cubicTo(at(0, p2), at(0, p1), at(0, p));
}

// The extent along each edge that a corner of radius `r` takes.
double reach(double r, double limit)
{
    if (r <= 0 || limit <= 0)
        return 0;
    return std::min((1 + kCornerSmoothing) * r, limit);
}

} // namespace

BorderRadius BorderRadius::scaled(double t) const
{
    return {topLeft * t, topRight * t, bottomLeft * t, bottomRight * t};
}

BorderRadius lerp(const BorderRadius &a, const BorderRadius &b, double t)
{
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.topLeft, b.topLeft), mix(a.topRight, b.topRight), mix(a.bottomLeft, b.bottomLeft),
            mix(a.bottomRight, b.bottomRight)};
}

BorderSide BorderSide::scaled(double t) const
{
    BorderSide out = *this;
    out.width = std::max(0.0, width * t);
    if (t <= 0)
        out.style = Style::none;
    return out;
}

BorderSide lerp(const BorderSide &a, const BorderSide &b, double t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // A side without a stroke fades from transparent in its partner's colour.
    const QColor from = a.paints() ? a.color : QColor(b.color.red(), b.color.green(), b.color.blue(), 0);
    const QColor to = b.paints() ? b.color : QColor(a.color.red(), a.color.green(), a.color.blue(), 0);
    const auto mix = [t](float x, float y) { return float(x + (y - x) * t); };
    QColor color;
    color.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                  mix(from.alphaF(), to.alphaF()));
    const double width = (a.paints() ? a.width : 0) + ((b.paints() ? b.width : 0) - (a.paints() ? a.width : 0)) * t;
    return {.color = color, .width = width, .style = BorderSide::Style::solid};
}

QPainterPath superellipsePath(const QRectF &rect, const BorderRadius &radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty()) {
        path.addRect(r);
        return path;
    }
    const double limit = std::min(r.width(), r.height()) / 2;
    path.moveTo(r.left() + reach(radius.topLeft, limit), r.top());
    path.lineTo(r.right() - reach(radius.topRight, limit), r.top());
    addCorner(path, r.topRight(), {-1, 0}, {0, 1}, radius.topRight, limit);
    path.lineTo(r.right(), r.bottom() - reach(radius.bottomRight, limit));
    addCorner(path, r.bottomRight(), {0, -1}, {-1, 0}, radius.bottomRight, limit);
    path.lineTo(r.left() + reach(radius.bottomLeft, limit), r.bottom());
    addCorner(path, r.bottomLeft(), {1, 0}, {0, -1}, radius.bottomLeft, limit);
    path.lineTo(r.left(), r.top() + reach(radius.topLeft, limit));
    addCorner(path, r.topLeft(), {0, 1}, {1, 0}, radius.topLeft, limit);
    path.closeSubpath();
    return path;
}

AppShape AppShape::all(double r)
{
    return AppShape(AppRadius::all(r));
}

AppShape AppShape::top()
{
    return AppShape(AppRadius::top());
}

void AppShape::paint(QPainter &painter, const QRectF &rect) const
{
    if (!_side.paints())
        return;
    const double half = _side.width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(_side.color, _side.width));
    painter.drawPath(path(rect.adjusted(half, half, -half, -half)));
    painter.restore();
}

void AppShape::fill(QPainter &painter, const QRectF &rect, const QBrush &brush) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(rect), brush);
    painter.restore();
}

} // namespace ui
