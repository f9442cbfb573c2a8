#pragma once

// Rounded polygons: outlines made of cubic segments, built from vertices
// whose corners are rounded by a radius and smoothed into the edges.
//
//   const auto star = shapes::RoundedPolygon::star(8, 1, 0.8, {.radius = 0.15}, {.radius = 0.15});
//   painter.fillPath(star.normalized().path(), colour);
//
// A corner of radius r cuts r / tan(θ/2) off both edges (θ the inner angle)
// and joins the cuts with a circular arc; a smoothing s in 0..1 cuts
// (1 + s) times as far and blends the arc into the edges with two flanking
// curves, so the curvature rises gradually. Edges too short for the two
// corners at their ends shrink both cuts in proportion. The corners are the
// features a morph matches between two polygons.

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace shapes {

struct CornerRounding
{
    double radius = 0;
    double smoothing = 0;
    friend bool operator==(const CornerRounding &, const CornerRounding &) = default;
};

// One cubic Bézier segment.
struct Cubic
{
    QPointF p0;
    QPointF c0;
    QPointF c1;
    QPointF p1;

    [[nodiscard]] QPointF pointAt(double t) const;
    // The piece between the parameters t0 ≤ t1.
    [[nodiscard]] Cubic section(double t0, double t1) const;
    [[nodiscard]] Cubic transformed(const QTransform &transform) const;
    // The exact bounds of the curve (not of its control points).
    [[nodiscard]] QRectF bounds() const;
    [[nodiscard]] static Cubic line(QPointF from, QPointF to);
    [[nodiscard]] static Cubic lerp(const Cubic &a, const Cubic &b, double t);
    friend bool operator==(const Cubic &, const Cubic &) = default;
};

// A rounded corner of the outline: the run of cubics [first, first + count)
// that rounds it, and whether it turns outwards.
struct Corner
{
    int first = 0;
    int count = 0;
    bool convex = true;
    friend bool operator==(const Corner &, const Corner &) = default;
};

class RoundedPolygon
{
public:
    struct Vertex
    {
        QPointF point;
        CornerRounding rounding;
    };

    // The empty outline.
    RoundedPolygon() = default;
    // The vertices in drawing order (at least three).
    explicit RoundedPolygon(const QList<Vertex> &vertices);
    // A regular polygon of `count` vertices on a circle of `radius` about
    // `centre`, the first one straight up.
    [[nodiscard]] static RoundedPolygon regular(int count, double radius, CornerRounding rounding,
                                                QPointF centre = {});
    // A star of `points` tips on `radius` and as many notches on
    // `radius` × `innerRatio`, the first tip straight up.
    [[nodiscard]] static RoundedPolygon star(int points, double radius, double innerRatio, CornerRounding tips,
                                             CornerRounding notches, QPointF centre = {});

    // The closed chain of segments, the end of each the start of the next.
    [[nodiscard]] const QList<Cubic> &cubics() const { return _cubics; }
    [[nodiscard]] const QList<Corner> &corners() const { return _corners; }
    [[nodiscard]] bool isEmpty() const { return _cubics.isEmpty(); }

    // The exact bounds of the outline.
    [[nodiscard]] QRectF bounds() const;
    [[nodiscard]] RoundedPolygon transformed(const QTransform &transform) const;
    // Scaled uniformly so that its larger side is 1 and moved so that its
    // bounds are centred at (0.5, 0.5).
    [[nodiscard]] RoundedPolygon normalized() const;
    // One closed sub-path.
    [[nodiscard]] QPainterPath path() const;

    friend bool operator==(const RoundedPolygon &, const RoundedPolygon &) = default;

private:
    QList<Cubic> _cubics;
    QList<Corner> _corners;
};

// One closed sub-path through a chain of cubics.
[[nodiscard]] QPainterPath pathOf(const QList<Cubic> &cubics);

} // namespace shapes
