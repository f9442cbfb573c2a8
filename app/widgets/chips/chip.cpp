/*
 * Paints small labelled surfaces and lays out the rows that hold them. Sizing and painting go
 * through the same text styles and paddings, so a size hint and the drawn label must change
 * together. Cap-centred labels end in CapCentered::paintLine, which elides the text and sets its
 * baseline. ChipTitle first decides in refit() whether its expiry chip fits, then positions title
 * and chips in place(); that order matters because place() reads the decision. The style records
 * are held by reference and must outlive the widgets using them.
 */
#include "app/widgets/chips/chip.h"
#include "app/icons/kit_glyphs.h"

#include "app/foundation/text/date_helpers.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/text/text_block.h"
#include "app/widgets/popups/tooltip.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/measure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

using colour::ColorScheme;

namespace {

// The style's own label style wins, with label medium as the fallback. Measuring and painting of a
// tonal chip both come through here, so the reserved width belongs to the font that is drawn.
ui::TextStyle chipLabelStyle(const ui::Look &look, const ChipStyle &st)
{
    return st.labelStyle ? st.labelStyle(look) : look.textTheme().labelMedium;
}

// Measured as a single line, since chip labels do not wrap.
double labelWidth(const ui::Look &look, const QString &text, const ui::TextStyle &style)
{
    return look.measure().computeTextSize({.text = text, .style = style, .maxLines = 1}).width();
}

double labelWidth(const ui::Look &look, const QString &text)
{
    return labelWidth(look, text, look.textTheme().labelMedium);
}

// A chip's label line: label medium in `color`.
void paintChipLabel(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text,
                    const QColor &color, Qt::LayoutDirection direction)
{
    const ui::TextStyle style = look.textTheme().labelMedium;
    painter.setPen(color);
    // 12 stands in as the font size when the style carries none.
    CapCentered::paintLine(painter, rect, text, style.font(look.textScale()),
                           CapCentered::capHeightOf(style.fontSize.value_or(12), look.textScale()), direction);
}

} // namespace

namespace CapCentered {

double capHeightOf(double fontSize, double textScale)
{
    // A size of 12 at text scale 1 gives 8.4; at scale 1.5 it gives 12.6.
    return fontSize * textScale * 0.7;
}

// Centring the caps puts the baseline at (lineHeight + capHeight) / 2, and subtracting the ascent
// leaves the distance to move the line. For a line of 16, caps of 8.4 and an ascent of 12 that is
// 12.2 − 12 = 0.2, downwards; a negative result moves it up.
double shiftOf(double lineHeight, double capHeight, double ascent)
{
    return (lineHeight + capHeight) / 2 - ascent;
}

void paintLine(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, double capHeight,
               Qt::LayoutDirection direction)
{
    const QFontMetricsF metrics(font);
    // The half pixel of slack keeps a label that just fits from being elided over a rounding
    // difference.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width() + 0.5);
    const double width = metrics.horizontalAdvance(shown);
    // The baseline lies half a cap height below the middle. In a rect from 0 to 20 with caps of
    // 8.4 it is 14.2, so the capitals span 5.8 to 14.2.
    const double baseline = rect.top() + rect.height() / 2 + capHeight / 2;
    // The width is that of the elided text, so right-to-left text ends exactly at the right edge.
    const double x = direction == Qt::RightToLeft ? rect.right() - width : rect.left();
    painter.setFont(font);
    painter.drawText(QPointF(x, baseline), shown);
}

} // namespace CapCentered

// The presence of a callback settles the chip's nature once: with one it is an active button,
// without one it is inactive static text. setContent() does not change this.
TonalChip::TonalChip(TonalChipContent content, std::function<void()> onPressed, QWidget *parent,
                     const ChipStyle &st)
    : Control(parent)
    , _st(st)
    , _content(std::move(content))
    , _onPressed(std::move(onPressed))
{
    // Tests the member, because the parameter has already been moved from.
    KitAccessibility::setRole(this, _onPressed ? QAccessible::Button : QAccessible::StaticText);
    setAccessibleLabel(_content.label);
    setActive(bool(_onPressed));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A new label can change the width, so the layout is told as well as the painter; the accessible
// label has to follow the visible one.
void TonalChip::setContent(TonalChipContent content)
{
    _content = std::move(content);
    setAccessibleLabel(_content.label);
    updateGeometry();
    update();
}

double TonalChip::widthOf(const ui::Look &look, const QString &label, const ChipStyle &st)
{
    return labelWidth(look, label, chipLabelStyle(look, st)) + 2 * st.horizontalPadding;
}

double TonalChip::heightOf(const ui::Look &look, const ChipStyle &st)
{
    return lineHeightOf(chipLabelStyle(look, st), look.textScale()) + 2 * st.verticalPadding;
}

// Rounded up, so that a fractional text width does not lose its last pixel.
QSize TonalChip::sizeHint() const
{
    return QSize(int(std::ceil(widthOf(look(), _content.label, _st))), int(std::ceil(heightOf(look(), _st))));
}

// Only the side padding is held as minimum width, so a tight layout may squeeze the chip and the
// label is elided. The height is not given up.
QSize TonalChip::minimumSizeHint() const
{
    return QSize(int(2 * _st.horizontalPadding), sizeHint().height());
}

// The callback runs before the base class handling, which still uses this chip, so the callback
// must leave the chip alive.
void TonalChip::activate()
{
    if (_onPressed)
        _onPressed();
    Control::activate();
}

// Static and free of widget state, so painted rows and paintEvent() give the same picture. The
// painter's state is saved and restored, leaving the caller's pen, font and hints as they were.
void TonalChip::paint(QPainter &painter, const ui::Look &look, const QRectF &box, const TonalChipContent &content,
                      ui::WidgetStates s, Qt::LayoutDirection direction, const ChipStyle &st)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height gives round ends: a box 20 high gets a radius of 10.
    const AppShape shape = AppShape::all(st.fullyRounded ? box.height() / 2 : st.radius);
    shape.fill(painter, box, content.backgroundColor);
    // The state tint lies over the background in the label's colour. Pressed or focused outranks
    // hovered, and a disabled chip gets no tint.
    if (!s.disabled() && (s.pressed() || s.focused()))
        shape.fill(painter, box, ColorExtension::opacity10(content.foregroundColor));
    else if (!s.disabled() && s.hovered())
        shape.fill(painter, box, ColorExtension::withAlpha(content.foregroundColor, 0.08));
    const QRectF label =
        box.adjusted(st.horizontalPadding, st.verticalPadding, -st.horizontalPadding, -st.verticalPadding);
    const ui::TextStyle style = chipLabelStyle(look, st);
    const QFont font = style.font(look.textScale());
    painter.setPen(content.foregroundColor);
    // Line centring places the whole line box in the middle of the chip, so direction plays no
    // part. The text is still elided to the padded width, though it is drawn in the full box.
    if (st.lineCentred) {
        painter.setFont(font);
        const QString shown = QFontMetricsF(font).elidedText(content.label, Qt::ElideRight, label.width() + 0.5);
        painter.drawText(box, int(Qt::AlignCenter | Qt::TextSingleLine), shown);
    } else {
        CapCentered::paintLine(painter, label, content.label, font,
                               CapCentered::capHeightOf(style.fontSize.value_or(12), look.textScale()), direction);
    }
    painter.restore();
}

void TonalChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, look(), QRectF(rect()), _content, widgetStates(), layoutDirection(), _st);
}

ExpireChip::ExpireChip(QDateTime expire, QWidget *parent)
    : View(parent)
    , _expire(std::move(expire))
    , _tooltip(new Tooltip(this))
{
    onTexts([this] { _tooltip->setMessage(currentAppLocalizations().expireTime()); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The 16 is the 8 on each side that paintEvent() takes off again before drawing the label.
double ExpireChip::widthOf(const ui::Look &look, const QDateTime &expire)
{
    return labelWidth(look, DateTimeExtension::show(expire)) + 16;
}

// The clock is read on each call, so the colour turns at the first repaint after the date has
// passed. At the exact moment of expiry the chip does not yet count as expired.
bool ExpireChip::isExpired() const
{
    return _expire < WallClock::now();
}

QColor ExpireChip::color() const
{
    return look().color(isExpired() ? &ColorScheme::error : &ColorScheme::primary);
}

QSize ExpireChip::sizeHint() const
{
    const double line = lineHeightOf(look().textTheme().labelMedium, look().textScale());
    // The 4 is the 2 above and 2 below the label in paintEvent().
    return QSize(int(std::ceil(widthOf(look(), _expire))), int(std::ceil(line + 4)));
}

void ExpireChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    const QRectF box(rect());
    // A radius far beyond half the chip's height asks for fully round ends at any text scale.
    AppShape::all(1000).fill(painter, box, ColorExtension::opacity15(c));
    paintChipLabel(painter, look(), box.adjusted(8, 2, -8, -2), DateTimeExtension::show(_expire), c,
                   layoutDirection());
}

ChipTitle::ChipTitle(ChipTitleContent content, QWidget *parent, const ChipStyle &st)
    : View(parent)
    , _st(st)
    , _content(std::move(content))
{
    setAccessibleName(_content.title);
    // The empty callback makes this chip plain text rather than a button.
    if (_content.chip)
        _tonal = new TonalChip(tonalContent(), {}, this, _st);
    if (_content.expire) {
        _expireChip = new ExpireChip(*_content.expire, this);
        // Hidden explicitly, so that showing the title does not bring it up before refit() has
        // found room for it.
        _expireChip->hide();
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TonalChipContent ChipTitle::tonalContent() const
{
    return {.label = _content.chip.value_or(QString()),
            .backgroundColor = look().color(&ColorScheme::secondaryContainer),
            .foregroundColor = look().color(&ColorScheme::onSecondaryContainer)};
}

ui::TextStyle ChipTitle::titleStyle() const
{
    return mergeStyle(look().textTheme().bodyMedium, _content.style);
}

// The title needs its full width or half the row, whichever is less. With a title of 200, chips of
// 100 and a gap of 8, a row of 300 leaves 192 against 150 needed, so the expiry chip stays; a row
// of 200 leaves 92 against 100, so it goes.
bool ChipTitle::fitsExpire(const ui::Look &look, const ChipTitleContent &content, double maxWidth,
                           const ChipStyle &st)
{
    if (!content.expire)
        return false;
    const ui::TextStyle style = mergeStyle(look.textTheme().bodyMedium, content.style);
    const double titleWidth = look.measure().computeTextSize({.text = content.title, .style = style}).width();
    // Holds the tonal chip with its gap and the expiry chip without one; the gap before the expiry
    // chip is added in the comparison below.
    const double chips = (content.chip ? TonalChip::widthOf(look, *content.chip, st) + st.titleGap : 0)
        + ExpireChip::widthOf(look, *content.expire);
    const double needed = std::min(titleWidth, maxWidth / 2);
    return maxWidth - (chips + st.titleGap) >= needed;
}

// Counts the expiry chip even while it is hidden, so the preferred width asks for room for
// everything and does not swing with the fitting result.
QSize ChipTitle::sizeHint() const
{
    const double line = lineHeightOf(titleStyle(), look().textScale());
    double height = line;
    double width = QFontMetricsF(titleStyle().font(look().textScale())).horizontalAdvance(_content.title);
    if (_tonal) {
        height = std::max(height, double(_tonal->sizeHint().height()));
        width += _st.titleGap + _tonal->sizeHint().width();
    }
    if (_expireChip) {
        height = std::max(height, double(_expireChip->sizeHint().height()));
        width += _st.titleGap + _expireChip->sizeHint().width();
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

// The result is kept per width, so a resize that changes only the height does not measure again.
// Anything else that alters the measurements must reset _fittedWidth first, as lookChanged() does.
void ChipTitle::refit()
{
    if (width() == _fittedWidth)
        return;
    _fittedWidth = width();
    if (_content.expire) {
        ++_fits;
        _showExpire = fitsExpire(look(), _content, width(), _st);
    }
    if (_expireChip)
        _expireChip->setVisible(_showExpire);
}

// Lays out from the leading edge: title, then each visible chip after a gap. Call it after
// refit(), whose decision sets how much width the chips take.
void ChipTitle::place()
{
    const QFontMetricsF metrics(titleStyle().font(look().textScale()));
    const double natural = std::ceil(metrics.horizontalAdvance(_content.title));
    double chips = 0;
    if (_tonal)
        chips += _st.titleGap + _tonal->sizeHint().width();
    if (_expireChip && _showExpire)
        chips += _st.titleGap + _expireChip->sizeHint().width();
    // The title shrinks before the chips do, and stops at zero when the chips alone exceed the
    // row.
    const double titleWidth = std::max(0.0, std::min(natural, width() - chips));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrors a position for right-to-left rows: in a width of 300, an item at 0 that is 120 wide
    // moves to 180.
    const auto at = [&](double x, double w) { return rtl ? width() - x - w : x; };
    _titleRect = QRectF(at(0, titleWidth), 0, titleWidth, height());
    double x = titleWidth;
    for (QWidget *chip : {static_cast<QWidget *>(_tonal), static_cast<QWidget *>(_expireChip)}) {
        // isVisibleTo() ignores whether the title itself is on screen yet; isVisible() would skip
        // the chips in a layout done before the first show.
        if (!chip || !chip->isVisibleTo(this))
            continue;
        x += _st.titleGap;
        const QSize size = chip->sizeHint();
        chip->setGeometry(int(std::round(at(x, size.width()))), (height() - size.height()) / 2, size.width(),
                          size.height());
        x += size.width();
    }
    update();
}

// A new look can change both colours and text widths. The tonal chip gets fresh colours, and the
// impossible width −1 forces the fit to run again although the row has not been resized.
void ChipTitle::lookChanged()
{
    if (_tonal)
        _tonal->setContent(tonalContent());
    _fittedWidth = -1;
    refit();
    place();
}

void ChipTitle::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    refit();
    place();
}

void ChipTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ui::TextStyle style = titleStyle();
    const QFont font = style.font(look().textScale());
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(style.color.value_or(look().color(&ColorScheme::onSurface)));
    const QString shown = metrics.elidedText(_content.title, Qt::ElideRight, _titleRect.width() + 0.5);
    // visualAlignment() turns left into right for right-to-left layouts, keeping the title at its
    // leading edge within the mirrored rect.
    painter.drawText(_titleRect,
                     Qt::AlignVCenter | QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::TextSingleLine,
                     shown);
}

namespace {

// The round close target of a CommonChip.
class ChipCloseButton final : public ui::Control
{
public:
    ChipCloseButton(std::function<void()> onDeleted, QWidget *parent)
        : Control(parent)
        , _onDeleted(std::move(onDeleted))
    {
        KitAccessibility::setRole(this, QAccessible::Button);
        setFixedSize(14, 14);
        auto *icon = new GlyphIcon(this, kitglyphs::close(), {.size = 14});
        // Lets presses and hovering pass through the icon to the button, which it covers entirely.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->setGeometry(0, 0, 14, 14);
        onScope<ui::LookScope>(
            [icon](const ui::LookPtr &look) { icon->setColor(look->color(&ColorScheme::onSurfaceVariant)); });
    }

protected:
    void activate() override
    {
        if (_onDeleted)
            _onDeleted();
        Control::activate();
    }
    void paintEvent(QPaintEvent *) override
    {
        const ui::WidgetStates s = widgetStates();
        // Transparent means no state applies, and the early return below then skips painting.
        // Focus is tested first, so it hides the pressed and hovered tints.
        QColor fill = Qt::transparent;
        if (s.focused())
            fill = ColorExtension::opacity30(look().color(&ColorScheme::primary));
        else if (s.pressed())
            fill = ColorExtension::opacity10(look().color(&ColorScheme::onSurfaceVariant));
        else if (s.hovered())
            fill = ColorExtension::withAlpha(look().color(&ColorScheme::onSurfaceVariant), 0.08);
        if (fill.alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<void()> _onDeleted;
};

} // namespace

CommonChip::CommonChip(QString label, std::function<void()> onDeleted, QWidget *parent, const ChipStyle &st)
    : View(parent)
    , _st(st)
    , _label(std::move(label))
    , _close(new ChipCloseButton(std::move(onDeleted), this))
{
    // The button carries the chip's label, so a reader can tell which keyword it belongs to.
    _close->setAccessibleLabel(_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize CommonChip::sizeHint() const
{
    const ui::TextStyle style = look().textTheme().labelMedium;
    const double text = labelWidth(look(), _label);
    const double line = lineHeightOf(style, look().textScale());
    // The row is as high as the taller of the text line and the 14 pixel button: a line of 12
    // still gives 14 plus the paddings.
    const double height = std::max(line, 14.0) + _st.inputPadding.top() + _st.inputPadding.bottom();
    const double width
        = _st.inputPadding.left() + text + _st.inputGap + 14 + _st.inputPadding.right();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

// Keeps the button's 14 pixels and the gap free at the trailing side, which is the left in
// right-to-left layouts. It has to agree with the button position in resizeEvent().
QRectF CommonChip::labelRect() const
{
    const QRectF inner = QRectF(rect()).marginsRemoved(_st.inputPadding);
    if (layoutDirection() == Qt::RightToLeft)
        return inner.adjusted(14 + _st.inputGap, 0, 0, 0);
    return inner.adjusted(0, 0, -(14 + _st.inputGap), 0);
}

void CommonChip::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    const QRectF inner = QRectF(rect()).marginsRemoved(_st.inputPadding);
    const double x = layoutDirection() == Qt::RightToLeft ? inner.left() : inner.right() - 14;
    // Subtracting 7, half the button, centres it: a middle at 12 puts its top at 5.
    _close->move(int(std::round(x)), int(std::round(inner.center().y() - 7)));
}

void CommonChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 1 pixel outline, so the stroke falls inside the widget instead of being
    // cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const AppShape shape =
        AppShape::all(_st.radius).withSide({.color = look().color(&ColorScheme::outlineVariant), .width = 1});
    shape.fill(painter, box, look().color(&ColorScheme::surfaceContainerHighest));
    shape.paint(painter, box);
    paintChipLabel(painter, look(), labelRect(), _label, look().color(&ColorScheme::onSurfaceVariant),
                   layoutDirection());
}
