#include "app/widgets/text/figure_badge.h"

#include "app/widgets/accessibility/accessibility.h"

#include "platform/ui/shapes/app_shape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBadgePadX = 10;
constexpr double kBadgePadY = 4;

double badgeDigitCell(const QFontMetricsF &metrics)
{
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

double badgeAdvanceOf(QChar c, const QFontMetricsF &metrics, double cell)
{
    return c.isDigit() ? cell : metrics.horizontalAdvance(c);
}

} // namespace

FigureBadge::FigureBadge(QWidget *parent)
    : View(parent)
{
    KitAccessibility::setRole(this, QAccessible::StaticText);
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
    const QFontMetricsF metrics(font());
    const double cell = badgeDigitCell(metrics);
    double width = 0;
    for (const QChar c : _text)
        width += badgeAdvanceOf(c, metrics, cell);
    return width;
}

QSize FigureBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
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
    const double r = box.height() / 2;
    painter.fillPath(ui::superellipsePath(box, ui::BorderRadius{r, r, r, r}),
                     look().color(&colour::ColorScheme::secondaryContainer));
    const QFont f = font();
    const QFontMetricsF metrics(f);
    const double cell = badgeDigitCell(metrics);
    painter.setFont(f);
    painter.setPen(look().color(&colour::ColorScheme::onSecondaryContainer));
    double x = (box.width() - textWidth()) / 2;
    const double baseline = (box.height() - metrics.height()) / 2 + metrics.ascent();
    for (const QChar c : _text) {
        const double advance = badgeAdvanceOf(c, metrics, cell);
        const double own = metrics.horizontalAdvance(c);
        painter.drawText(QPointF(x + (advance - own) / 2, baseline), QString(c));
        x += advance;
    }
}
