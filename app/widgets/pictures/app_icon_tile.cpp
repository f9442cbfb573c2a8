/*
 * Paints an SVG built into the resources, clipped to a rounded tile, and runs a callback when the
 * control is activated. The constructor loads the renderer and fixes the size; painting then reads
 * the pressed and focus state on each pass and leaves out the picture if the SVG did not load.
 */
#include "app/widgets/pictures/app_icon_tile.h"

#include "platform/ui/shapes/app_shape.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

QString appIconResource()
{
    return QStringLiteral(":/assets/images/app/larkmoor.svg");
}

AppIconTile::AppIconTile(const QString &accessibleName, std::function<void()> onTap, const AppIconTileStyle &st,
                         QWidget *parent)
    : Control(parent)
    , _st(st)
    , _onTap(std::move(onTap))
    , _icon(std::make_unique<QSvgRenderer>(appIconResource()))
{
    setAccessibleLabel(accessibleName);
    const int side = int(std::ceil(_st.side));
    setFixedSize(side, side);
}

// Defined here because the unique_ptr needs the complete QSvgRenderer, which the header only
// forward-declares.
AppIconTile::~AppIconTile() = default;

bool AppIconTile::hasIcon() const
{
    return _icon->isValid();
}

QSize AppIconTile::sizeHint() const
{
    const int side = int(std::ceil(_st.side));
    return {side, side};
}

void AppIconTile::activate()
{
    if (_onTap)
        _onTap();
}

void AppIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, _st.side, _st.side);
    const QPainterPath shape = ui::AppShape::all(_st.radius).path(tile);
    QColor fill = look().color(&colour::ColorScheme::surfaceContainerHighest);
    if (state().pressed)
        fill = look().color(&colour::ColorScheme::surfaceContainerHigh);
    painter.fillPath(shape, fill);
    if (_icon->isValid()) {
        painter.setClipPath(shape);
        _icon->render(&painter, tile.adjusted(_st.padding, _st.padding, -_st.padding, -_st.padding));
        painter.setClipping(false);
    }
    if (state().focusVisible) {
        QPen ring(look().color(&colour::ColorScheme::primary), 2);
        painter.setPen(ring);
        // The 2-wide pen straddles its path, so an inset of 1 keeps the ring's outer edge on the
        // tile's edge; the radius shrinks by 1 to stay parallel.
        painter.drawPath(ui::AppShape::all(_st.radius - 1).path(tile.adjusted(1, 1, -1, -1)));
    }
}
