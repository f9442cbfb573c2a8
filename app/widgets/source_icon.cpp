/*
 * Builds the tile's outlines from circles and curves. Both clouds are built on first use and kept
 * in function statics, the notched one cut from the plain one; the water is computed on each call.
 */
#include "app/widgets/source_icon.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace source_icon_detail {

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath buildCloud()
{
    QPainterPath body;
    body.addRect(QRectF(QPointF(12.75, 19.07), QPointF(28.41, 30.0)));
    return circle({12.75, 22.75}, 7.25)
        .united(circle({28.41, 23.91}, 6.09))
        .united(circle({20.87, 19.07}, 9.57))
        .united(body)
        .simplified();
}

} // namespace source_icon_detail

const QPainterPath &sourceCloudPath()
{
    static const QPainterPath cloud = source_icon_detail::buildCloud();
    return cloud;
}

const QPainterPath &sourceBadgedCloudPath()
{
    static const QPainterPath badged = sourceCloudPath().subtracted(source_icon_detail::circle({30.5, 27.0}, 7.4));
    return badged;
}

QPainterPath sourceWaterPath(double level)
{
    const double x = std::clamp(level, 0.0, 1.0);
    // Level 0 puts the surface on the bottom at 30, level 1 at 9.5, the top of the highest circle
    // (19.07 − 9.57).
    const double y = 30.0 - 20.5 * x;
    // The sine is 0 at both ends, so empty and full lie flat.
    const double a = 2.4 * std::sin(M_PI * x);
    QPainterPath path;
    path.moveTo(5.5, y);
    path.quadTo(12.75, y - a, 20.0, y);
    path.quadTo(27.25, y + a, 34.5, y);
    path.lineTo(34.5, 30.0);
    path.lineTo(5.5, 30.0);
    path.closeSubpath();
    return path;
}
