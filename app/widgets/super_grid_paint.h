#pragma once

// The look of a lifted card of the edit grid: its snapshot clipped to a
// superellipse of radius 16 over the three shadows of elevation 8, all
// scaled by the lift t and grown by 3 % × t about the card's centre. The
// dragged card is painted at t = 1; a flying card fades its lift as it
// lands (t = 1 − progress). A card the snapshot does not cover shows the
// surface colour.

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace supergrid {

void paintLiftedSurface(QPainter &painter, const QRectF &rect, const QPixmap &card, double t,
                        const QColor &surface);

// How far the lifted card may paint past `rect` on any side at lift t.
[[nodiscard]] double liftedOverhang(const QRectF &rect, double t);

} // namespace supergrid
