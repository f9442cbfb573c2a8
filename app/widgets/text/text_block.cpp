#include "app/widgets/text/text_block.h"

#include "platform/ui/look/figures.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Wide enough for any line: lays a text out without wrapping.
constexpr double kUnbounded = 1e7;

const QString &ellipsisText()
{
    static const QString text(QChar(0x2026));
    return text;
}

QList<QTextLayout::FormatRange> formatsWithin(const QList<QTextLayout::FormatRange> &formats, int from, int to)
{
    QList<QTextLayout::FormatRange> kept;
    for (const auto &range : formats) {
        const int start = std::max(range.start, from);
        const int end = std::min(range.start + range.length, to);
        if (end > start)
            kept.append({start - from, end - start, range.format});
    }
    return kept;
}

// The formats of a text in `font`: the request's own and, for tabular
// figures, those that set its digits in cells.
QList<QTextLayout::FormatRange> formatsOf(const QString &text, const QFont &font,
                                          QList<QTextLayout::FormatRange> formats, bool figures)
{
    if (figures)
        formats += ui::figureFormats(text, font, formats);
    return formats;
}

// Lines one line height apart from `y`; with tabular figures (`figures`
// holds the text's own formats then) a left-to-right line that starts with
// a digit is moved right by the digit's lead.
double placeLines(QTextLayout &layout, double lineHeight, double y,
                  const std::optional<QList<QTextLayout::FormatRange>> &figures = std::nullopt)
{
    const bool indent = figures && layout.textOption().textDirection() != Qt::RightToLeft;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const double x = indent ? ui::figureIndent(layout.text(), line.textStart(), layout.font(), *figures) : 0;
        line.setPosition(QPointF(x, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    return y;
}

} // namespace

double lineHeightOf(const ui::TextStyle &style, double textScale)
{
    if (style.height && style.fontSize)
        return *style.height * *style.fontSize * textScale;
    return QFontMetricsF(style.font(textScale)).height();
}

TextBlock::TextBlock() = default;
TextBlock::~TextBlock() = default;
TextBlock::TextBlock(TextBlock &&) noexcept = default;
TextBlock &TextBlock::operator=(TextBlock &&) noexcept = default;

void TextBlock::layOut(const Request &request, double width)
{
    const QFont font = request.style.font(request.textScale);
    const bool figures = request.style.tabularFigures;
    _lineHeight = lineHeightOf(request.style, request.textScale);
    width = std::max(width, 1.0);

    QString content = request.text;
    content.replace(QLatin1Char('\n'), QChar::LineSeparator);
    _layout = std::make_unique<QTextLayout>(content, font);
    _elided.reset();
    _elidedFrom = 0;
    _elidedLength = 0;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(request.direction);
    option.setAlignment(request.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    _layout->setTextOption(option);
    _layout->setFormats(formatsOf(content, font, request.formats, figures));

    _cut = false;
    _layout->beginLayout();
    for (;;) {
        QTextLine line = _layout->createLine();
        if (!line.isValid())
            break;
        if (request.maxLines && _layout->lineCount() > *request.maxLines) {
            _cut = true;
            break;
        }
        line.setLineWidth(width);
    }
    _layout->endLayout();
    _keptLines = request.maxLines ? std::min(_layout->lineCount(), *request.maxLines) : _layout->lineCount();
    if (_cut)
        _keptLines = std::min(_keptLines, *request.maxLines);

    using Formats = std::optional<QList<QTextLayout::FormatRange>>;
    const double bottom = placeLines(*_layout, _lineHeight, 0, figures ? Formats(request.formats) : std::nullopt);
    Q_UNUSED(bottom);
    const auto extent = [](const QTextLine &line) { return line.x() + line.naturalTextWidth(); };
    double widest = 0;
    for (int i = 0; i < _keptLines; ++i)
        widest = std::max(widest, extent(_layout->lineAt(i)));

    if (_cut && request.ellipsis && _keptLines > 0) {
        // The last kept line again, from its start to the end of the text,
        // on one line, cut where the ellipsis still fits.
        const QTextLine last = _layout->lineAt(_keptLines - 1);
        const int from = last.textStart();
        const QString rest = content.mid(from);
        QTextLayout probe(rest, font);
        probe.setTextOption(option);
        probe.setFormats(formatsOf(rest, font, formatsWithin(request.formats, from, int(content.size())), figures));
        probe.beginLayout();
        QTextLine probeLine = probe.createLine();
        probeLine.setLineWidth(kUnbounded);
        probe.endLayout();
        // With tabular figures the probe's line lacks the first digit's lead
        // and carries the next one's: the kept digits take whole cells.
        const double room = std::max(0.0, width - QFontMetricsF(font).horizontalAdvance(ellipsisText()));
        const int cut = probeLine.xToCursor(request.direction == Qt::RightToLeft ? probeLine.naturalTextWidth() - room
                                                                                : room,
                                            QTextLine::CursorOnCharacter);
        const QString shownPart = rest.left(cut);
        const QString trimmed = shownPart.trimmed();
        int lead = 0;
        while (lead < shownPart.size() && shownPart[lead].isSpace())
            ++lead;
        _elidedFrom = from + lead;
        _elidedLength = int(trimmed.size());
        const QString kept = trimmed + ellipsisText();
        _elided = std::make_unique<QTextLayout>(kept, font);
        _elided->setTextOption(option);
        _elided->setFormats(
            formatsOf(kept, font, formatsWithin(request.formats, _elidedFrom, _elidedFrom + _elidedLength), figures));
        _elided->beginLayout();
        QTextLine line = _elided->createLine();
        line.setLineWidth(width);
        _elided->endLayout();
        placeLines(*_elided, _lineHeight, (_keptLines - 1) * _lineHeight,
                   figures ? Formats(formatsWithin(request.formats, _elidedFrom, _elidedFrom + _elidedLength))
                           : std::nullopt);
        widest = 0;
        for (int i = 0; i < _keptLines - 1; ++i)
            widest = std::max(widest, extent(_layout->lineAt(i)));
        widest = std::max(widest, extent(line));
    }
    _lines = std::max(_keptLines, 1);
    _size = QSizeF(std::min(widest, width), _lines * _lineHeight);
}

QString TextBlock::shownText() const
{
    if (!_layout)
        return {};
    const QString &text = _layout->text();
    const int visible = _elided ? _keptLines - 1 : _keptLines;
    QString shown;
    for (int i = 0; i < visible; ++i) {
        const QTextLine line = _layout->lineAt(i);
        shown += text.mid(line.textStart(), line.textLength());
    }
    if (_elided)
        shown += _elided->text();
    return shown;
}

void TextBlock::paint(QPainter &painter, QPointF origin, const QColor &color) const
{
    if (!_layout)
        return;
    painter.save();
    painter.setPen(color);
    const int visible = _elided ? _keptLines - 1 : _keptLines;
    for (int i = 0; i < visible; ++i)
        _layout->lineAt(i).draw(&painter, origin);
    if (_elided)
        _elided->lineAt(0).draw(&painter, origin);
    painter.restore();
}

QString TextBlock::text() const
{
    if (!_layout)
        return {};
    QString whole = _layout->text();
    whole.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return whole;
}

std::vector<TextBlock::Span> TextBlock::spans() const
{
    std::vector<Span> out;
    if (!_layout)
        return out;
    const int visible = _elided ? _keptLines - 1 : _keptLines;
    for (int i = 0; i < visible; ++i) {
        const QTextLine line = _layout->lineAt(i);
        out.push_back({_layout.get(), i, 0, line.textStart(), line.textStart() + line.textLength()});
    }
    if (_elided)
        out.push_back({_elided.get(), 0, _elidedFrom, _elidedFrom, _elidedFrom + _elidedLength});
    return out;
}

int TextBlock::positionAt(QPointF at) const
{
    const std::vector<Span> lines = spans();
    if (lines.empty())
        return 0;
    // Lines sit one line height apart from the top.
    const double band = _lineHeight > 0 ? std::floor(at.y() / _lineHeight) : 0;
    const auto i = std::size_t(std::clamp(band, 0.0, double(lines.size() - 1)));
    const Span &span = lines[i];
    const QTextLine line = span.layout->lineAt(span.line);
    const int cursor = line.xToCursor(at.x(), QTextLine::CursorBetweenCharacters) + span.offset;
    // A wrapped line's trailing blank belongs to it; the caret stays before
    // the next line's first character.
    return std::clamp(cursor, span.start, span.end);
}

QRectF TextBlock::characterRect(int position) const
{
    for (const Span &span : spans()) {
        if (position < span.start || position > span.end)
            continue;
        const QTextLine line = span.layout->lineAt(span.line);
        const double x = line.cursorToX(position - span.offset);
        const double next = position < span.end ? line.cursorToX(position + 1 - span.offset) : x;
        return {QPointF(std::min(x, next), line.y()), QSizeF(std::abs(next - x), line.height())};
    }
    return {};
}

void TextBlock::paintSelection(QPainter &painter, QPointF origin, int from, int to, const QColor &color) const
{
    if (from > to)
        std::swap(from, to);
    for (const Span &span : spans()) {
        const int start = std::max(from, span.start);
        const int end = std::min(to, span.end);
        if (end <= start)
            continue;
        const QTextLine line = span.layout->lineAt(span.line);
        const double a = line.cursorToX(start - span.offset);
        const double b = line.cursorToX(end - span.offset);
        // The line box of the style's line height, as the lines are placed.
        const int row = span.layout == _elided.get() ? _keptLines - 1 : span.line;
        const double top = double(row) * _lineHeight;
        painter.fillRect(QRectF(origin.x() + std::min(a, b), origin.y() + top, std::abs(b - a), _lineHeight), color);
    }
}

ui::TextStyle mergeStyle(const ui::TextStyle &base, const std::optional<ui::TextStyle> &over)
{
    if (!over)
        return base;
    ui::TextStyle merged = base;
    if (over->family) {
        merged.family = over->family;
        merged.fallback = over->fallback;
    }
    if (over->fontSize)
        merged.fontSize = over->fontSize;
    if (over->weight)
        merged.weight = over->weight;
    if (over->height)
        merged.height = over->height;
    if (over->letterSpacing)
        merged.letterSpacing = over->letterSpacing;
    if (over->color)
        merged.color = over->color;
    merged.tabularFigures = merged.tabularFigures || over->tabularFigures;
    return merged;
}
