#include "app/widgets/account_portal/lm_pill.h"

#include "app/icons/glyph_icon.h"
#include "app/widgets/account_portal/lm_style.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPillText = 12;
constexpr double kPillSide = 10;
constexpr double kPillEnd = 4;
constexpr double kTint = 0.12;
constexpr double kIconShare = 0.52;
constexpr double kRadiusDivisor = 2.6;

ui::TextStyle pillStyle(const ui::Look &look, const QColor &color)
{
    return lmCaptionStyle(look, kPillText, 600, color);
}

QColor tinted(QColor color)
{
    color.setAlphaF(float(color.alphaF() * kTint));
    return color;
}

} // namespace

LmPill::LmPill(QString text, QColor color, QWidget *parent)
    : View(parent)
    , _text(std::move(text))
    , _color(std::move(color))
{
    setAccessibleName(_text);
}

void LmPill::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(_text);
    updateGeometry();
    update();
}

void LmPill::setColor(const QColor &color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

QSize LmPill::sizeHint() const
{
    const ui::TextStyle style = pillStyle(look(), _color);
    const QFont font = style.font(look().textScale());
    const QFontMetricsF metrics(font);
    const double line = std::max(metrics.height(), kPillText * style.height.value_or(1) * look().textScale());
    return {int(std::ceil(metrics.horizontalAdvance(_text) + 2 * kPillSide)), int(std::ceil(line + 2 * kPillEnd))};
}

void LmPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tinted(_color));
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(pillStyle(look(), _color).font(look().textScale()));
    painter.setPen(_color);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, _text);
}

LmRoundIcon::LmRoundIcon(Glyph glyph, QColor color, double size, QWidget *parent)
    : View(parent)
    , _glyph(std::move(glyph))
    , _color(std::move(color))
    , _size(size)
    , _icon(new GlyphIcon(this, _glyph, {.size = size * kIconShare, .color = _color}))
{
    _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LmRoundIcon::setColor(const QColor &color)
{
    _color = color;
    _icon->setColor(color);
    update();
}

QSize LmRoundIcon::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return {side, side};
}

void LmRoundIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tinted(_color));
    const double radius = _size / kRadiusDivisor;
    painter.drawRoundedRect(QRectF(0, 0, _size, _size), radius, radius);
}

void LmRoundIcon::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    const double inner = _size * kIconShare;
    _icon->setGeometry(QRectF((_size - inner) / 2, (_size - inner) / 2, inner, inner).toRect());
}
