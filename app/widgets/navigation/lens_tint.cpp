#include "app/widgets/navigation/lens_tint.h"

#include <QPainter>

#include <cmath>

namespace dock {

void LensTint::paint(QPainter &painter, QSizeF itemSize, qreal devicePixelRatio, const QPainterPath &lens,
                     QColor tint, const Content &content)
{
    const QRectF item(QPointF(0, 0), itemSize);
    // Content may reach beyond the item while magnified: the outside clip
    // covers far more than the item.
    const QRectF reach = item.adjusted(-itemSize.width(), -itemSize.height(), itemSize.width(), itemSize.height());

    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(reach);
    outside.addPath(lens);
    painter.save();
    painter.setClipPath(outside, Qt::IntersectClip);
    content(painter);
    painter.restore();

    if (itemSize.isEmpty() || !lens.intersects(item))
        return;
    const QSize pixels(static_cast<int>(std::ceil(itemSize.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(itemSize.height() * devicePixelRatio)));
    if (_image.size() != pixels || _image.devicePixelRatio() != devicePixelRatio) {
        _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _image.setDevicePixelRatio(devicePixelRatio);
    }
    _image.fill(Qt::transparent);
    {
        QPainter inside(&_image);
        inside.setRenderHints(painter.renderHints());
        inside.setClipPath(lens);
        content(inside);
        inside.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inside.fillRect(item, tint);
    }
    painter.drawImage(QPointF(0, 0), _image);
}

} // namespace dock
