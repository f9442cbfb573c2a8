#pragma once

// The kit's one box shadow: the shape's alpha mask blurred with the kit's
// box blur (platform/ui/shapes/box_blur.h), tinted and drawn offset. Masks are
// cached by size, radius, σ and spread, so a resting card or menu panel
// blurs once; a shape that changes size every frame (a popup growing)
// blurs a new mask each frame.
//
//   for (const ui::BoxShadow &shadow : shadows)
//       ui::paintBoxShadow(painter, card, 24, shadow);

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace ui {

struct BoxShadow
{
    QColor color = Qt::black;
    QPointF offset;
    double blurRadius = 0;
    double spread = 0;

    bool operator==(const BoxShadow &) const = default;

    // The shadow with its colour's alpha multiplied by `factor`.
    [[nodiscard]] BoxShadow scaled(double factor) const;
};

// σ of a blur radius: 0.57735 r + 0.5 for a positive radius, else 0.
[[nodiscard]] double blurSigma(double blurRadius);
// How far the shadow reaches past the shape: 3σ, the offset's length and
// the spread.
[[nodiscard]] double shadowExtent(const BoxShadow &shadow);

// The blurred mask (Alpha8) of the superellipse of `size` with corner
// `radius` grown by `spread`, with 3σ of room on each side, at `ratio`
// device pixels per unit. Cached; the cache keeps the latest masks.
[[nodiscard]] QImage shadowMask(QSizeF size, double radius, double sigma, double spread, double ratio = 1);
[[nodiscard]] int shadowMaskCacheSize();
void clearShadowMaskCache();

// Paints the shadow of the superellipse around `rect` with corner `radius`.
void paintBoxShadow(QPainter &painter, const QRectF &rect, double radius, const BoxShadow &shadow);

} // namespace ui
