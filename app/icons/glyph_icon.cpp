/*
 * Shows a glyph as a fixed-size widget whose look is resolved from its own options, then the icon
 * theme, then defaults. Setters and theme or look changes store the new input and call refresh(),
 * which compares a fresh GlyphPainter with the one last painted and schedules a repaint only on a
 * difference. Size, paint scale and mirroring are not part of that painter, so their changes call
 * update() or resize the widget themselves.
 */
#include "app/icons/glyph_icon.h"

#include "platform/colour/color_scheme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

GlyphIcon::GlyphIcon(QWidget *parent, Glyph glyph, Options options)
    : View(parent)
    , _glyph(std::move(glyph))
    , _options(std::move(options))
{
    applySize();
    onScope<IconTheme>(
        [this](const IconThemeData &theme) {
            _theme = theme;
            applySize();
            refresh();
        },
        IconThemeData{});
    // Gives refresh() a basis for comparison before the first paint.
    _painted = painter();
}

void GlyphIcon::setGlyph(Glyph glyph)
{
    _glyph = std::move(glyph);
    refresh();
}

void GlyphIcon::setFill(std::optional<double> fill)
{
    _options.fill = fill;
    refresh();
}

void GlyphIcon::setIconSize(std::optional<double> size)
{
    _options.size = size;
    applySize();
    update();
}

void GlyphIcon::setColor(std::optional<QColor> color)
{
    _options.color = std::move(color);
    refresh();
}

double GlyphIcon::emphasis() const
{
    // An option of 0 still wins over a theme fill of 1, since only an unset option falls through.
    // The range is enforced later, by the painter.
    return _options.fill.value_or(_theme.fill.value_or(0));
}

double GlyphIcon::iconSize() const
{
    const double size = _options.size.value_or(_theme.size.value_or(kDefaultSize));
    // An invalid size becomes 0 and is not replaced by the theme's or the default; paintEvent()
    // then draws nothing.
    return std::isfinite(size) && size > 0 ? size : 0;
}

QColor GlyphIcon::painterColor() const
{
    QColor color = _options.color ? *_options.color
                                  : _theme.color.value_or(look().color(&colour::ColorScheme::onSurface));
    const double opacity = std::clamp(_theme.opacity.value_or(1.0), 0.0, 1.0);
    // Multiplied, not replaced: a colour at alpha 0.5 under a theme opacity of 0.5 ends at 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

bool GlyphIcon::isMirrored() const
{
    return _glyph.mirrorInRtl() && layoutDirection() == Qt::RightToLeft;
}

QSize GlyphIcon::sizeHint() const
{
    const int side = int(std::lround(iconSize()));
    return {side, side};
}

int GlyphIcon::heightForWidth(int) const
{
    return sizeHint().height();
}

void GlyphIcon::setPaintScale(double scale)
{
    if (scale == _paintScale)
        return;
    _paintScale = scale;
    update();
}

void GlyphIcon::paintEvent(QPaintEvent *)
{
    // Recorded before the early return, so that refresh() compares with current values even when
    // nothing is drawn.
    _painted = painter();
    const double side = iconSize();
    if (!(side > 0))
        return;
    QPainter p(this);
    // The QRectF centre is exact, 12.5 for a width of 25. QRect::center() would round and shift
    // the glyph.
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    // Mirroring and scaling come after the move to the centre, so both leave the glyph in place.
    if (isMirrored())
        p.scale(-1, 1);
    if (_paintScale != 1)
        p.scale(_paintScale, _paintScale);
    const QRectF area(-side / 2, -side / 2, side, side);
    paintGlyph(p, area, _painted.glyph, _painted.emphasis, _painted.color);
}

void GlyphIcon::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
    View::changeEvent(event);
}

void GlyphIcon::lookChanged()
{
    refresh();
}

void GlyphIcon::applySize()
{
    const QSize size = sizeHint();
    // The limits are checked too, because a widget may have the right size by chance without being
    // fixed to it.
    if (size != this->size() || minimumSize() != size || maximumSize() != size)
        setFixedSize(size);
}

void GlyphIcon::refresh()
{
    if (painter().shouldRepaint(_painted))
        update();
}

GlyphPainter GlyphIcon::painter() const
{
    return {.glyph = _glyph, .emphasis = emphasis(), .color = painterColor()};
}
