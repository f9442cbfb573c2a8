/*
 * Lays out a record row as boxes and placed texts, then paints it and finds its parts and text
 * positions from that result. `RecordLayout::of` stacks header, body, chips and footer, mirrors
 * the boxes for right-to-left and places the short texts last. `RecordRowPainter` gets layouts
 * through its cache and hands them on with the row's content; the two must match, since labels and
 * chips are paired with their boxes by index. The widgets at the end build the same kind of row
 * from child widgets and share the size, colour and paint helpers.
 */
#include "app/widgets/lists/record_rows.h"
#include "app/widgets/lists/record_layout_cache.h"
#include "app/widgets/style/list_row_style.h"

#include "app/screen_support/status_messages.h"
#include "app/icons/glyph_painter.h"
#include "app/l10n/l10n.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/monospace.h"
#include "platform/ui/look/figures.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

using colour::ColorScheme;

namespace recorddetail {

// The tone matters only for the accent kind, and a tone without an accent colour falls back to the
// detail style. This is why `RecordLayout::of` may reuse earlier lines only when the tone is the
// same.
ui::TextStyle styleOf(const ui::Look &look, RecordTextKind kind, RecordTone tone = RecordTone::neutral)
{
    const RecordTextStyles styles = RecordTextStyles::of(look);
    switch (kind) {
    case RecordTextKind::accent:
        if (const std::optional<ThemeColor> accent = accentColor(tone))
            return styles.detailStyle.withColor(colorOf(look, *accent));
        return styles.detailStyle;
    case RecordTextKind::primaryStrong:
        return styles.detailStyle.withWeight(500).withColor(look.color(&ColorScheme::primary));
    case RecordTextKind::faintMono:
        return toJetBrainsMono(styles.faintStyle);
    case RecordTextKind::bodyStrong:
        return styles.bodyStyle.withWeight(500);
    case RecordTextKind::detail:
        return styles.detailStyle;
    case RecordTextKind::faint:
        return styles.faintStyle;
    case RecordTextKind::body:
        break;
    }
    return styles.bodyStyle;
}

QFont headerFont(const ui::Look &look)
{
    return recordHeaderStyle(look).font(look.textScale());
}

ui::TextStyle metaChipStyle(const ui::Look &look)
{
    return look.textTheme().labelSmall.withColor(look.color(&ColorScheme::onSurfaceVariant));
}

ui::TextStyle arrowStyle(const ui::Look &look)
{
    return toJetBrainsMono(RecordTextStyles::of(look).faintStyle);
}

double textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double lineHeight(const ui::Look &look, const ui::TextStyle &style)
{
    return lineHeightOf(style, look.textScale());
}

// Flows `sizes` into runs no wider than `width`, `spacing` apart and
// `runSpacing` between runs, each item centred across its run.
std::vector<QRectF> flow(const std::vector<QSizeF> &sizes, double width, double spacing, double runSpacing,
                         QSizeF *extent)
{
    std::vector<QRectF> out(sizes.size());
    double y = 0;
    double widest = 0;
    std::size_t begin = 0;
    while (begin < sizes.size()) {
        std::size_t end = begin;
        double x = 0;
        double runHeight = 0;
        while (end < sizes.size()) {
            // Width the run would have with this item, the gap counted from the second item on.
            // The first item is taken whatever its width, so an oversized one gets its own run and
            // the loop moves on. With width 100 and spacing 8, items of 40, 52 and 30 give 40,
            // then exactly 100, then 138, which starts a new run; the tiny tolerance absorbs
            // rounding at an exact fit.
            const double next = (end == begin ? 0 : x + spacing) + sizes[end].width();
            if (end > begin && next > width + 1e-9)
                break;
            x = next;
            runHeight = std::max(runHeight, sizes[end].height());
            ++end;
        }
        double left = 0;
        for (std::size_t i = begin; i < end; ++i) {
            out[i] = QRectF(QPointF(left, y + (runHeight - sizes[i].height()) / 2), sizes[i]);
            left += sizes[i].width() + spacing;
        }
        widest = std::max(widest, x);
        y += runHeight + runSpacing;
        begin = end;
    }
    // After the last run `y` holds one `runSpacing` too many, so it is taken off; with no items
    // there was none to take.
    if (extent)
        *extent = QSizeF(widest, sizes.empty() ? 0 : y - runSpacing);
    return out;
}

// Reflects the box in a row of that width: left 10 and width 30 in a row of 100 moves to left 60,
// with top and size unchanged.
QRectF mirror(const QRectF &rect, double width)
{
    return {width - rect.right(), rect.top(), rect.width(), rect.height()};
}

// Decides both whether a row counts as changed and whether its laid-out block can be reused, so
// each line field that affects drawing has to be compared here.
bool sameLine(const RecordBodyLine &x, const RecordBodyLine &y)
{
    return x.text == y.text && x.kind == y.kind && x.maxLines == y.maxLines && x.tail == y.tail
           && x.tailKind == y.tailKind && x.runs == y.runs;
}

RecordLayout::Text textAt(QPointF baseline, QString shown, const QFont &font, const QColor &color, bool figures = false)
{
    return {baseline, std::move(shown), font, color, figures};
}

} // namespace recorddetail

using namespace recorddetail;

RecordTextStyles RecordTextStyles::of(const ui::Look &look)
{
    const ui::TextStyle detail = look.textTheme().bodySmall.withColor(look.color(&ColorScheme::onSurfaceVariant));
    return {
        .bodyStyle = look.textTheme().bodyMedium.withColor(look.color(&ColorScheme::onSurface)),
        .detailStyle = detail,
        .faintStyle = detail.withColor(look.color(&ColorScheme::outline)),
    };
}

// Turns a role of the app's enum into the matching scheme colour; a role without a case here keeps
// surface. The opacity multiplies the colour's own alpha, so alpha 0.5 at opacity 0.5 becomes
// 0.25.
QColor colorOf(const ui::Look &look, const ThemeColor &color)
{
    ui::ColorRole role = &ColorScheme::surface;
    switch (color.role) {
    case ::ColorRole::surfaceContainerHigh:
        role = &ColorScheme::surfaceContainerHigh;
        break;
    case ::ColorRole::surfaceContainerHighest:
        role = &ColorScheme::surfaceContainerHighest;
        break;
    case ::ColorRole::onSurfaceVariant:
        role = &ColorScheme::onSurfaceVariant;
        break;
    case ::ColorRole::primary:
        role = &ColorScheme::primary;
        break;
    case ::ColorRole::tertiary:
        role = &ColorScheme::tertiary;
        break;
    case ::ColorRole::tertiaryContainer:
        role = &ColorScheme::tertiaryContainer;
        break;
    case ::ColorRole::onTertiaryContainer:
        role = &ColorScheme::onTertiaryContainer;
        break;
    case ::ColorRole::error:
        role = &ColorScheme::error;
        break;
    case ::ColorRole::errorContainer:
        role = &ColorScheme::errorContainer;
        break;
    case ::ColorRole::onErrorContainer:
        role = &ColorScheme::onErrorContainer;
        break;
    case ::ColorRole::outline:
        role = &ColorScheme::outline;
        break;
    }
    QColor out = look.color(role);
    out.setAlphaF(float(out.alphaF() * color.opacity));
    return out;
}

ui::TextStyle recordHeaderStyle(const ui::Look &look)
{
    return look.textTheme()
        .labelMedium.withColor(look.color(&ColorScheme::onSurfaceVariant))
        .withWeight(400)
        .withTabularFigures();
}

// Index of the last blank, which parts the date from the time: "Mon 12:30" gives 3. Text without a
// blank, or whose only blank is the first character, gives -1 and is drawn as time alone.
int timestampDateEnd(const QString &text)
{
    const int blank = int(text.lastIndexOf(QLatin1Char(' ')));
    return blank >= 1 ? blank : -1;
}

// Joins the pieces in the order `RecordLayout::of` appends them, text, tail, runs, so that a
// character position in the laid-out line means the same character here.
QString RecordBodyLine::fullText() const
{
    QString whole = text + tail;
    for (const RecordRun &run : runs)
        whole += run.text;
    return whole;
}

// Callbacks are compared only for being set, as `std::function` objects cannot be compared with
// each other. A cached content can therefore hold older callbacks than the row has now, so taps
// have to go through the content passed in by the caller, as `RecordRowPainter::activate` does.
bool drawnAlike(const RecordContent &a, const RecordContent &b)
{
    const auto sameLabels = [](const RecordLabelContent &x, const RecordLabelContent &y) {
        return x.text == y.text && x.tone == y.tone && bool(x.onTap) == bool(y.onTap);
    };
    const auto sameLines = sameLine;
    const auto sameChips = [](const RecordChipContent &x, const RecordChipContent &y) {
        return x.text == y.text && bool(x.onTap) == bool(y.onTap) && x.tone == y.tone;
    };
    const auto sameTargets = [](const std::optional<RecordTrailingTarget> &x,
                                const std::optional<RecordTrailingTarget> &y) {
        if (!x || !y)
            return x.has_value() == y.has_value();
        return x->glyph == y->glyph && x->toolTip == y->toolTip && x->accessibleName == y->accessibleName
               && bool(x->onTap) == bool(y->onTap) && x->extent == y->extent && x->glyphExtent == y->glyphExtent;
    };
    return a.key == b.key && a.timestamp == b.timestamp && a.trailingText == b.trailingText && a.chain == b.chain
           && a.chainLead == b.chainLead
           && a.tone == b.tone && bool(a.onTap) == bool(b.onTap)
           && std::equal(a.labels.begin(), a.labels.end(), b.labels.begin(), b.labels.end(), sameLabels)
           && std::equal(a.body.begin(), a.body.end(), b.body.begin(), b.body.end(), sameLines)
           && std::equal(a.footer.begin(), a.footer.end(), b.footer.begin(), b.footer.end(), sameLines)
           && std::equal(a.chips.begin(), a.chips.end(), b.chips.begin(), b.chips.end(), sameChips)
           && sameTargets(a.trailing, b.trailing);
}

// Flows the labels first, then puts the trailing text on their line if the label group, the gap
// and the text fit, else on a line below at the left edge. With a label group of 180, a gap of 20
// and a text of 100, width 300 still takes one line and 299 takes two. Labels that wrapped count
// with their widest run.
RecordHeaderLayout RecordHeaderLayout::of(const std::vector<QSizeF> &labels, std::optional<QSizeF> trailing,
                                          double width)
{
    RecordHeaderLayout out;
    QSizeF group;
    out.labels = flow(labels, width, defaultRecordRow.labelSpacing, defaultRecordRow.runSpacing, &group);
    if (!trailing) {
        out.size = QSizeF(width, group.height());
        return out;
    }
    const bool oneLine
        = labels.empty() || group.width() + defaultRecordRow.groupSpacing + trailing->width() <= width + 1e-9;
    if (oneLine) {
        // Both sides are centred on the taller one. A trailing text wider than the row starts at 0
        // instead of a negative position.
        const double line = std::max(group.height(), trailing->height());
        for (QRectF &label : out.labels)
            label.translate(0, (line - group.height()) / 2);
        out.trailing = QRectF(QPointF(std::max(0.0, width - trailing->width()), (line - trailing->height()) / 2),
                              *trailing);
        out.size = QSizeF(width, line);
    } else {
        out.trailing = QRectF(QPointF(0, group.height() + defaultRecordRow.runSpacing), *trailing);
        out.size = QSizeF(width, out.trailing.bottom());
    }
    return out;
}

// Mirrors a finished left-to-right layout, so `of` needs no direction; heights and wrapping stay
// the same.
RecordHeaderLayout RecordHeaderLayout::mirrored(double width) const
{
    RecordHeaderLayout out = *this;
    for (QRectF &label : out.labels)
        label = mirror(label, width);
    if (!out.trailing.isNull())
        out.trailing = mirror(out.trailing, width);
    return out;
}

// The tint goes first so that the bar lies over it. Either is left out when the tone has no such
// colour, and the bar takes the rectangle's left edge in both directions.
void paintRecordFrame(QPainter &painter, const ui::Look &look, const QRectF &rect, RecordTone tone)
{
    if (const std::optional<ThemeColor> tint = tintColor(tone))
        painter.fillRect(rect, colorOf(look, *tint));
    if (const std::optional<ThemeColor> accent = accentColor(tone))
        painter.fillRect(QRectF(rect.left(), rect.top(), defaultRecordRow.barWidth, rect.height()),
                         colorOf(look, *accent));
}

void paintRecordWash(QPainter &painter, const ui::Look &look, const QRectF &rect, ui::WidgetStates states)
{
    const QColor on = look.color(&ColorScheme::onSurface);
    if (states.pressed() || states.focused())
        painter.fillRect(rect, ColorExtension::opacity10(on));
    else if (states.hovered())
        painter.fillRect(rect, ColorExtension::withAlpha(on, 0.08));
}

// Measured with `ui::figuresAdvance` because the text is drawn with `ui::drawFigures`; another
// measure could leave the box too narrow or too wide. Rounding up keeps the last fraction of a
// pixel inside. The trailing text uses this size too.
QSizeF recordTimestampSize(const ui::Look &look, const QString &text)
{
    return {std::ceil(ui::figuresAdvance(headerFont(look), text)), lineHeight(look, recordHeaderStyle(look))};
}

namespace recorddetail {

// One line of the header's text in its colour at the left of `rect`.
void paintHeaderText(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text)
{
    const QFont font = headerFont(look);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(*recordHeaderStyle(look).color);
    // Centres the font's box in `rect` and goes down to its baseline: height 20 with a font 16
    // high and ascent 12 puts it at 2 + 12 = 14 below the top.
    ui::drawFigures(painter,
                    QPointF(rect.left(), rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent()), text);
    painter.restore();
}

} // namespace recorddetail

// Draws date and time one after the other on one baseline, the date in the outline colour.
// `placeTexts` splits and measures the text the same way for painted rows, so a change to one has
// to be made in the other or the widget and the list row will differ.
void paintRecordTimestamp(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text,
                          Qt::LayoutDirection)
{
    const QFont font = headerFont(look);
    const QFontMetricsF metrics(font);
    const double baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    const int dateEnd = timestampDateEnd(text);
    // The blank stays with the date: "Mon 12:30" becomes "Mon " and "12:30", and the measured date
    // carries the gap between them.
    const QString date = dateEnd < 0 ? QString() : text.left(dateEnd + 1);
    const QString time = text.mid(date.size());
    painter.save();
    painter.setFont(font);
    double x = rect.left();
    if (!date.isEmpty()) {
        painter.setPen(look.color(&ColorScheme::outline));
        ui::drawFigures(painter, QPointF(x, baseline), date);
        x += ui::figuresAdvance(font, date);
    }
    painter.setPen(*recordHeaderStyle(look).color);
    ui::drawFigures(painter, QPointF(x, baseline), time);
    painter.restore();
}

QSizeF recordLabelSize(const ui::Look &look, const QString &text)
{
    return {std::ceil(TonalChip::widthOf(look, text)), std::ceil(TonalChip::heightOf(look))};
}

void paintRecordLabel(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text,
                      RecordTone tone, ui::WidgetStates states, Qt::LayoutDirection direction)
{
    TonalChip::paint(painter, look, rect,
                     {text, colorOf(look, labelContainerColor(tone)), colorOf(look, labelColor(tone))}, states,
                     direction);
}

QSizeF recordArrowSize(const ui::Look &look)
{
    const ui::TextStyle style = arrowStyle(look);
    return {std::ceil(textWidth(style.font(look.textScale()), QStringLiteral("→"))), lineHeight(look, style)};
}

void paintRecordArrow(QPainter &painter, const ui::Look &look, const QRectF &rect)
{
    const ui::TextStyle style = arrowStyle(look);
    painter.save();
    painter.setFont(style.font(look.textScale()));
    painter.setPen(*style.color);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("→"));
    painter.restore();
}

// Padding is added before rounding up, so at this size the whole text fits; `metaChipText` cuts it
// only where the chip was given less width.
QSizeF metaChipSize(const ui::Look &look, const QString &text)
{
    const ui::TextStyle style = metaChipStyle(look);
    return {std::ceil(textWidth(style.font(look.textScale()), text) + 2 * defaultRecordRow.metaChipPadX),
            std::ceil(lineHeight(look, style) + 2 * defaultRecordRow.metaChipPadY)};
}

namespace recorddetail {

// The chip's fill, wash and border; its text colour.
QColor paintMetaChipFrame(QPainter &painter, const ui::Look &look, const QRectF &rect, ui::WidgetStates states,
                          std::optional<RecordTone> tone)
{
    const QColor fill = tone ? colorOf(look, labelContainerColor(*tone))
                             : look.color(&ColorScheme::surfaceContainerHighest);
    // A toned chip gets a border in its own fill colour, so it looks borderless while keeping the
    // same geometry as a plain one.
    const AppShape shape = AppShape::all(defaultRecordRow.metaChipRadius)
                               .withSide({.color = tone ? fill : look.color(&ColorScheme::outlineVariant), .width = 1});
    // The border is stroked inside the chip's box; the text keeps the box.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    shape.fill(painter, box, fill);
    const QColor fg = tone ? colorOf(look, labelColor(*tone)) : look.color(&ColorScheme::onSurfaceVariant);
    // The wash is filled through the shape and not as a rectangle, so that it stays within the
    // rounded corners; the border comes last, over both fills.
    if (states.pressed() || states.focused())
        shape.fill(painter, box, ColorExtension::opacity10(fg));
    else if (states.hovered())
        shape.fill(painter, box, ColorExtension::withAlpha(fg, 0.08));
    shape.paint(painter, box);
    return fg;
}

// The chip's text cut to its box and placed in it.
RecordLayout::Text metaChipText(const ui::Look &look, const QRectF &rect, const QString &text,
                                Qt::LayoutDirection direction, const QColor &color)
{
    const QFont font = metaChipStyle(look).font(look.textScale());
    const QFontMetricsF metrics(font);
    const QRectF inner = rect.adjusted(defaultRecordRow.metaChipPadX, defaultRecordRow.metaChipPadY,
                                       -defaultRecordRow.metaChipPadX, -defaultRecordRow.metaChipPadY);
    // The extra half pixel keeps rounding from cutting a text whose chip has exactly its measured
    // size.
    QString shown = metrics.elidedText(text, Qt::ElideRight, inner.width() + 0.5);
    const double baseline = inner.top() + (inner.height() - metrics.height()) / 2 + metrics.ascent();
    const double x = direction == Qt::RightToLeft ? inner.right() - metrics.horizontalAdvance(shown) : inner.left();
    return textAt(QPointF(x, baseline), std::move(shown), font, color);
}

// Changes the painter's font and pen and does not put them back, so callers wrap it in `save` and
// `restore`.
void drawText(QPainter &painter, const RecordLayout::Text &text)
{
    painter.setFont(text.font);
    painter.setPen(text.color);
    if (text.figures)
        ui::drawFigures(painter, text.baseline, text.shown);
    else
        painter.drawText(text.baseline, text.shown);
}

// Paints from a text that `placeTexts` already cut and coloured. Its colour was picked there by
// the same rule as in `paintMetaChipFrame`, and the two have to agree or text and wash will
// differ.
void paintMetaChip(QPainter &painter, const ui::Look &look, const QRectF &rect, const RecordLayout::Text &text,
                   ui::WidgetStates states, std::optional<RecordTone> tone)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintMetaChipFrame(painter, look, rect, states, tone);
    drawText(painter, text);
    painter.restore();
}

// A label's text as TonalChip paints it: cut to the chip's padded box, its
// cap band centred.
RecordLayout::Text labelText(const ui::Look &look, const QRectF &rect, const QString &text, RecordTone tone,
                             Qt::LayoutDirection direction)
{
    const ui::TextStyle style = look.textTheme().labelMedium;
    const QFont font = style.font(look.textScale());
    const QFontMetricsF metrics(font);
    const QRectF box = rect.adjusted(defaultChip.horizontalPadding, defaultChip.verticalPadding,
                                     -defaultChip.horizontalPadding, -defaultChip.verticalPadding);
    QString shown = metrics.elidedText(text, Qt::ElideRight, box.width() + 0.5);
    const double width = metrics.horizontalAdvance(shown);
    // Centres capital letters instead of the font's full height: a box 20 high with capitals 9
    // high gets its baseline at 10 + 4.5 = 14.5 below its top.
    const double capHeight = CapCentered::capHeightOf(style.fontSize.value_or(12), look.textScale());
    const double baseline = box.top() + box.height() / 2 + capHeight / 2;
    const double x = direction == Qt::RightToLeft ? box.right() - width : box.left();
    return textAt(QPointF(x, baseline), std::move(shown), font, colorOf(look, labelColor(tone)));
}

// The label's chip without its text, then the text laid out before.
void paintLabel(QPainter &painter, const ui::Look &look, const QRectF &rect, const RecordLayout::Text &text,
                RecordTone tone, ui::WidgetStates states, Qt::LayoutDirection direction)
{
    TonalChip::paint(painter, look, rect, {QString(), colorOf(look, labelContainerColor(tone)), text.color}, states,
                     direction);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawText(painter, text);
    painter.restore();
}

// One line of the header's text at the left of `rect`.
RecordLayout::Text headerText(const ui::Look &look, const QRectF &rect, QString text, const QColor &color)
{
    const QFont font = headerFont(look);
    const QFontMetricsF metrics(font);
    return textAt(QPointF(rect.left(), rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent()),
                  std::move(text), font, color, true);
}

// The texts of the row's header, labels and chips, placed in their boxes.
void placeTexts(RecordLayout &out, const RecordContent &content, const ui::Look &look,
                Qt::LayoutDirection direction)
{
    // Runs on the final boxes, after any mirroring, and keeps one text per label and chip box in
    // the same order, since painting looks them up by index.
    if (!out.timestamp.isNull()) {
        const QFont font = headerFont(look);
        const QFontMetricsF metrics(font);
        const double baseline
            = out.timestamp.top() + (out.timestamp.height() - metrics.height()) / 2 + metrics.ascent();
        const int dateEnd = timestampDateEnd(content.timestamp);
        const QString date = dateEnd < 0 ? QString() : content.timestamp.left(dateEnd + 1);
        // Starts at the left in both directions, so date and time keep their order in a mirrored
        // row.
        double x = out.timestamp.left();
        if (!date.isEmpty()) {
            out.timestampTexts.push_back(
                textAt(QPointF(x, baseline), date, font, look.color(&ColorScheme::outline), true));
            x += ui::figuresAdvance(font, date);
        }
        out.timestampTexts.push_back(textAt(QPointF(x, baseline), content.timestamp.mid(date.size()), font,
                                            *recordHeaderStyle(look).color, true));
    }
    for (std::size_t i = 0; i < out.labels.size(); ++i) {
        const RecordLabelContent &label = content.labels[qsizetype(i)];
        out.labelTexts.push_back(labelText(look, out.labels[i], label.text, label.tone, direction));
    }
    if (!out.trailingText.isNull())
        out.trailingTextLine
            = headerText(look, out.trailingText, content.trailingText, *recordHeaderStyle(look).color);
    for (std::size_t i = 0; i < out.chips.size(); ++i) {
        const RecordChipContent &chip = content.chips[qsizetype(i)];
        const QColor fg = chip.tone ? colorOf(look, labelColor(*chip.tone))
                                    : look.color(&ColorScheme::onSurfaceVariant);
        out.chipTexts.push_back(metaChipText(look, out.chips[i], chip.text, direction, fg));
    }
}

} // namespace recorddetail

void paintMetaChip(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text,
                   ui::WidgetStates states, Qt::LayoutDirection direction, std::optional<RecordTone> tone)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fg = paintMetaChipFrame(painter, look, rect, states, tone);
    drawText(painter, metaChipText(look, rect, text, direction, fg));
    painter.restore();
}

// Builds the row from top to bottom with `y` as the running edge: header, body, chips, footer,
// then the bottom margin. Boxes are first placed left to right; the height is complete before the
// trailing target is centred in it, mirroring follows, and texts are set into the final boxes.
// `previous` must come from the same look, which is not checked here; `RecordLayoutCache` ensures
// it by dropping its entries when the look changes.
RecordLayout RecordLayout::of(const RecordContent &content, double width, const ui::Look &look,
                              Qt::LayoutDirection direction, std::optional<Previous> previous)
{
    RecordLayout out;
    // Width left for the content, never below zero even in a row narrower than its margins. A
    // trailing target takes its extent and gap off every line, not only those beside it.
    double inner = std::max(0.0, width - defaultRecordRow.frameLeft - defaultRecordRow.frameRight);
    if (content.trailing)
        inner = std::max(0.0, inner - content.trailing->extent - defaultRecordRow.trailingGap);
    const double left = defaultRecordRow.frameLeft;
    out.lineWidth = inner;
    out.direction = direction;
    // The earlier layout's lines are as these would be where the line, its
    // width, its direction and the tone (the accent kind's colour) agree.
    const bool reusable = previous && previous->layout.lineWidth == inner && previous->layout.direction == direction
                          && previous->content.tone == content.tone;
    const auto earlierBlock = [&](const RecordBodyLine &line, bool footer, int i) -> std::shared_ptr<TextBlock> {
        if (!reusable)
            return nullptr;
        const QList<RecordBodyLine> &lines = footer ? previous->content.footer : previous->content.body;
        const std::size_t at = std::size_t(i) + (footer ? std::size_t(previous->content.body.size()) : 0);
        if (i >= lines.size() || at >= previous->layout.lines.size() || !sameLine(lines[i], line))
            return nullptr;
        return previous->layout.lines[at].block;
    };

    std::vector<QSizeF> labelSizes;
    // The timestamp flows as the first label and wraps with the others; it is taken out of the
    // result again below, so `out.labels[i]` belongs to `content.labels[i]`.
    const bool hasTime = !content.timestamp.isEmpty();
    if (hasTime)
        labelSizes.push_back(recordTimestampSize(look, content.timestamp));
    for (const RecordLabelContent &label : content.labels)
        labelSizes.push_back(recordLabelSize(look, label.text));
    std::optional<QSizeF> trailingSize;
    if (!content.trailingText.isEmpty())
        trailingSize = recordTimestampSize(look, content.trailingText);
    RecordHeaderLayout header = RecordHeaderLayout::of(labelSizes, trailingSize, inner);
    const auto place = [&](QRectF rect) { return rect.translated(left, defaultRecordRow.frameTop); };
    std::size_t next = 0;
    if (hasTime)
        out.timestamp = place(header.labels[next++]);
    for (; next < header.labels.size(); ++next)
        out.labels.push_back(place(header.labels[next]));
    if (trailingSize)
        out.trailingText = place(header.trailing);

    double y = defaultRecordRow.frameTop + header.size.height();
    // A row with only a header gets no gap under it.
    if (!content.body.isEmpty() || !content.chips.isEmpty() || !content.footer.isEmpty())
        y += defaultRecordRow.bodyGap;
    const auto layLines = [&](const QList<RecordBodyLine> &lines, bool footer) {
        for (int i = 0; i < lines.size(); ++i) {
            const RecordBodyLine &line = lines[i];
            const ui::TextStyle style = styleOf(look, line.kind, content.tone);
            if (std::shared_ptr<TextBlock> block = earlierBlock(line, footer, i)) {
                if (i > 0)
                    y += defaultRecordRow.lineGap;
                // The block is shared with the earlier layout and only its origin is new, as lines
                // above may have changed height. It must not be altered after it was laid out,
                // because both layouts may hold it.
                out.lines.push_back({QPointF(left, y), block, style.color.value_or(Qt::black)});
                y += block->size().height();
                continue;
            }
            QList<QTextLayout::FormatRange> formats;
            QString text = line.text;
            const auto addRun = [&](const QString &run, RecordTextKind kind) {
                if (run.isEmpty())
                    return;
                const ui::TextStyle runStyle = styleOf(look, kind, content.tone);
                QTextLayout::FormatRange range;
                // Has to be read before the run is appended: "host" followed by the tail ":443"
                // gives start 4 and length 4.
                range.start = int(text.size());
                range.length = int(run.size());
                range.format.setFont(runStyle.font(look.textScale()));
                range.format.setForeground(runStyle.color.value_or(Qt::black));
                formats.append(range);
                text += run;
            };
            addRun(line.tail, line.tailKind);
            for (const RecordRun &run : line.runs)
                addRun(run.text, run.kind);
            auto block = std::make_shared<TextBlock>();
            block->layOut({.text = text, .style = style, .textScale = look.textScale(), .formats = formats,
                           .maxLines = line.maxLines, .ellipsis = line.maxLines.has_value(), .direction = direction},
                          inner);
            if (i > 0)
                y += defaultRecordRow.lineGap;
            out.lines.push_back({QPointF(left, y), block, style.color.value_or(Qt::black)});
            y += block->size().height();
        }
    };
    layLines(content.body, false);
    if (!content.chips.isEmpty()) {
        if (!content.body.isEmpty())
            y += defaultRecordRow.chipRunSpacing;
        std::vector<QSizeF> sizes;
        const QSizeF arrow = recordArrowSize(look);
        const bool lead = content.chain && content.chainLead;
        for (int i = 0; i < content.chips.size(); ++i) {
            // In a chain an arrow stands before each chip but the first, and with `chainLead`
            // before the first as well: three chips make five items, or six.
            if ((i > 0 || lead) && content.chain)
                sizes.push_back(arrow);
            sizes.push_back(metaChipSize(look, content.chips[i].text));
        }
        // A chip wider than the row is cut to it (its text elided).
        for (QSizeF &size : sizes)
            size.setWidth(std::min(size.width(), inner));
        QSizeF extent;
        const std::vector<QRectF> placed
            = flow(sizes, inner, defaultRecordRow.chipSpacing, defaultRecordRow.chipRunSpacing, &extent);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // Sorts the flowed boxes by parity: without a lead arrow chips are at 0, 2, 4 and
            // arrows at 1, 3; with one the arrows take the even places. `out.chips` thus stays in
            // step with `content.chips`.
            const bool isArrow = content.chain && int(i % 2) == (lead ? 0 : 1);
            (isArrow ? out.arrows : out.chips).push_back(placed[i].translated(left, y));
        }
        y += extent.height();
    }
    if (!content.footer.isEmpty()) {
        if (!content.body.isEmpty() || !content.chips.isEmpty())
            y += defaultRecordRow.chipRunSpacing;
        layLines(content.footer, true);
    }
    y += defaultRecordRow.frameBottom;
    out.size = QSizeF(width, y);
    if (content.trailing) {
        const double extent = content.trailing->extent;
        out.target = QRectF(width - defaultRecordRow.frameRight - extent, (y - extent) / 2, extent, extent);
    }

    if (direction == Qt::RightToLeft) {
        // The bar stays at the left edge; the content mirrors.
        const auto flip = [width](QRectF &rect) {
            if (!rect.isNull())
                rect = mirror(rect, width);
        };
        flip(out.timestamp);
        for (QRectF &rect : out.labels)
            flip(rect);
        flip(out.trailingText);
        for (QRectF &rect : out.chips)
            flip(rect);
        for (QRectF &rect : out.arrows)
            flip(rect);
        flip(out.target);
        for (Line &line : out.lines)
            line.origin.setX(width - left - inner);
    }
    placeTexts(out, content, look, direction);
    return out;
}

// The trailing target is tested first and counts even without `onTap`; labels and chips count only
// when they can be tapped, so a press on a plain one reaches the row. A miss is also the row.
// `content` has to have the labels and chips this layout was made from, as both are read by the
// same index.
int RecordLayout::partAt(const RecordContent &content, QPointF at) const
{
    if (content.trailing && target.contains(at))
        return RecordPart::trailing;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (content.labels[qsizetype(i)].onTap && labels[i].contains(at))
            return RecordPart::firstLabel + int(i);
    for (std::size_t i = 0; i < chips.size(); ++i)
        if (content.chips[qsizetype(i)].onTap && chips[i].contains(at))
            return RecordPart::firstChip + int(i);
    return RecordPart::row;
}

// Positions count through all lines joined by one newline each, as `recordSelectableText` joins
// them: if the first line has 5 characters, the second starts at 6. Without `nearest` only a point
// inside a line's box gives a position; with it any point does, as long as there is a line.
std::optional<int> RecordLayout::textPositionAt(QPointF at, bool nearest) const
{
    if (lines.empty())
        return std::nullopt;
    int offset = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const QRectF box(line.origin, QSizeF(lineWidth, line.block->size().height()));
        const bool last = i + 1 == lines.size();
        // With `nearest`, the gap under a line belongs to that line: a line from 40 to 60 with the
        // next at 64 also takes a point at 62.
        const double nextTop = last ? box.bottom() : lines[i + 1].origin.y();
        if (box.contains(at) || (nearest && (at.y() < nextTop || last))) {
            // With `nearest`, above the first line means the very start and below the last the
            // very end, whatever the horizontal position.
            if (nearest && at.y() < box.top() && i == 0)
                return 0;
            if (nearest && last && at.y() >= box.bottom())
                return offset + int(line.block->text().size());
            return offset + line.block->positionAt(at - line.origin);
        }
        offset += int(line.block->text().size()) + 1;
    }
    return std::nullopt;
}

// A position on the newline belongs to the line before it, which is asked for its end position.
// One past the last line gives an empty rectangle, and a negative one is read as 0.
QRectF RecordLayout::characterRect(int position) const
{
    int offset = 0;
    for (const Line &line : lines) {
        const int length = int(line.block->text().size());
        if (position <= offset + length)
            return line.block->characterRect(std::max(0, position - offset)).translated(line.origin);
        offset += length + 1;
    }
    return {};
}

// Accepts the ends in either order and gives each line its share, clipped to the line. With lines
// "alpha" and "beta", 3 to 8 paints 3 to 5 of the first and 0 to 2 of the second; position 5 is
// the newline and paints nothing of its own.
void RecordLayout::paintSelection(QPainter &painter, int from, int to, const QColor &color) const
{
    if (from > to)
        std::swap(from, to);
    int offset = 0;
    for (const Line &line : lines) {
        const int length = int(line.block->text().size());
        if (to > offset && from < offset + length)
            line.block->paintSelection(painter, line.origin, std::max(0, from - offset), std::min(length, to - offset),
                                       color);
        offset += length + 1;
    }
}

// The order and the single newline have to match the lines of `RecordLayout`, where body comes
// before footer, because selection positions from the layout index into this text. Header and
// chips are left out, as they have no positions.
QString recordSelectableText(const RecordContent &content)
{
    QStringList out;
    for (const QList<RecordBodyLine> *lines : {&content.body, &content.footer})
        for (const RecordBodyLine &line : *lines)
            out.append(line.fullText());
    return out.join(QLatin1Char('\n'));
}

// Unlike the selectable text this includes header and chips, from top to bottom. Empty groups add
// no line. Chain arrows are written only between chips, also where `chainLead` draws one in front.
QString recordWholeText(const RecordContent &content)
{
    QStringList header;
    if (!content.timestamp.isEmpty())
        header.append(content.timestamp);
    for (const RecordLabelContent &label : content.labels)
        header.append(label.text);
    if (!content.trailingText.isEmpty())
        header.append(content.trailingText);
    QStringList out;
    if (!header.isEmpty())
        out.append(header.join(QLatin1Char(' ')));
    for (const RecordBodyLine &line : content.body)
        out.append(line.fullText());
    QStringList chips;
    for (const RecordChipContent &chip : content.chips)
        chips.append(chip.text);
    if (!chips.isEmpty())
        out.append(chips.join(content.chain ? QStringLiteral(" → ") : QStringLiteral(" ")));
    for (const RecordBodyLine &line : content.footer)
        out.append(line.fullText());
    return out.join(QLatin1Char('\n'));
}

ui::WidgetStates RecordPartStates::of(int part) const
{
    return ui::WidgetStates{}
        .with(ui::WidgetState::hovered, hovered == part)
        .with(ui::WidgetState::pressed, pressed == part)
        .with(ui::WidgetState::focused, focused == part);
}

// Draws in row coordinates from the top left. `layout` has to come from the same content, because
// labels and chips are paired with their boxes by index. The row's wash comes before its tint and
// bar, and the selection before the lines, so that the later one lies on top.
void paintRecord(QPainter &painter, const ui::Look &look, const RecordContent &content, const RecordLayout &layout,
                 const RecordPartStates &states, Qt::LayoutDirection direction)
{
    const QRectF rect(QPointF(0, 0), layout.size);
    if (content.onTap)
        paintRecordWash(painter, look, rect, states.of(RecordPart::row));
    paintRecordFrame(painter, look, rect, content.tone);
    if (!layout.timestampTexts.empty()) {
        painter.save();
        for (const RecordLayout::Text &text : layout.timestampTexts)
            drawText(painter, text);
        painter.restore();
    }
    for (std::size_t i = 0; i < layout.labels.size(); ++i) {
        const int part = RecordPart::firstLabel + int(i);
        const RecordLabelContent &label = content.labels[qsizetype(i)];
        paintLabel(painter, look, layout.labels[i], layout.labelTexts[i], label.tone,
                   label.onTap ? states.of(part) : ui::WidgetStates{}, direction);
    }
    if (layout.trailingTextLine) {
        painter.save();
        drawText(painter, *layout.trailingTextLine);
        painter.restore();
    }
    // A negative start means no selection, and equal ends an empty one.
    if (states.selectionStart >= 0 && states.selectionEnd != states.selectionStart)
        layout.paintSelection(painter, states.selectionStart, states.selectionEnd,
                              ColorExtension::withAlpha(look.color(&ColorScheme::primary), 0.3));
    for (const RecordLayout::Line &line : layout.lines)
        line.block->paint(painter, line.origin, line.color);
    for (std::size_t i = 0; i < layout.chips.size(); ++i) {
        const int part = RecordPart::firstChip + int(i);
        const RecordChipContent &chip = content.chips[qsizetype(i)];
        paintMetaChip(painter, look, layout.chips[i], layout.chipTexts[i],
                      chip.onTap ? states.of(part) : ui::WidgetStates{}, chip.tone);
    }
    for (const QRectF &arrow : layout.arrows)
        paintRecordArrow(painter, look, arrow);
    if (content.trailing) {
        const ui::WidgetStates s = states.of(RecordPart::trailing);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fg = look.color(&ColorScheme::onSurfaceVariant);
        if (s.pressed() || s.focused() || s.hovered()) {
            painter.setPen(Qt::NoPen);
            // Hover without a press gives the lighter fill, also on a focused target; pressed or
            // merely focused gives the stronger one.
            painter.setBrush(ColorExtension::withAlpha(fg, s.hovered() && !s.pressed() ? 0.08 : 0.12));
            painter.drawEllipse(layout.target);
        }
        const double side = content.trailing->glyphExtent;
        const QRectF glyph(layout.target.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        paintGlyph(painter, glyph, content.trailing->glyph, 0, fg);
        painter.restore();
    }
}

RecordRowPainter::RecordRowPainter()
    : _layouts(std::make_unique<RecordLayoutCache>())
{
}

// Defined here because `std::unique_ptr` needs the complete `RecordLayoutCache` to delete it.
RecordRowPainter::~RecordRowPainter() = default;

// Only the height is wanted, so the direction is left open. A layout first made for measuring is
// left to right and stays in the cache, where the next left-to-right paint at that width can use
// it.
double RecordRowPainter::measure(const RecordContent &item, double width, const ui::Look &look) const
{
    return _layouts->anyDirectionOf(item, width, look).size.height();
}

void RecordRowPainter::paint(QPainter &painter, const RecordContent &item, const PaintedRowState &state,
                             const ui::Look &look) const
{
    // The reference points into the cache and is used up before the next lookup, which could
    // replace or evict the entry.
    const RecordLayout &layout = _layouts->layoutOf(item, state.size.width(), look, state.direction);
    paintRecord(painter, look, item, layout,
                {state.hoveredPart, state.pressedPart, state.focusedPart, state.selectionStart, state.selectionEnd},
                state.direction);
}

std::optional<int> RecordRowPainter::textPositionAt(const RecordContent &item, QSizeF size, QPointF at,
                                                    const ui::Look &look, bool nearest) const
{
    return _layouts->anyDirectionOf(item, size.width(), look).textPositionAt(at, nearest);
}

QRectF RecordRowPainter::characterRect(const RecordContent &item, QSizeF size, int position,
                                       const ui::Look &look) const
{
    return _layouts->anyDirectionOf(item, size.width(), look).characterRect(position);
}

int RecordRowPainter::partAt(const RecordContent &item, QSizeF size, QPointF at, const ui::Look &look) const
{
    // The layout the row was painted with, so a right-to-left row is hit
    // where it is drawn.
    return _layouts->anyDirectionOf(item, size.width(), look).partAt(item, at);
}

// The row comes first and is listed even without an `onTap`, then tappable labels, tappable chips
// and the trailing target. The numbers are the ones `partAt` returns and `activate` takes.
std::vector<int> RecordRowPainter::focusParts(const RecordContent &item, double, const ui::Look &) const
{
    std::vector<int> parts{RecordPart::row};
    for (int i = 0; i < item.labels.size(); ++i)
        if (item.labels[i].onTap)
            parts.push_back(RecordPart::firstLabel + i);
    for (int i = 0; i < item.chips.size(); ++i)
        if (item.chips[i].onTap)
            parts.push_back(RecordPart::firstChip + i);
    if (item.trailing)
        parts.push_back(RecordPart::trailing);
    return parts;
}

// The bounds are checked against the content passed in, so a part remembered from a row that has
// since lost chips or labels is not looked up in a list too short for it: with two chips,
// `firstChip + 2` fails the chip test. The callback itself may be unset and is tested as well.
void RecordRowPainter::activate(const RecordContent &item, int part) const
{
    if (part == RecordPart::trailing && item.trailing && item.trailing->onTap) {
        item.trailing->onTap();
    } else if (part >= RecordPart::firstChip && part - RecordPart::firstChip < item.chips.size()) {
        if (const auto &tap = item.chips[part - RecordPart::firstChip].onTap)
            tap();
    } else if (part >= RecordPart::firstLabel && part - RecordPart::firstLabel < item.labels.size()) {
        if (const auto &tap = item.labels[part - RecordPart::firstLabel].onTap)
            tap();
    } else if (part == RecordPart::row && item.onTap) {
        item.onTap();
    }
}

QString RecordRowPainter::toolTip(const RecordContent &item, int part) const
{
    if (part == RecordPart::trailing && item.trailing)
        return item.trailing->toolTip;
    return {};
}

// A part that matches none of the tests, the row itself included, falls through to the row's full
// name, joined from timestamp, labels, body and footer. Chips are named only under their own part
// numbers.
QString RecordRowPainter::accessibleName(const RecordContent &item, int part) const
{
    if (part == RecordPart::trailing && item.trailing)
        return item.trailing->accessibleName;
    if (part >= RecordPart::firstChip && part - RecordPart::firstChip < item.chips.size())
        return item.chips[part - RecordPart::firstChip].text;
    if (part >= RecordPart::firstLabel && part - RecordPart::firstLabel < item.labels.size())
        return item.labels[part - RecordPart::firstLabel].text;
    QStringList words;
    if (!item.timestamp.isEmpty())
        words.append(item.timestamp);
    for (const RecordLabelContent &label : item.labels)
        words.append(label.text);
    for (const RecordBodyLine &line : item.body)
        words.append(line.fullText());
    for (const RecordBodyLine &line : item.footer)
        words.append(line.fullText());
    return words.join(QLatin1Char(' '));
}

RecordTimestamp::RecordTimestamp(QString text, QWidget *parent)
    : View(parent)
    , _text(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RecordTimestamp::sizeHint() const
{
    return recordTimestampSize(look(), _text).toSize();
}

void RecordTimestamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRecordTimestamp(painter, look(), QRectF(rect()), _text, layoutDirection());
}

RecordLabel::RecordLabel(QString text, RecordTone tone, std::function<void()> onTap, QWidget *parent)
    : Control(parent)
    , _text(std::move(text))
    , _tone(tone)
    , _onTap(std::move(onTap))
{
    // Only a label with a callback is announced as a button and made active; the others are plain
    // text and are painted without states.
    KitAccessibility::setRole(this, _onTap ? QAccessible::Button : QAccessible::StaticText);
    setAccessibleLabel(_text);
    setActive(bool(_onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RecordLabel::sizeHint() const
{
    return recordLabelSize(look(), _text).toSize();
}

void RecordLabel::activate()
{
    if (_onTap)
        _onTap();
    Control::activate();
}

void RecordLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRecordLabel(painter, look(), QRectF(rect()), _text, _tone, _onTap ? widgetStates() : ui::WidgetStates{},
                     layoutDirection());
}

RecordArrow::RecordArrow(QWidget *parent)
    : View(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RecordArrow::sizeHint() const
{
    return recordArrowSize(look()).toSize();
}

void RecordArrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRecordArrow(painter, look(), QRectF(rect()));
}

MetaChip::MetaChip(QString text, QWidget *parent)
    : View(parent)
    , _text(std::move(text))
{
    // May shrink below its hint but not grow past it; the minimum leaves just the side padding,
    // and painting cuts the text to whatever width is given.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(_text);
}

QSize MetaChip::sizeHint() const
{
    return metaChipSize(look(), _text).toSize();
}

QSize MetaChip::minimumSizeHint() const
{
    return {int(2 * defaultRecordRow.metaChipPadX), sizeHint().height()};
}

void MetaChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintMetaChip(painter, look(), QRectF(rect()), _text, {}, layoutDirection());
}

// Takes the labels and the optional trailing widget as children, so they are deleted with the
// header. Labels must not be null; the trailing widget may be.
RecordHeader::RecordHeader(QList<QWidget *> labels, QWidget *trailing, QWidget *parent)
    : View(parent)
    , _labels(std::move(labels))
    , _trailing(trailing)
{
    for (QWidget *label : _labels)
        label->setParent(this);
    if (_trailing)
        _trailing->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Shared by `heightForWidth` and `resizeEvent`, so the height asked for matches the placement
// made. A label is capped at the header's width, and the mirroring changes no heights.
RecordHeaderLayout RecordHeader::layoutAt(double width) const
{
    std::vector<QSizeF> sizes;
    for (const QWidget *label : _labels)
        sizes.push_back(QSizeF(std::min(double(label->sizeHint().width()), width), label->sizeHint().height()));
    std::optional<QSizeF> trailing;
    if (_trailing)
        trailing = QSizeF(_trailing->sizeHint());
    RecordHeaderLayout layout = RecordHeaderLayout::of(sizes, trailing, width);
    return layoutDirection() == Qt::RightToLeft ? layout.mirrored(width) : layout;
}

int RecordHeader::heightForWidth(int width) const
{
    return int(std::ceil(layoutAt(width).size.height()));
}

// Width for everything on one line. A spacing is counted after each label, so labels of 60 and 40
// with spacing 8 ask for 116 where 108 would do; the surplus also keeps rounding from wrapping the
// header at its own hint.
QSize RecordHeader::sizeHint() const
{
    double width = 0;
    for (const QWidget *label : _labels)
        width += label->sizeHint().width() + defaultRecordRow.labelSpacing;
    if (_trailing)
        width += _trailing->sizeHint().width() + defaultRecordRow.groupSpacing;
    return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

QSize RecordHeader::minimumSizeHint() const
{
    return {0, 0};
}

void RecordHeader::resizeEvent(QResizeEvent *)
{
    const RecordHeaderLayout layout = layoutAt(width());
    for (int i = 0; i < _labels.size(); ++i)
        _labels[i]->setGeometry(layout.labels[std::size_t(i)].toAlignedRect());
    if (_trailing)
        _trailing->setGeometry(layout.trailing.toAlignedRect());
}

RecordTrailingText::RecordTrailingText(QString text, QWidget *parent)
    : View(parent)
    , _text(std::move(text))
{
}

QSize RecordTrailingText::sizeHint() const
{
    return recordTimestampSize(look(), _text).toSize();
}

void RecordTrailingText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintHeaderText(painter, look(), QRectF(rect()), _text);
}

RecordListItem::RecordListItem(QWidget *header, QWidget *child, RecordTone tone, std::function<void()> onTap,
                               QWidget *parent)
    : Control(parent)
    , _header(header)
    , _child(child)
    , _tone(tone)
    , _onTap(std::move(onTap))
{
    for (QWidget *part : {_header, _child})
        if (part)
            part->setParent(this);
    setActive(bool(_onTap));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

std::optional<QColor> RecordListItem::tint() const
{
    const std::optional<ThemeColor> color = tintColor(_tone);
    return color ? std::optional(colorOf(look(), *color)) : std::nullopt;
}

std::optional<QColor> RecordListItem::bar() const
{
    const std::optional<ThemeColor> color = accentColor(_tone);
    return color ? std::optional(colorOf(look(), *color)) : std::nullopt;
}

// Adds up the same margins, heights and gap that `resizeEvent` walks through; a change to one
// without the other would cut the child or leave space under it. The body gap counts only when
// there is a child.
int RecordListItem::heightForWidth(int width) const
{
    const int inner = std::max(0, int(width - defaultRecordRow.frameLeft - defaultRecordRow.frameRight));
    const auto heightOf = [inner](const QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(inner) : w->sizeHint().height();
    };
    double height = defaultRecordRow.frameTop + defaultRecordRow.frameBottom;
    if (_header)
        height += heightOf(_header);
    if (_child)
        height += defaultRecordRow.bodyGap + heightOf(_child);
    return int(std::ceil(height));
}

QSize RecordListItem::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void RecordListItem::activate()
{
    if (_onTap)
        _onTap();
    Control::activate();
}

void RecordListItem::resizeEvent(QResizeEvent *)
{
    const int inner = std::max(0, int(width() - defaultRecordRow.frameLeft - defaultRecordRow.frameRight));
    double y = defaultRecordRow.frameTop;
    // Places a part at the running `y` and moves it on, so the header has to be placed before the
    // child.
    const auto place = [&](QWidget *w) {
        const int h = w->hasHeightForWidth() ? w->heightForWidth(inner) : w->sizeHint().height();
        w->setGeometry(int(defaultRecordRow.frameLeft), int(y), inner, h);
        y += h;
    };
    if (_header)
        place(_header);
    if (_child) {
        y += defaultRecordRow.bodyGap;
        place(_child);
    }
}

void RecordListItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(rect());
    if (_onTap)
        paintRecordWash(painter, look(), box, widgetStates());
    paintRecordFrame(painter, look(), box, _tone);
}

// With a value, label and value are wrapped into one widget that becomes the title; without one
// the label alone is the title.
DetailRow::DetailRow(QString label, QWidget *value, std::optional<QString> copyText, QWidget *parent)
    : View(parent)
    , _copyText(std::move(copyText))
{
    QWidget *title = RowText::title(label);
    if (value) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(20);
        // The label keeps its width; the value takes the rest, at its end.
        title->setSizePolicy(QSizePolicy::Fixed, title->sizePolicy().verticalPolicy());
        line->addWidget(title, 0);
        line->addWidget(value, 1, Qt::AlignVCenter | Qt::AlignRight);
        title = row;
    }
    build(title);
}

DetailRow::DetailRow(QWidget *title, std::optional<QString> copyText, QWidget *parent)
    : View(parent)
    , _copyText(std::move(copyText))
{
    build(title);
}

void DetailRow::build(QWidget *title)
{
    // A row without a copy action is information, not a disabled control:
    // it keeps the live fill of its neighbours and takes no press.
    DecorationListItemOptions options{.title = title, .readOnly = !_copyText};
    if (_copyText)
        options.onTap = [this] { copy(); };
    _item = new DecorationListItem(options);
    auto *column = new QHBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Adding the item to the row's layout makes it a child of the row, which then deletes it.
    column->addWidget(_item);
}

QWidget *DetailRow::valueText(const QString &text)
{
    // The style is given as a function of the theme and not as a fixed colour, so it can be worked
    // out anew for another theme.
    return new RowText(text, [](const ui::ThemeContext &theme) {
        return theme.textTheme.bodyMedium.withColor(ui::toQColor(theme.colorScheme.onSurfaceVariant));
    }, 1);
}

// Reached only through the tap that `build` sets when there is a copy text, so the optional is
// read without a check.
void DetailRow::copy()
{
    QGuiApplication::clipboard()->setText(*_copyText);
    const QPointer<DetailRow> self(this);
    if (self)
        BuildContextExtension::showNotifier(this, currentAppLocalizations().copySuccess());
}
