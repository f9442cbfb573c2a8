#pragma once

// A morph between two rounded polygons. The corners of the two outlines are
// matched by position (convex to convex, in order round the outline), the
// outlines are cut so that both have the same number of pieces with the
// matched corners at matching cuts, and the pieces' control points are
// interpolated. At any progress the result is one closed chain of cubics;
// at 0 it lies on the start outline and at 1 on the end outline.
//
//   const shapes::Morph morph(*shapes::shape(Form::circle), *shapes::shape(Form::sunny));
//   painter.fillPath(morph.path(0.4), colour);

#include "platform/ui/shapes/rounded_polygon.h"

#include <QList>
#include <QPainterPath>

namespace shapes {

class Morph
{
public:
    Morph(const RoundedPolygon &start, const RoundedPolygon &end);

    // The chain at `progress` (not clamped: springs may overshoot).
    [[nodiscard]] QList<Cubic> cubics(double progress) const;
    [[nodiscard]] QPainterPath path(double progress) const;
    // The number of pieces of either side.
    [[nodiscard]] int size() const { return int(_pairs.size()); }

private:
    struct Pair
    {
        Cubic start;
        Cubic end;
    };
    QList<Pair> _pairs;
};

} // namespace shapes
