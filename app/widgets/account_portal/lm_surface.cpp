/*
 * Fills the whole widget with the surface colour, read at each paint.
 */
#include "app/widgets/account_portal/lm_surface.h"

#include <QPainter>

void LmSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
}
