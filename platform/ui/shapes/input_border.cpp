/*
 * Draws a text field's outline and leaves out the stretch of top edge where the label sits. paint
 * gets that stretch from gapRect, clips it away and then has AppShape paint the whole shape, so
 * the outline needs no special form for the gap. The copying, scaling and blending methods return
 * a new border and leave this one as it was.
 */
#include "platform/ui/shapes/input_border.h"

#include <QPainter>

#include <algorithm>

namespace ui {

AppInputBorder AppInputBorder::copyWith(std::optional<BorderSide> side, std::optional<BorderRadius> radius) const
{
    return AppInputBorder(side.value_or(_side), radius.value_or(_radius), _gapPadding);
}

QMarginsF AppInputBorder::dimensions() const
{
    const double w = _side.paints() ? _side.width : 0;
    return {w, w, w, w};
}

void AppInputBorder::paintInterior(QPainter &painter, const QRectF &rect, const QBrush &brush) const
{
    AppShape(_radius).fill(painter, rect, brush);
}

std::optional<QRectF> AppInputBorder::gapRect(const QRectF &rect, std::optional<double> gapStart, double gapExtent,
                                              double gapPercentage, Qt::LayoutDirection direction) const
{
    if (!gapStart || gapExtent <= 0 || gapPercentage == 0)
        return std::nullopt;
    const double half = _side.width / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    const double width = gapPercentage * (gapExtent + 2 * _gapPadding);
    // The gap reaches one padding past the label on both sides: an extent of 40 with padding 4 is
    // 48 wide at full percentage. Left to right, a start of 12 puts it at 8. Right to left, the
    // start is the label's right end, so 100 gives 100 + 4 - 48 = 56.
    const double start = direction == Qt::RightToLeft ? *gapStart + _gapPadding - width : *gapStart - _gapPadding;
    // Clamping shifts the gap but keeps its width.
    const double g = std::max(start, 0.0);
    const double top = inner.top() - _side.width;
    const double bottom = inner.top() + _radius.maxTop() + _side.width;
    return QRectF(QPointF(inner.left() + g, top), QPointF(inner.left() + g + width, bottom));
}

void AppInputBorder::paint(QPainter &painter, const QRectF &rect, std::optional<double> gapStart, double gapExtent,
                           double gapPercentage, Qt::LayoutDirection direction) const
{
    if (!_side.paints())
        return;
    const std::optional<QRectF> gap = gapRect(rect, gapStart, gapExtent, gapPercentage, direction);
    painter.save();
    if (gap) {
        // Everything but the gap.
        QPainterPath clip;
        // United with the gap so that the hole lies wholly inside the area it is cut from.
        clip.addRect(rect.adjusted(-_side.width, -_side.width, _side.width, _side.width).united(*gap));
        QPainterPath hole;
        hole.addRect(*gap);
        painter.setClipPath(clip.subtracted(hole), Qt::IntersectClip);
    }
    AppShape(_radius, _side).paint(painter, rect);
    painter.restore();
}

AppInputBorder AppInputBorder::scale(double t) const
{
    return AppInputBorder(_side.scaled(t), _radius.scaled(t), _gapPadding * t);
}

AppInputBorder AppInputBorder::lerpTo(const AppInputBorder &b, double t) const
{
    return AppInputBorder(lerp(_side, b._side, t), lerp(_radius, b._radius, t), b._gapPadding);
}

AppInputBorder AppInputBorder::lerpFrom(const std::optional<AppInputBorder> &a, double t) const
{
    if (!a)
        return scale(t);
    return AppInputBorder(lerp(a->_side, _side, t), lerp(a->_radius, _radius, t), a->_gapPadding);
}

} // namespace ui
