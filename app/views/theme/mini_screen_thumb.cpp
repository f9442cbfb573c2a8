/*
 * Renders one miniature screen, or two split along a diagonal, into a cached image and paints that
 * image through a rounded outline. setContent() only drops the cache; picture() draws it again at
 * the next paint, or when the pixel ratio has changed. Other repaints reuse the image.
 */
#include "app/views/theme/mini_screen_thumb.h"

#include "app/views/theme/preview/mini_split_screen.h"
#include "app/widgets/accessibility/accessibility.h"

#include "platform/ui/shapes/app_shape.h"

#include <QPainter>

#include <cmath>

MiniScreenThumb::MiniScreenThumb(QWidget *parent, const MiniThumbStyle &st)
    : View(parent)
    , _st(st)
{
    KitAccessibility::setHidden(this, true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MiniScreenThumb::setContent(const MiniThumbContent &content)
{
    if (content == _content && !_picture.isNull())
        return;
    _content = content;
    _picture = QImage();
    update();
}

QSizeF MiniScreenThumb::pictureSize() const
{
    // The width follows from scaling cutHeight to the shown height: a layout 96 wide, cut at 64
    // and shown 48 high, would be 48 * 96 / 64 = 72 wide.
    return {_st.height * _st.layoutSize.width() / _st.cutHeight, _st.height};
}

QSize MiniScreenThumb::sizeHint() const
{
    const QSizeF size = pictureSize();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

const QImage &MiniScreenThumb::picture(qreal ratio)
{
    if (!_picture.isNull() && _picture.devicePixelRatio() == ratio)
        return _picture;
    const QSizeF size = pictureSize();
    _picture = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    _picture.setDevicePixelRatio(ratio);
    _picture.fill(Qt::transparent);
    QPainter painter(&_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = _st.height / _st.cutHeight;
    painter.scale(scale, scale);
    // The painter is already scaled, so this shift is in layout units. It pushes the part above
    // the cut off the top of the image: of a height of 128 with a cut of 80, the upper 48 units
    // go.
    painter.translate(0, -(_st.layoutSize.height() - _st.cutHeight));
    if (_content.second)
        paintMiniSplitScreen(painter, _st.layoutSize, _content.first, *_content.second, miniSplitClip(_st.layoutSize));
    else
        paintMiniScreen(painter, _st.layoutSize, _content.first);
    return _picture;
}

void MiniScreenThumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();
    const QImage &image = picture(ratio);
    const QRectF target(QPointF(0, 0), pictureSize());
    const double r = _st.radius;
    // Filling the rounded outline with the picture keeps its edge smooth,
    // where a clip path would cut it aliased.
    QBrush brush(image);
    // At a pixel ratio of 2 the image has twice as many pixels per side as the target has units,
    // so the brush shrinks it by 0.5 to fit.
    brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.fillPath(ui::superellipsePath(target, ui::BorderRadius{r, r, r, r}), brush);
    const double half = _st.outlineWidth / 2;
    // A stroke is centred on its path; the inset of half its width keeps the whole line inside the
    // picture.
    painter.strokePath(ui::superellipsePath(target.adjusted(half, half, -half, -half),
                                            ui::BorderRadius{r - half, r - half, r - half, r - half}),
                       QPen(look().color(&colour::ColorScheme::outlineVariant), _st.outlineWidth));
}
