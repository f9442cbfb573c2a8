#include "app/widgets/navigation/lens_tint.h"
#include "app/widgets/style/navigation_style.h"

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

    // The inside covers the item and the room a lifted lens overhangs it
    // by, where magnified content may reach.
    const QRectF inside = item.adjusted(-defaultDock.tintInsideReach, -defaultDock.tintInsideReach,
                                        defaultDock.tintInsideReach, defaultDock.tintInsideReach);
    if (itemSize.isEmpty() || !lens.intersects(inside))
        return;
    const QSize pixels(static_cast<int>(std::ceil(inside.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(inside.height() * devicePixelRatio)));
    if (_image.size() != pixels || _image.devicePixelRatio() != devicePixelRatio) {
        _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _image.setDevicePixelRatio(devicePixelRatio);
    }
    _image.fill(Qt::transparent);
    {
        QPainter inner(&_image);
        inner.setRenderHints(painter.renderHints());
        inner.translate(-inside.topLeft());
        inner.setClipPath(lens);
        content(inner);
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.fillRect(inside, tint);
    }
    painter.drawImage(inside.topLeft(), _image);
}

} // namespace dock
