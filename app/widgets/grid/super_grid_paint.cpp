/*
 * Paints a lifted card and gives it a widget to live in. place() stores the lift, turns a global
 * rectangle into the widget's geometry with a margin from liftedOverhang, and asks for a repaint;
 * paintEvent then hands the stored state to paintLiftedSurface. Until place() has run with a
 * parent, the card rectangle is empty and nothing is painted.
 */
#include "app/widgets/grid/super_grid_paint.h"
#include "app/widgets/style/grid_style.h"

#include "app/widgets/grid/super_grid_motion.h"

#include "platform/ui/shapes/app_shape.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace supergrid {

namespace liftedpaint {

QRectF grownAboutCentre(const QRectF &rect, double scale)
{
    // A 100 × 60 card at scale 1.03 becomes 103 × 61.8, so its left and right edges each move out
    // by 1.5.
    const QSizeF size = rect.size() * scale;
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace liftedpaint

void paintLiftedSurface(QPainter &painter, const QRectF &rect, const QPixmap &card, double t, const QColor &surface)
{
    if (rect.isEmpty())
        return;
    const QRectF shown = liftedpaint::grownAboutCentre(rect, liftedScale(t));
    // The radius grows with the card, so the corners keep their proportion.
    const double radius = defaultSuperGrid.liftedRadius * liftedScale(t);
    for (const ui::BoxShadow &shadow : liftedShadows(t))
        if (shadow.color.alpha() > 0)
            ui::paintBoxShadow(painter, shown, radius, shadow);

    // The clip and render hints set below must not reach whatever the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath outline = ui::AppShape::all(radius).path(shown);
    painter.fillPath(outline, surface);
    if (!card.isNull()) {
        painter.setClipPath(outline, Qt::IntersectClip);
        painter.drawPixmap(shown, card, QRectF(QPointF(0, 0), card.deviceIndependentSize()));
    }
    painter.restore();
}

double liftedOverhang(const QRectF &rect, double t)
{
    const QRectF shown = liftedpaint::grownAboutCentre(rect, liftedScale(t));
    double reach = std::max(rect.left() - shown.left(), 0.0);
    for (const ui::BoxShadow &shadow : liftedShadows(t))
        reach = std::max(reach, rect.left() - shown.left() + ui::shadowExtent(shadow));
    return reach;
}

LiftedView::LiftedView(QPixmap card, QColor surface)
    : _snapshot(std::move(card))
    , _surface(surface)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LiftedView::setCard(QPixmap card)
{
    _snapshot = std::move(card);
    update();
}

void LiftedView::place(const QRectF &cardGlobal, double lift)
{
    _lift = lift;
    const QWidget *window = parentWidget();
    if (!window)
        return;
    const QPointF topLeft = window->mapFromGlobal(cardGlobal.topLeft());
    // Rounded up with one pixel to spare: a reach of 10.2 gives 12.
    const double reach = std::ceil(liftedOverhang(cardGlobal, lift)) + 1;
    const QRectF local(topLeft, cardGlobal.size());
    const QRect bounds = local.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    // The widget sits on whole pixels while the card keeps its fraction. A card at 10.4 with a
    // reach of 12 puts the widget at −2 and the card at 12.4 inside it.
    _card = local.translated(-bounds.topLeft());
    setGeometry(bounds);
    // setGeometry need not repaint when the bounds stay the same, yet the lift or the fraction may
    // have changed.
    update();
}

void LiftedView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLiftedSurface(painter, _card, _snapshot, _lift, _surface);
}

} // namespace supergrid
