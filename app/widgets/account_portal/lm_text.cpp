/*
 * Measures and paints text whose style is a function of the look, along with glyphs and tiles that
 * recolour with it. The size hints, the elision test and the painting all derive from style() and
 * the look's text scale, so they must agree on how width is measured: tabular figures go through
 * the figure helpers, other text through the font metrics. Changing the text, the style or the
 * look asks for a new layout, because each can alter the size.
 */
#include "app/widgets/account_portal/lm_text.h"

#include "app/widgets/account_portal/lm_pill.h"
#include "app/widgets/account_portal/lm_style.h"

#include "platform/ui/look/figures.h"

#include <QVBoxLayout>

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LmText::LmText(Style style, QWidget *parent, Qt::Alignment alignment)
    : View(parent)
    , _style(std::move(style))
    , _alignment(alignment)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LmText::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LmText::setStyle(Style style)
{
    _style = std::move(style);
    updateGeometry();
    update();
}

ui::TextStyle LmText::style() const
{
    return _style(look());
}

void LmText::setMaxLines(int lines)
{
    // At least 1, which also keeps the bounds of the clamp in heightForWidth() in order.
    _maxLines = std::max(1, lines);
    updateGeometry();
}

QFont LmText::font() const
{
    return style().font(look().textScale());
}

double LmText::lineHeight() const
{
    const ui::TextStyle s = style();
    const QFontMetricsF metrics(font());
    // The style's height can only enlarge a line: size 13 at 1.35 and scale 1 asks for 17.55, but
    // a font 19 high keeps 19 so its glyphs fit.
    if (s.height && s.fontSize)
        return std::max(metrics.height(), *s.height * *s.fontSize * look().textScale());
    return metrics.height();
}

double LmText::lineAdvance(const QString &text) const
{
    return style().tabularFigures ? ui::figuresAdvance(font(), text) : QFontMetricsF(font()).horizontalAdvance(text);
}

bool LmText::elided() const
{
    const QFontMetricsF metrics(font());
    if (_maxLines == 1)
        return lineAdvance(_text) > width();
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, width(), 1e6), Qt::TextWordWrap, _text);
    // Half a pixel of tolerance keeps rounding in the measured height from counting as an extra
    // line.
    return needed.height() > _maxLines * metrics.lineSpacing() + 0.5;
}

QSize LmText::sizeHint() const
{
    return {int(std::ceil(lineAdvance(_text))), int(std::ceil(lineHeight()))};
}

QSize LmText::minimumSizeHint() const
{
    // No minimum width, so a layout may squeeze the text until it elides.
    return {0, int(std::ceil(lineHeight()))};
}

int LmText::heightForWidth(int width) const
{
    if (_maxLines == 1)
        return int(std::ceil(lineHeight()));
    const QFontMetricsF metrics(font());
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, _text);
    // The 0.01 absorbs rounding: a ratio of 2.001 stays two lines, while 2.3 becomes three. Empty
    // text measures no height but still gets one line.
    const int lines = std::clamp(int(std::ceil(needed.height() / metrics.lineSpacing() - 0.01)), 1, _maxLines);
    return int(std::ceil(lines * lineHeight()));
}

void LmText::lookChanged()
{
    updateGeometry();
}

void LmText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ui::TextStyle s = style();
    painter.setFont(font());
    painter.setPen(s.color.value_or(look().color(&colour::ColorScheme::onSurface)));
    const QFontMetricsF metrics(painter.font());
    if (_maxLines == 1 && s.tabularFigures) {
        // Elided and drawn with the same figure helpers that lineAdvance() measures with, so the
        // cut falls where the digits really end.
        const QString shown = ui::elidedFigures(painter.font(), _text, width());
        ui::drawFigures(painter, QRectF(rect()), int(_alignment | Qt::AlignVCenter), shown);
        return;
    }
    if (_maxLines == 1) {
        const QString shown = metrics.elidedText(_text, Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), int(_alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        return;
    }
    // Wrapped text starts at the top and gets no ellipsis; elided() tells whether it needs more
    // than the allowed lines.
    painter.drawText(QRectF(rect()), int(_alignment | Qt::AlignTop | Qt::TextWordWrap), _text);
}

LmGlyph::LmGlyph(Glyph glyph, double size, Colour colour, QWidget *parent, double fill)
    : GlyphIcon(parent, std::move(glyph), {.fill = fill, .size = size})
    , _colour(std::move(colour))
{
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void LmGlyph::lookChanged()
{
    // The base handles the change first, then the colour for the new look is set over it.
    GlyphIcon::lookChanged();
    setColor(_colour(look()));
}

LmAccentTile::LmAccentTile(Glyph glyph, double size, QWidget *parent)
    : View(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _icon = new LmRoundIcon(std::move(glyph), lmAccent(look()), size, this);
    layout->addWidget(_icon);
    setFixedSize(int(size), int(size));
}

void LmAccentTile::lookChanged()
{
    // The icon was given a finished colour, not a function of the look, so each change has to hand
    // it the new accent.
    _icon->setColor(lmAccent(look()));
}
