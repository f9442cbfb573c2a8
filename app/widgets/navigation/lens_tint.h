#pragma once

// Paints an item's content split along the lens outline: outside the lens in
// its own colours, inside recoloured to one tint that keeps the painted
// alpha. The inside part is drawn into an image kept between frames and
// made again only when the item's size or the device pixel ratio changes;
// it covers the item and 16 px around it.
//
//   dock::LensTint tint;
//   tint.paint(painter, item.size(), devicePixelRatioF(), lensPath, primary,
//              [&](QPainter &p) { paintGlyphAndLabel(p); });

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>

#include <functional>

class QPainter;

namespace dock {

class LensTint final
{
public:
    using Content = std::function<void(QPainter &)>;

    // `content` paints in item coordinates, twice: once with the lens
    // clipped out and once clipped to `lens` for the tinted part.
    void paint(QPainter &painter, QSizeF itemSize, qreal devicePixelRatio, const QPainterPath &lens, QColor tint,
               const Content &content);

    // The tinted inside of the last frame; null before one was painted.
    [[nodiscard]] const QImage &image() const { return _image; }

private:
    QImage _image;
};

} // namespace dock
