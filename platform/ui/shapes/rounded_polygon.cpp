/*
 * Turns vertices with rounded corners into one closed chain of cubic segments. The constructor
 * works in passes: it measures how far each corner wants to cut into its edges, shares each edge
 * between its two corners, builds the corner curves, and joins them with straight lines. The
 * corner records index into that chain, so its order and length must stay as built. The regular
 * and star factories only place vertices and leave the rest to the constructor, while bounds,
 * transforms and paths work on the finished chain.
 */
#include "platform/ui/shapes/rounded_polygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace shapes {

namespace {

// An absolute tolerance, not scaled to the size of the outline.
constexpr double kEpsilon = 1e-9;

QPointF mix(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

double lengthOf(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

QPointF unit(QPointF v)
{
    const double length = lengthOf(v);
    // Too short a vector has no direction; the null result keeps the division from blowing up.
    return length > kEpsilon ? v / length : QPointF();
}

double cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// The parameters in (0, 1) where one coordinate of the curve turns.
void turningPoints(double p0, double c0, double c1, double p1, QList<double> &out)
{
    // a, b and c are the coefficients of a third of the derivative, a·t² + b·t + c, whose roots
    // are the turning points.
    const double a = -p0 + 3 * c0 - 3 * c1 + p1;
    const double b = 2 * (p0 - 2 * c0 + c1);
    const double c = c0 - p0;
    auto keep = [&out](double t) {
        if (t > 0 && t < 1)
            out.append(t);
    };
    if (std::abs(a) < 1e-12) {
        // A straight segment from Cubic::line has both a and b at zero and so adds nothing.
        if (std::abs(b) > 1e-12)
            keep(-c / b);
        return;
    }
    const double d = b * b - 4 * a * c;
    if (d < 0)
        return;
    const double root = std::sqrt(d);
    keep((-b + root) / (2 * a));
    keep((-b - root) / (2 * a));
}

// Where the line through `a` along `da` meets the line through `b` along
// `db`; nothing when they run parallel.
std::optional<QPointF> intersection(QPointF a, QPointF da, QPointF b, QPointF db)
{
    const double denominator = cross(da, db);
    if (std::abs(denominator) < kEpsilon)
        return std::nullopt;
    // Crossing a + da·u = b + db·w with db removes w and leaves u. The sign or length of either
    // direction does not change the meeting point.
    const double u = cross(b - a, db) / denominator;
    return a + da * u;
}

// A curve from `from` leaving along `outDirection` to `to` arriving along
// `inDirection`, its handles reaching two thirds of the way to where the
// two tangent lines meet.
Cubic blend(QPointF from, QPointF outDirection, QPointF to, QPointF inDirection)
{
    // For parallel tangents the midpoint stands in, which puts the handles at one and two thirds:
    // the same straight segment as Cubic::line.
    const QPointF meet = intersection(from, outDirection, to, inDirection).value_or(mix(from, to, 0.5));
    return {from, mix(from, meet, 2.0 / 3), mix(to, meet, 2.0 / 3), to};
}

} // namespace

QPointF Cubic::pointAt(double t) const
{
    const double u = 1 - t;
    return p0 * (u * u * u) + c0 * (3 * u * u * t) + c1 * (3 * u * t * t) + p1 * (t * t * t);
}

Cubic Cubic::section(double t0, double t1) const
{
    // De Casteljau at t1 keeps [0, t1]; that piece split at t0 / t1 keeps
    // [t0, t1].
    auto head = [](const Cubic &c, double t) {
        const QPointF a = mix(c.p0, c.c0, t);
        const QPointF b = mix(c.c0, c.c1, t);
        const QPointF d = mix(c.c1, c.p1, t);
        const QPointF ab = mix(a, b, t);
        const QPointF bd = mix(b, d, t);
        return Cubic{c.p0, a, ab, mix(ab, bd, t)};
    };
    // Computes the same points as head but keeps those on the far side of the split.
    auto tail = [](const Cubic &c, double t) {
        const QPointF a = mix(c.p0, c.c0, t);
        const QPointF b = mix(c.c0, c.c1, t);
        const QPointF d = mix(c.c1, c.p1, t);
        const QPointF ab = mix(a, b, t);
        const QPointF bd = mix(b, d, t);
        return Cubic{mix(ab, bd, t), bd, d, c.p1};
    };
    const Cubic left = t1 >= 1 ? *this : head(*this, t1);
    if (t0 <= 0)
        return left;
    // Reached with t0 above 0, so only when the bounds are out of order; returning a point avoids
    // the division by zero below.
    if (t1 <= 0)
        return Cubic{p0, p0, p0, p0};
    // t0 is rescaled because the left piece has its own 0..1: for [0.25, 0.5] it is split at 0.5.
    // The cap absorbs a t0 that rounding put just past t1.
    return tail(left, std::min(1.0, t0 / t1));
}

Cubic Cubic::transformed(const QTransform &transform) const
{
    return {transform.map(p0), transform.map(c0), transform.map(c1), transform.map(p1)};
}

QRectF Cubic::bounds() const
{
    // The extremes lie at the ends or where x or y turns, so testing these parameters is enough.
    QList<double> ts{0, 1};
    turningPoints(p0.x(), c0.x(), c1.x(), p1.x(), ts);
    turningPoints(p0.y(), c0.y(), c1.y(), p1.y(), ts);
    double left = p0.x(), right = p0.x(), top = p0.y(), bottom = p0.y();
    for (const double t : ts) {
        const QPointF p = pointAt(t);
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

Cubic Cubic::line(QPointF from, QPointF to)
{
    // Handles at the thirds make the parameter run evenly along the line.
    return {from, mix(from, to, 1.0 / 3), mix(from, to, 2.0 / 3), to};
}

Cubic Cubic::lerp(const Cubic &a, const Cubic &b, double t)
{
    return {mix(a.p0, b.p0, t), mix(a.c0, b.c0, t), mix(a.c1, b.c1, t), mix(a.p1, b.p1, t)};
}

RoundedPolygon::RoundedPolygon(const QList<Vertex> &vertices)
{
    // Throws for fewer than three vertices, which also covers the factories when their count is
    // too small.
    const auto n = vertices.size();
    if (n < 3)
        throw std::invalid_argument("a rounded polygon needs three vertices");

    // What a corner asks of each of its edges: `round` is the distance from the vertex to where
    // the arc touches, `smooth` the extra length for the flanking curves.
    struct Cut
    {
        QPointF toPrevious;
        QPointF toNext;
        double tanHalf = 0;
        double round = 0;
        double smooth = 0;
    };
    QList<Cut> cuts(n);
    // Sums to twice the signed area; only the sign matters, as it tells the drawing direction.
    double area = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF v = vertices[i].point;
        const QPointF previous = vertices[(i + n - 1) % n].point;
        const QPointF next = vertices[(i + 1) % n].point;
        area += cross(v, next);
        Cut &cut = cuts[i];
        cut.toPrevious = unit(previous - v);
        cut.toNext = unit(next - v);
        // Rounding can push the dot product just past ±1, where acos gives NaN.
        const double angle = std::acos(std::clamp(dot(cut.toPrevious, cut.toNext), -1.0, 1.0));
        cut.tanHalf = std::tan(angle / 2);
        const CornerRounding &rounding = vertices[i].rounding;
        // A straight vertex (or a spike) has nothing to round.
        if (rounding.radius > 0 && angle > 1e-6 && angle < std::numbers::pi - 1e-6) {
            // With radius 1, a right angle cuts 1 / tan 45° = 1 and a 60° corner cuts 1 / tan 30°
            // ≈ 1.73.
            cut.round = rounding.radius / cut.tanHalf;
            cut.smooth = cut.round * std::clamp(rounding.smoothing, 0.0, 1.0);
        }
    }

    // Each edge shares its length between the corners at its ends: round
    // cuts first, what is left for the smoothing.
    QList<double> edgeRound(n, 1.0);
    QList<double> edgeSmooth(n, 1.0);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype j = (i + 1) % n;
        const double length = lengthOf(vertices[j].point - vertices[i].point);
        const double round = cuts[i].round + cuts[j].round;
        if (round > length) {
            // On an edge of length 1, cuts of 0.8 and 0.4 shrink by 1 / 1.2 to about 0.67 and
            // 0.33. An edge of no length gives 0, so coincident vertices stay sharp.
            edgeRound[i] = length / round;
            edgeSmooth[i] = 0;
            continue;
        }
        const double smooth = cuts[i].smooth + cuts[j].smooth;
        // On an edge of length 1 with round cuts of 0.3 each and 0.3 of smoothing each, 0.4 is
        // left for 0.6, so two thirds of the smoothing remains.
        if (smooth > kEpsilon)
            edgeSmooth[i] = std::min(1.0, (length - round) / smooth);
    }

    struct CornerCurve
    {
        QList<Cubic> cubics;
        QPointF point;
        bool convex = true;
    };
    QList<CornerCurve> curves(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype before = (i + n - 1) % n;
        const Cut &cut = cuts[i];
        const QPointF v = vertices[i].point;
        CornerCurve &curve = curves[i];
        curve.point = v;
        // Multiplying by the area makes the result independent of the drawing direction. A
        // straight vertex counts as convex.
        curve.convex = cross(v - vertices[before].point, vertices[(i + 1) % n].point - v) * area >= 0;
        // The tighter edge decides for both sides, since an arc tangent to both edges must touch
        // them at equal distances from the vertex.
        const double roundRatio = std::min(edgeRound[before], edgeRound[i]);
        const double round = cut.round * roundRatio;
        // The radius shrinks with the cut, so the arc still meets both edges.
        const double radius = round * cut.tanHalf;
        if (radius <= kEpsilon)
            continue;
        // A corner whose round cut was shrunk has used up an edge, so it gets no smoothing.
        const double smoothing = cut.round > 0 && roundRatio >= 1
                                     ? std::clamp(vertices[i].rounding.smoothing, 0.0, 1.0)
                                           * std::min(edgeSmooth[before], edgeSmooth[i])
                                     : 0.0;
        const double halfAngle = std::atan(cut.tanHalf);
        // The centre lies on the bisector, radius / sin(half angle) from the vertex: about 1.41
        // for a right angle with radius 1.
        const QPointF centre = v + unit(cut.toPrevious + cut.toNext) * (radius / std::sin(halfAngle));
        const QPointF a = v + cut.toPrevious * round;
        const QPointF b = v + cut.toNext * round;
        // The arc turns by what the inner angle lacks to 180°, so a 60° corner sweeps 120°. The
        // sign follows the way from a to b about the centre.
        const double sweep = (std::numbers::pi - 2 * halfAngle) * (cross(a - centre, b - centre) >= 0 ? 1 : -1);
        const double startAngle = std::atan2(a.y() - centre.y(), a.x() - centre.x());
        auto onArc = [&](double angle) { return centre + QPointF(std::cos(angle), std::sin(angle)) * radius; };
        auto tangent = [&](double angle) {
            return QPointF(-std::sin(angle), std::cos(angle)) * (sweep >= 0 ? 1 : -1);
        };
        // Smoothing hands part of the arc to the flanks, half at each end: a 90° sweep at 0.5
        // loses 22.5° on either side and keeps 45°. At 1 the arc is a single point.
        const double arcFrom = startAngle + sweep * smoothing / 2;
        const double arcTo = startAngle + sweep - sweep * smoothing / 2;
        // The usual handle length for a circular arc as a cubic, about 0.552 of the radius for
        // 90°.
        const double handle = 4.0 / 3 * std::tan(std::abs(arcTo - arcFrom) / 4) * radius;
        const QPointF q1 = onArc(arcFrom);
        const QPointF q2 = onArc(arcTo);
        const Cubic arc{q1, q1 + tangent(arcFrom) * handle, q2 - tangent(arcTo) * handle, q2};
        if (smoothing <= kEpsilon) {
            curve.cubics = {arc};
            continue;
        }
        const QPointF in = v + cut.toPrevious * (round * (1 + smoothing));
        const QPointF out = v + cut.toNext * (round * (1 + smoothing));
        curve.cubics = {blend(in, -cut.toPrevious, q1, -tangent(arcFrom)), arc,
                        blend(q2, tangent(arcTo), out, -cut.toNext)};
        curve.cubics[0].p1 = q1;
        curve.cubics[2].p0 = q2;
    }

    for (qsizetype i = 0; i < n; ++i) {
        const CornerCurve &curve = curves[i];
        // Recorded before the curves are appended, so `first` is the corner's first cubic, or for
        // a sharp corner whatever comes next. After the last corner that can be the chain's
        // length, which the modulo below wraps to 0.
        _corners.append({int(_cubics.size()), int(curve.cubics.size()), curve.convex});
        _cubics.append(curve.cubics);
        const CornerCurve &next = curves[(i + 1) % n];
        const QPointF from = curve.cubics.isEmpty() ? curve.point : curve.cubics.last().p1;
        const QPointF to = next.cubics.isEmpty() ? next.point : next.cubics.first().p0;
        // Corners that use up their whole edge meet directly and need no line.
        if (lengthOf(to - from) > kEpsilon)
            _cubics.append(Cubic::line(from, to));
    }
    // Sharp corners next to each other leave nothing but edges; a corner
    // records where its vertex lies even with no curve of its own.
    for (Corner &corner : _corners)
        corner.first = int(corner.first % std::max<qsizetype>(1, _cubics.size()));
    // Copying each end into the next start closes the tiny gaps skipped above and joins the last
    // segment to the first.
    for (qsizetype k = 0; k < _cubics.size(); ++k)
        _cubics[(k + 1) % _cubics.size()].p0 = _cubics[k].p1;
}

RoundedPolygon RoundedPolygon::regular(int count, double radius, CornerRounding rounding, QPointF centre)
{
    QList<Vertex> vertices;
    for (int k = 0; k < count; ++k) {
        // Starts at -90° because y grows downwards in Qt; rising angles then run clockwise on
        // screen.
        const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * k / count;
        vertices.append({centre + QPointF(std::cos(angle), std::sin(angle)) * radius, rounding});
    }
    return RoundedPolygon(vertices);
}

RoundedPolygon RoundedPolygon::star(int points, double radius, double innerRatio, CornerRounding tips,
                                    CornerRounding notches, QPointF centre)
{
    QList<Vertex> vertices;
    for (int k = 0; k < 2 * points; ++k) {
        // Tips and notches alternate at half the tip spacing: 8 points give 16 vertices, 22.5°
        // apart.
        const double angle = -std::numbers::pi / 2 + std::numbers::pi * k / points;
        const bool tip = k % 2 == 0;
        vertices.append({centre + QPointF(std::cos(angle), std::sin(angle)) * (tip ? radius : radius * innerRatio),
                         tip ? tips : notches});
    }
    return RoundedPolygon(vertices);
}

QRectF RoundedPolygon::bounds() const
{
    QRectF united;
    for (const Cubic &cubic : _cubics) {
        const QRectF b = cubic.bounds();
        united = united.isNull() ? b : united.united(b);
    }
    return united;
}

RoundedPolygon RoundedPolygon::transformed(const QTransform &transform) const
{
    // The corner records are kept, as the number and order of the cubics do not change.
    RoundedPolygon polygon = *this;
    for (Cubic &cubic : polygon._cubics)
        cubic = cubic.transformed(transform);
    return polygon;
}

RoundedPolygon RoundedPolygon::normalized() const
{
    const QRectF b = bounds();
    const double side = std::max(b.width(), b.height());
    // An empty outline, or one shrunk to a point, has no size to scale by and comes back
    // unchanged.
    if (side <= kEpsilon)
        return *this;
    // QTransform applies the last call first: centre to the origin, scale, then move to (0.5,
    // 0.5). For bounds 4 by 2 the result spans 0..1 across and 0.25..0.75 down.
    QTransform transform;
    transform.translate(0.5, 0.5);
    transform.scale(1 / side, 1 / side);
    transform.translate(-b.center().x(), -b.center().y());
    return transformed(transform);
}

QPainterPath RoundedPolygon::path() const
{
    return pathOf(_cubics);
}

QPainterPath pathOf(const QList<Cubic> &cubics)
{
    QPainterPath path;
    if (cubics.isEmpty())
        return path;
    // Only the first p0 is used; the others are taken to equal the end before them.
    path.moveTo(cubics.first().p0);
    for (const Cubic &cubic : cubics)
        path.cubicTo(cubic.c0, cubic.c1, cubic.p1);
    path.closeSubpath();
    return path;
}

} // namespace shapes
