/*
 * Paints a glyph by scaling the 24-unit grid to the target and running the passes of
 * paintPasses(), either straight on the caller's painter or on a transparent image that is then
 * composited. usesLayer() makes that choice, and the erasing in paintDetail() depends on it.
 * Painter state is saved and restored around the work, so the caller's transform, clip and opacity
 * come back unchanged.
 */
#include "app/icons/glyph_painter.h"

#include "app/icons/glyph.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDesignSize = 24;
constexpr double kMaxLayerSide = 4096;

double clampedEmphasis(double emphasis)
{
    // Infinity gives 0 as well, not 1, because the finite test comes first.
    return std::isfinite(emphasis) ? std::clamp(emphasis, 0.0, 1.0) : 0.0;
}

QPen strokePen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A body fills from its edge inwards: a band inside the outline that grows
// from the inner half of the stroke to half the body's shorter side.
void paintFill(QPainter &painter, const QPainterPath &path, double e, const QColor &color)
{
    if (e <= 0)
        return;
    if (e >= 1) {
        painter.fillPath(path, color);
        return;
    }
    const QRectF bounds = path.boundingRect();
    const double shorter = std::min(bounds.width(), bounds.height());
    const double half = GlyphPainter::kStrokeWidth / 2;
    // The stroke is centred on the outline and the clip removes its outer half, hence the factor
    // 2. For a circle of radius 9 at e = 0.5 the band is (9 - 0.9) * 0.5 + 0.9 = 4.95 deep and the
    // pen 9.9 wide. Near e = 0 the band is 0.9, just what the outline stroke covers, so the fill
    // starts without a jump.
    const double width = 2 * ((shorter / 2 - half) * e + half);
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.strokePath(path, strokePen(color, width));
    painter.restore();
}

// Details thin and shrink with the phase; past one half they are erased
// from what the glyph has drawn.
void paintDetail(QPainter &painter, const GlyphShape &shape, const QPainterPath &path, double phase, bool cutOut,
                 const QColor &color)
{
    painter.save();
    // Clear erases whatever lies beneath, so it must run on a layer. cutOut and usesLayer()
    // therefore share the threshold of 0.5; if one moves, the other has to follow.
    painter.setCompositionMode(cutOut ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_SourceOver);
    if (shape.fill()) {
        const QPointF centre = path.boundingRect().center();
        // Scaling between the two translations shrinks the shape about its own centre and not
        // towards the grid's origin.
        painter.translate(centre);
        painter.scale(phase, phase);
        painter.translate(-centre);
        painter.fillPath(path, color);
    } else {
        painter.strokePath(path, strokePen(color, GlyphPainter::kStrokeWidth * phase));
    }
    painter.restore();
}

} // namespace

void GlyphPainter::paint(QPainter &painter, QSizeF size) const
{
    const double side = std::min(size.width(), size.height());
    if (!(side > 0) || glyph.isEmpty() || color.alpha() == 0)
        return;
    const double e = clampedEmphasis(emphasis);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / kDesignSize, side / kDesignSize);
    if (!usesLayer()) {
        paintPasses(painter, e);
        painter.restore();
        return;
    }

    // The layer covers the design square in device pixels (a widget's
    // painter may sit at an offset in its window's backing store) and goes
    // back through the device's own transform. A layer larger than any
    // screen is drawn at a lower resolution rather than allocated in full.
    const QTransform device = painter.deviceTransform();
    // Rounded outwards to whole pixels, so that antialiased edges are not cut off. The clip then
    // keeps the layer down to what can show.
    QRect box = device.mapRect(QRectF(0, 0, kDesignSize, kDesignSize)).toAlignedRect();
    if (painter.hasClipping())
        box &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
    if (box.isEmpty()) {
        painter.restore();
        return;
    }
    // A box 8192 pixels wide gives 0.5 and a layer 4096 wide. The empty box has already returned,
    // so the divisor is at least 1.
    const double resolution = std::min(1.0, kMaxLayerSide / std::max(box.width(), box.height()));
    QImage layer(QSize(int(std::ceil(box.width() * resolution)), int(std::ceil(box.height() * resolution))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn below.
        QPainter inner(&layer);
        inner.setRenderHint(QPainter::Antialiasing);
        // Applied left to right: to device pixels, then the box's corner to the origin, then down
        // to the layer's resolution.
        inner.setTransform(device * QTransform::fromTranslate(-box.x(), -box.y()) *
                           QTransform::fromScale(resolution, resolution));
        paintPasses(inner, e);
    }
    // Cancels the whole device transform, leaving one unit per device pixel, so the box computed
    // above can be used directly as the target.
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    // The passes drew opaque, so the colour's alpha enters once, here, on top of any opacity the
    // caller has set.
    painter.setOpacity(painter.opacity() * color.alphaF());
    if (resolution < 1)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(box), layer);
    painter.restore();
}

void GlyphPainter::paintPasses(QPainter &painter, double e) const
{
    QColor opaque = color;
    // Without a layer the alpha is already 255, so this only matters for translucent colours.
    opaque.setAlpha(255);
    const bool cutOut = e > 0.5;
    // Falls from 1 at e = 0 to 0 at e = 0.5 and climbs back to 1. Both e = 0.25 and e = 0.75 give
    // 0.5, a detail stroke 0.9 wide, drawn in the first case and erased in the second.
    const double phase = std::abs(2 * e - 1);

    const QList<GlyphShape> &shapes = glyph.shapes();
    // Built once and shared by the passes; index i refers to the same shape in both lists.
    std::vector<QPainterPath> paths;
    paths.reserve(shapes.size());
    for (const GlyphShape &shape : shapes)
        paths.push_back(glyph::pathOf(shape));

    for (qsizetype i = 0; i < shapes.size(); ++i) {
        if (shapes[i].role() == GlyphRole::body)
            paintFill(painter, paths[i], e, opaque);
    }
    // At phase 0 a stroke would have width 0, which Qt draws as a one-pixel cosmetic line instead
    // of nothing.
    if (phase > 0) {
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            if (shapes[i].role() == GlyphRole::detail)
                paintDetail(painter, shapes[i], paths[i], phase, cutOut, opaque);
        }
    }
    // Runs after the details, so an outline or line that crosses a hole is painted over it and
    // stays whole.
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const GlyphShape &shape = shapes[i];
        if (shape.role() == GlyphRole::detail)
            continue;
        if (shape.fill()) {
            painter.fillPath(paths[i], opaque);
            continue;
        }
        const double width = shape.role() == GlyphRole::line ? kStrokeWidth + kLineStrokeGrowth * e : kStrokeWidth;
        painter.strokePath(paths[i], strokePen(opaque, width));
    }
}

bool GlyphPainter::shouldRepaint(const GlyphPainter &previous) const
{
    return glyph != previous.glyph || emphasis != previous.emphasis || color != previous.color;
}

bool GlyphPainter::usesLayer() const
{
    return color.alpha() < 255 || clampedEmphasis(emphasis) > 0.5;
}

void paintGlyph(QPainter &painter, const QRectF &rect, const Glyph &glyph, double emphasis, const QColor &color)
{
    // paint() draws from the origin, so the rectangle's corner is moved there first. In a
    // rectangle of 40 by 24 the glyph takes the left 24 by 24.
    painter.save();
    painter.translate(rect.topLeft());
    GlyphPainter{.glyph = glyph, .emphasis = emphasis, .color = color}.paint(painter, rect.size());
    painter.restore();
}
