/*
 * Paints a flat rectangle in the surface colour, reading the colour from the look at each paint
 * and keeping no copy.
 */
#include "app/widgets/lists/pinned_strip.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

#include <QPainter>

PinnedStrip::PinnedStrip(QWidget *parent)
    : ui::View(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PinnedStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
}
