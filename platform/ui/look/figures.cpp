#include "platform/ui/look/figures.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// Text layouts place glyphs in 1/64 px: the cells are worked out in those
// units, so that the halves of a digit's room add up to its cell exactly.
constexpr int kUnits = 64;
// Wide enough for any line: a layout without wrapping.
constexpr double kUnbounded = 1e7;
// Fonts whose advances are kept before the store starts again from empty.
constexpr qsizetype kCacheLimit = 256;

bool isFigure(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The font at `position`: the layout's font with the formats over it.
QFont fontAt(const QFont &font, const QList<QTextLayout::FormatRange> &formats, int position)
{
    QTextCharFormat merged;
    for (const QTextLayout::FormatRange &range : formats)
        if (position >= range.start && position < range.start + range.length)
            merged.merge(range.format);
    if (merged.properties().isEmpty())
        return font;
    return merged.font().resolve(font);
}

double trackingOf(const QFont &font)
{
    return font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
}

// Each digit's spare room split in two, in layout units.
struct Room
{
    std::vector<int> lead;
    std::vector<int> trail;
    bool any = false;
};

// The advance of every character of `text` on one line, in layout units,
// kerning off over the digits.
std::vector<int> advancesIn(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats)
{
    QList<QTextLayout::FormatRange> ranges = formats;
    QTextLayout::FormatRange unkerned;
    unkerned.format.setFontKerning(false);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isFigure(text[i]))
            continue;
        if (!ranges.isEmpty() && ranges.size() > formats.size() && ranges.last().start + ranges.last().length == i) {
            ++ranges.last().length;
            continue;
        }
        unkerned.start = int(i);
        unkerned.length = 1;
        ranges.append(unkerned);
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnbounded);
    layout.endLayout();
    std::vector<int> out(std::size_t(text.size()), 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[std::size_t(i)] = int(std::lround((line.cursorToX(int(i + 1)) - line.cursorToX(int(i))) * kUnits));
    return out;
}

// The spare room of each digit value at each place of `text` (row i holds
// ten values), in layout units; empty when every digit fills its cell. A
// digit's advance depends on what stands around it (it is shaped in the
// script of its neighbours), so the cells are measured in the text itself:
// once with every digit a 0, once with every digit a 1, and so on; the
// cell of a place is the widest of the ten there.
std::vector<int> spareOf(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats)
{
    const auto n = std::size_t(text.size());
    std::vector<int> spare(n * 10, 0);
    QString probe = text;
    for (int d = 0; d < 10; ++d) {
        for (std::size_t i = 0; i < n; ++i)
            if (isFigure(text[qsizetype(i)]))
                probe[qsizetype(i)] = QChar(u'0' + d);
        const std::vector<int> advances = advancesIn(probe, font, formats);
        for (std::size_t i = 0; i < n; ++i)
            spare[i * 10 + std::size_t(d)] = advances[i];
    }
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isFigure(text[qsizetype(i)]))
            continue;
        const auto row = spare.begin() + std::ptrdiff_t(i * 10);
        const int cell = *std::max_element(row, row + 10);
        for (auto it = row; it != row + 10; ++it) {
            *it = cell - *it;
            any = any || *it > 0;
        }
    }
    return any ? spare : std::vector<int>{};
}

// The room of `text`. The measures are kept per font and per shape of the
// text (its digits all read as 0), so that a counter that changes value
// lays out from the store; texts with formats of their own are measured
// each time.
Room roomOf(const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats)
{
    Room room;
    if (std::none_of(text.begin(), text.end(), isFigure))
        return room;
    std::vector<int> measured;
    const std::vector<int> *spare = &measured;
    if (!formats.isEmpty()) {
        measured = spareOf(text, font, formats);
    } else {
        thread_local QHash<QString, std::vector<int>> cache;
        QString shape = text;
        for (QChar &c : shape)
            if (isFigure(c))
                c = u'0';
        const QString key = font.key() + QChar(0x1f) + font.families().join(QChar(0x1f)) + QChar(0x1e) + shape;
        auto found = cache.constFind(key);
        if (found == cache.constEnd()) {
            if (cache.size() >= kCacheLimit)
                cache.clear();
            found = cache.insert(key, spareOf(shape, font, {}));
        }
        spare = &*found;
    }
    if (spare->empty())
        return room;
    const auto n = std::size_t(text.size());
    room.lead.assign(n, 0);
    room.trail.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const QChar c = text[qsizetype(i)];
        if (!isFigure(c))
            continue;
        const int free = (*spare)[i * 10 + std::size_t(c.unicode() - u'0')];
        room.lead[i] = free / 2;
        room.trail[i] = free - free / 2;
        room.any = room.any || free > 0;
    }
    return room;
}

// A one-line layout of `text` with its figure formats, its line placed
// after the indent. False when no digit needs room.
bool layOutLine(QTextLayout &layout, const QString &text, const QFont &font)
{
    const QList<QTextLayout::FormatRange> formats = figureFormats(text, font);
    if (formats.isEmpty())
        return false;
    layout.setText(text);
    layout.setFont(font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnbounded);
    line.setPosition(QPointF(figureIndent(text, 0, font), 0));
    layout.endLayout();
    return true;
}

} // namespace

QList<QTextLayout::FormatRange> figureFormats(const QString &text, const QFont &font,
                                              const QList<QTextLayout::FormatRange> &formats)
{
    QList<QTextLayout::FormatRange> out;
    const Room room = roomOf(text, font, formats);
    if (!room.any)
        return out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool figure = isFigure(text[i]);
        const int extra = room.trail[std::size_t(i)] + (i + 1 < n ? room.lead[std::size_t(i + 1)] : 0);
        if (!figure && extra == 0)
            continue;
        const QFont at = formats.isEmpty() ? font : fontAt(font, formats, int(i));
        const double spacing = trackingOf(at) + double(extra) / kUnits;
        // The two halves of a surrogate pair are one glyph: the spacing
        // goes on the pair.
        qsizetype start = i;
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            start = i - 1;
        if (!out.isEmpty()) {
            QTextLayout::FormatRange &last = out.last();
            if (last.start + last.length == start && last.format.fontLetterSpacing() == spacing) {
                last.length += int(i + 1 - start);
                continue;
            }
        }
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(i + 1 - start);
        range.format.setFontKerning(false);
        range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        range.format.setFontLetterSpacing(spacing);
        out.append(range);
    }
    return out;
}

double figureIndent(const QString &text, int position, const QFont &font,
                    const QList<QTextLayout::FormatRange> &formats)
{
    if (position < 0 || position >= text.size() || !isFigure(text[position]))
        return 0;
    const Room room = roomOf(text, font, formats);
    return room.any ? double(room.lead[std::size_t(position)]) / kUnits : 0;
}

double figuresAdvance(const QFont &font, const QString &text)
{
    QTextLayout layout;
    if (!layOutLine(layout, text, font))
        return QFontMetricsF(font).horizontalAdvance(text);
    const QTextLine line = layout.lineAt(0);
    return line.x() + line.horizontalAdvance();
}

QString elidedFigures(const QFont &font, const QString &text, double width)
{
    if (figuresAdvance(font, text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    for (qsizetype keep = text.size() - 1; keep > 0; --keep) {
        if (text[keep].isLowSurrogate())
            continue;
        const QString shown = text.left(keep) + ellipsis;
        if (figuresAdvance(font, shown) <= width)
            return shown;
    }
    return ellipsis;
}

void drawFigures(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    QTextLayout layout;
    if (!layOutLine(layout, text, painter.font())) {
        painter.drawText(rect, flags, text);
        return;
    }
    const QTextLine line = layout.lineAt(0);
    const double width = line.x() + line.horizontalAdvance();
    double x = rect.left();
    if (flags & Qt::AlignRight)
        x = rect.right() - width;
    else if (flags & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    double y = rect.top();
    if (flags & Qt::AlignBottom)
        y = rect.bottom() - line.height();
    else if (flags & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - line.height()) / 2;
    layout.draw(&painter, QPointF(x, y));
}

void drawFigures(QPainter &painter, QPointF baseline, const QString &text)
{
    QTextLayout layout;
    if (!layOutLine(layout, text, painter.font())) {
        painter.drawText(baseline, text);
        return;
    }
    layout.draw(&painter, QPointF(baseline.x(), baseline.y() - layout.lineAt(0).ascent()));
}

double figureCell(const QFont &font)
{
    const std::vector<int> advances = advancesIn(QStringLiteral("0123456789"), font, {});
    return double(*std::max_element(advances.begin(), advances.end())) / kUnits;
}

bool hasEvenFigures(const QFont &font)
{
    const std::vector<int> advances = advancesIn(QStringLiteral("0123456789"), font, {});
    return std::all_of(advances.begin(), advances.end(), [&](int a) { return a == advances.front(); });
}

} // namespace ui
