/*
 * Paints a tile of fixed size in the middle of the widget, whatever size the widget is given: the
 * shadow first, then a white rounded square, then the SVG. The size hint and the painting both
 * take their numbers from `kSide` and `iconShadow`, so the space asked for follows what is drawn.
 */
#include "app/widgets/account_portal/lm_app_icon.h"

#include "app/widgets/pictures/app_icon_tile.h"
#include "app/widgets/style/account_portal_style.h"

#include "platform/ui/shapes/box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace {

constexpr double kSide = 78;

ui::BoxShadow iconShadow()
{
    QColor color = Qt::black;
    color.setAlphaF(0.12f);
    return ui::BoxShadow{.color = color, .offset = QPointF(0, 6), .blurRadius = 16};
}

// Rounded up, since a cut fraction would clip the shadow's outer edge.
int margin()
{
    return int(std::ceil(ui::shadowExtent(iconShadow())));
}

} // namespace

LmAppIcon::LmAppIcon(QWidget *parent)
    : View(parent)
    , _icon(std::make_unique<QSvgRenderer>(appIconResource()))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LmAppIcon::~LmAppIcon() = default;

QSize LmAppIcon::sizeHint() const
{
    const int side = int(kSide) + 2 * margin();
    return {side, side};
}

void LmAppIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile((width() - kSide) / 2, (height() - kSide) / 2, kSide, kSide);
    const double radius = defaultLmStyle.cardRadius;
    ui::paintBoxShadow(painter, tile, radius, iconShadow());
    // The clip comes after the shadow, which lies outside the tile and would be cut away by it.
    QPainterPath clip;
    clip.addRoundedRect(tile, radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(tile, Qt::white);
    // An icon that did not load leaves the plain white tile.
    if (_icon->isValid())
        _icon->render(&painter, tile);
}
