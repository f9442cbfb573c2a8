/*
 * Describes the account portal's pills as a style and content for the kit's chip, and paints a
 * badge with rounded corners around a glyph. Both take one colour: at full strength for the text
 * or glyph, and thinned to a tint for the ground behind it.
 */
#include "app/widgets/account_portal/lm_pill.h"

#include "app/icons/glyph_icon.h"
#include "app/widgets/account_portal/lm_style.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kPillText = 12;
constexpr double kPillSide = 10;
constexpr double kPillEnd = 4;
constexpr double kTint = 0.12;
constexpr double kIconShare = 0.52;
constexpr double kRadiusDivisor = 2.6;

// The label's colour is the pill's own.
ui::TextStyle pillStyle(const ui::Look &look)
{
    return lmCaptionStyle(look, kPillText, 600);
}

QColor tinted(QColor color)
{
    color.setAlphaF(float(color.alphaF() * kTint));
    return color;
}

} // namespace

const ChipStyle lmPill{.horizontalPadding = kPillSide,
                       .verticalPadding = kPillEnd,
                       .labelStyle = &pillStyle,
                       .fullyRounded = true,
                       .lineCentred = true};

TonalChipContent lmPillContent(const QString &text, const QColor &color)
{
    return {.label = text, .backgroundColor = tinted(color), .foregroundColor = color};
}

// The icon is built from the members, as the parameters have been moved from by then; `_glyph` and
// `_color` must stay declared before `_icon`.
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
    // Rounded up so that a fractional size is not cut off: 30.5 asks for 31.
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
    // Placed from `_size`, as the ground is, so the two stay aligned whatever size the widget
    // gets: a size of 50 gives a glyph of 26 starting at 12.
    _icon->setGeometry(QRectF((_size - inner) / 2, (_size - inner) / 2, inner, inner).toRect());
}
