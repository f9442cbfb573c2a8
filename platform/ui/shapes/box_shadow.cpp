/*
 * Draws a soft shadow by blurring the alpha mask of a rounded shape, tinting it and painting it
 * offset. paintBoxShadow turns the blur radius into a σ, picks a resolution and asks shadowMask,
 * which answers from a shared list of recent masks or draws and blurs a new one. Both work out the
 * padding round the shape for themselves, so the two formulas must stay the same.
 */
#include "platform/ui/shapes/box_shadow.h"

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_blur.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <tuple>

namespace ui {

namespace boxshadow {

constexpr std::size_t kCacheLimit = 48;

// Colour and offset are left out because they are applied after the blur, so shadows that differ
// only in those share a mask.
struct MaskKey
{
    int width;
    int height;
    int radius;
    int sigma;
    int spread;
    int ratio;
    bool operator==(const MaskKey &) const = default;
};

// Quarter units are below what a blurred edge shows.
int quantized(double v)
{
    return int(std::lround(v * 4));
}

std::list<std::pair<MaskKey, QImage>> &cache()
{
    static std::list<std::pair<MaskKey, QImage>> masks;
    return masks;
}

} // namespace boxshadow

BoxShadow BoxShadow::scaled(double factor) const
{
    BoxShadow s = *this;
    s.color.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return s;
}

double blurSigma(double blurRadius)
{
    return blurRadius > 0 ? 0.57735 * blurRadius + 0.5 : 0;
}

double shadowExtent(const BoxShadow &shadow)
{
    return 3 * blurSigma(shadow.blurRadius) + std::hypot(shadow.offset.x(), shadow.offset.y()) + std::max(0.0, shadow.spread);
}

QImage shadowMask(QSizeF size, double radius, double sigma, double spread, double ratio)
{
    const boxshadow::MaskKey key{boxshadow::quantized(size.width()), boxshadow::quantized(size.height()), boxshadow::quantized(radius), boxshadow::quantized(sigma),
                      boxshadow::quantized(spread), boxshadow::quantized(ratio)};
    auto &masks = boxshadow::cache();
    for (auto it = masks.begin(); it != masks.end(); ++it) {
        if (it->first == key) {
            // A hit moves to the front, so the back holds the least recently used mask, the one
            // dropped past the limit. Splicing keeps `it` valid.
            masks.splice(masks.begin(), masks, it);
            return it->second;
        }
    }
    const double pad = std::ceil(3 * sigma);
    // A negative spread shrinks the shape, at most to nothing: a negative size would be flipped by
    // the path into a visible shape.
    const QSizeF grown(std::max(0.0, size.width() + 2 * spread), std::max(0.0, size.height() + 2 * spread));
    // The extra pixel keeps a rounded-down size from cutting the edge. A 100 by 40 shape with
    // spread 2, σ 4 and ratio 2 has a pad of 12 and gives 128 by 68 units, so 257 by 137 pixels.
    const QSize pixels((QSizeF(grown.width() + 2 * pad, grown.height() + 2 * pad) * ratio).toSize() + QSize(1, 1));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.fillPath(superellipsePath(QRectF(QPointF(pad, pad), grown), AppRadius::all(std::max(0.0, radius + spread))),
                   Qt::black);
    }
    // The blur counts in pixels, so σ is scaled like the drawing was.
    boxBlur(mask, sigma * ratio);
    masks.emplace_front(key, mask);
    if (masks.size() > boxshadow::kCacheLimit)
        masks.pop_back();
    return mask;
}

int shadowMaskCacheSize()
{
    return int(boxshadow::cache().size());
}

void clearShadowMaskCache()
{
    boxshadow::cache().clear();
}

void paintBoxShadow(QPainter &painter, const QRectF &rect, double radius, const BoxShadow &shadow)
{
    if (shadow.color.alpha() == 0 || rect.isEmpty())
        return;
    const double sigma = blurSigma(shadow.blurRadius);
    const double deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A wide blur loses nothing at half the resolution and costs a quarter.
    const double ratio = sigma * deviceRatio >= 6 ? deviceRatio / 2 : deviceRatio;
    const QImage mask = shadowMask(rect.size(), radius, sigma, shadow.spread, ratio);
    // The mask tinted: the colour where the mask is, its alpha through the
    // painter's opacity.
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor opaque = shadow.color;
        // The tint is opaque because the shadow's alpha is applied once, through the opacity
        // below.
        opaque.setAlpha(255);
        p.fillRect(tinted.rect(), opaque);
    }
    const double pad = std::ceil(3 * sigma);
    // The mask starts outside the shape by the pad and the spread. A rect at (50, 50) with offset
    // (0, 4), pad 12 and spread 2 puts it at (36, 40).
    const QPointF origin = rect.topLeft() + shadow.offset - QPointF(pad + shadow.spread, pad + shadow.spread);
    painter.save();
    painter.setOpacity(painter.opacity() * shadow.color.alphaF());
    painter.drawImage(QRectF(origin, QSizeF(tinted.size()) / ratio), tinted);
    painter.restore();
}

} // namespace ui
