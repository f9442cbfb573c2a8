/*
 * Paints a rounded tile and centres a child glyph on it, with both colours taken from the current
 * look: the tile's at each paint, the glyph's whenever lookChanged runs.
 */
#include "app/widgets/pictures/link_badge.h"

#include "app/icons/glyph_icon.h"
#include "platform/ui/shapes/app_shape.h"

#include <QPainter>

#include <cmath>

LinkBadge::LinkBadge(Glyph glyph, const LinkBadgeStyle &st, QWidget *parent)
    : View(parent)
    , _st(st)
    , _glyph(new GlyphIcon(this, std::move(glyph), {.size = st.glyphSize}))
{
    const int side = int(std::ceil(_st.side));
    setFixedSize(side, side);
    // Leaves equal margins on both sides: a tile of 32 with a glyph of 20 puts it at 6.
    const int at = int(std::round((_st.side - _st.glyphSize) / 2));
    _glyph->move(at, at);
    // Gives the glyph its first colour without waiting for a change of look.
    lookChanged();
}

QSize LinkBadge::sizeHint() const
{
    const int side = int(std::ceil(_st.side));
    return {side, side};
}

void LinkBadge::lookChanged()
{
    _glyph->setColor(look().color(&colour::ColorScheme::onSecondaryContainer));
}

void LinkBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::AppShape::all(_st.radius).path(QRectF(0, 0, _st.side, _st.side)),
                     look().color(&colour::ColorScheme::secondaryContainer));
}
