/*
 * Sizes and paints a pill around one line of text. Measuring and drawing both use the figures
 * helpers with the same font, so the hinted box fits what is drawn. A new text or look therefore
 * asks for new geometry as well as a repaint.
 */
#include "app/widgets/text/figure_badge.h"

#include "app/widgets/accessibility/accessibility.h"

#include "platform/ui/look/figures.h"
#include "platform/ui/shapes/app_shape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kBadgePadX = 10;
constexpr double kBadgePadY = 4;

} // namespace

FigureBadge::FigureBadge(QWidget *parent)
    : View(parent)
{
    KitAccessibility::setRole(this, QAccessible::StaticText);
    // Keeps layouts from stretching or squeezing the pill away from its hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FigureBadge::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont FigureBadge::font() const
{
    return look().textTheme().labelLarge.font(look().textScale());
}

double FigureBadge::textWidth() const
{
    return ui::figuresAdvance(font(), _text);
}

QSize FigureBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up after padding, so no fraction is cut: a text 41.3 wide gives 61.3, hence 62.
    return {int(std::ceil(textWidth() + 2 * kBadgePadX)), int(std::ceil(metrics.height() + 2 * kBadgePadY))};
}

void FigureBadge::lookChanged()
{
    updateGeometry();
    update();
}

void FigureBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(rect());
    // Half the height rounds the ends fully: a box 28 high gets radius 14.
    const double r = box.height() / 2;
    painter.fillPath(ui::superellipsePath(box, ui::BorderRadius{r, r, r, r}),
                     look().color(&colour::ColorScheme::secondaryContainer));
    painter.setFont(font());
    painter.setPen(look().color(&colour::ColorScheme::onSecondaryContainer));
    ui::drawFigures(painter, box, Qt::AlignCenter, _text);
}
