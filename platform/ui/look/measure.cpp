/*
 * Measures text with Qt's text layout and remembers the answers. Size and overflow questions go
 * through a shared lookup keyed by the whole request plus the width, and run a layout when an
 * answer is missing and needs one. The named line heights add a second, smaller cache on top, and
 * the row heights are sums of those. The theme and scale are not part of any key, so cached
 * answers hold just for the context and scale this object was built with.
 */
#include "platform/ui/look/measure.h"

#include "platform/ui/look/figures.h"
#include "platform/ui/look/look_styles.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace {

// Wide enough for any line: a layout "without a width".
constexpr double kUnboundedWidth = 1e7;

} // namespace

size_t qHash(const Measure::Key &key, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.text.text);
    seed = combine(seed, key.text.style ? ui::qHash(*key.text.style) : 0);
    seed = combine(seed, key.text.maxLines.value_or(-1));
    // Left-to-right is 0 in Qt, so adding 1 keeps it apart from an absent direction.
    seed = combine(seed, key.text.direction ? int(*key.text.direction) + 1 : 0);
    seed = combine(seed, key.width.value_or(-1));
    return seed;
}

Measure::Measure(ui::ThemeContext context, double textScale)
    : _context(std::move(context))
    , _textScale(textScale)
{
}

Measure Measure::of(ui::ThemeContext context, double textScaleFactor)
{
    return Measure(std::move(context), textScaleFactor);
}

// Runs `compute` just on a miss and returns a copy, so a later clear of the cache cannot
// invalidate what the caller holds.
template<typename T, typename F>
T Measure::cached(QHash<Key, T> &cache, const Key &key, F compute)
{
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    // No order of use is kept: a full cache starts again from empty.
    if (cache.size() >= kCacheLimit)
        cache.clear();
    const T value = compute();
    cache.insert(key, value);
    return value;
}

Measure::Laid Measure::layOut(const TextRequest &text, std::optional<double> width)
{
    ++_layouts;
    const ui::TextStyle style = text.style.value_or(ui::TextStyle{});
    const QFont font = style.font(_textScale);
    const QFontMetricsF metrics(font);
    // The multiple applies to the unrounded size: 14 at 20 / 14 and scale 1.5 gives 30. Without
    // both a height and a size, the font's own height is used.
    const double lineHeight = style.height && style.fontSize ? *style.height * *style.fontSize * _textScale
                                                             : metrics.height();
    const double lineWidth = width.value_or(kUnboundedWidth);

    QString content = text.text;
    // QTextLayout lays out a single paragraph and does not break at a newline, but it does at a
    // line separator. One character replaces one, so text positions stay the same.
    content.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(content, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.direction.value_or(Qt::LeftToRight));
    layout.setTextOption(option);
    const bool figures = style.tabularFigures;
    if (figures)
        layout.setFormats(ui::figureFormats(content, font));
    const bool indent = figures && option.textDirection() != Qt::RightToLeft;

    Laid laid;
    int lines = 0;
    double widest = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line past the limit is created but not counted. With a limit of 2 and text for 3
        // lines, the third pass finds `lines` at 2, marks the text as exceeded and stops.
        if (text.maxLines && lines == *text.maxLines) {
            laid.exceeded = true;
            break;
        }
        line.setLineWidth(lineWidth);
        // The figure indent is not part of the line's natural width, so it is added here for the
        // widest line to come out right.
        const double lead = indent ? ui::figureIndent(content, line.textStart(), font) : 0;
        widest = std::max(widest, lead + line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    // A cut text is given room for an ellipsis after its widest line, but no more than the width
    // allowed.
    if (laid.exceeded)
        widest = std::min(lineWidth, widest + metrics.horizontalAdvance(QStringLiteral("...")));
    // At least one line is counted, so the height does not fall to zero.
    laid.size = QSizeF(std::min(widest, lineWidth), std::max(lines, 1) * lineHeight);
    return laid;
}

QSizeF Measure::computeTextSize(const TextRequest &text)
{
    return cached(_sizeCache, Key{text, std::nullopt}, [&] { return layOut(text, std::nullopt).size; });
}

bool Measure::computeTextIsOverflow(const TextRequest &text, double maxWidth)
{
    // Without a line limit the answer is false at once, and no layout is run.
    return cached(_overflowCache, Key{text, maxWidth}, [&] {
        return text.maxLines.has_value() && layOut(text, maxWidth).exceeded;
    });
}

// The cache looks at the name alone, so each name must go with one style; a second style under the
// same name would get the first one's height.
double Measure::lineHeightOf(const char *name, const ui::TextStyle &style)
{
    const QString key = QString::fromLatin1(name);
    const auto found = _heightCache.constFind(key);
    if (found != _heightCache.constEnd())
        return *found;
    const double height = computeTextSize(TextRequest{.text = QStringLiteral("X"), .style = style}).height();
    _heightCache.insert(key, height);
    return height;
}

double Measure::bodySmallHeight()
{
    return lineHeightOf("bodySmallHeight", _context.textTheme.bodySmall);
}

double Measure::bodyMediumHeight()
{
    return lineHeightOf("bodyMediumHeight", _context.textTheme.bodyMedium);
}

double Measure::bodyLargeHeight()
{
    return lineHeightOf("bodyLargeHeight", _context.textTheme.bodyLarge);
}

double Measure::labelSmallHeight()
{
    return lineHeightOf("labelSmallHeight", _context.textTheme.labelSmall);
}

double Measure::titleSmallHeight()
{
    return lineHeightOf("titleSmallHeight", _context.textTheme.titleSmall);
}

double Measure::titleMediumHeight()
{
    return lineHeightOf("titleMediumHeight", _context.textTheme.titleMedium);
}

double Measure::listTitleHeight()
{
    return lineHeightOf("listTitleHeight", BuildContextExtension::listTitleStyle(_context));
}

double Measure::listSubtitleHeight()
{
    return lineHeightOf("listSubtitleHeight", BuildContextExtension::listSubtitleStyle(_context));
}

double Measure::sectionHeaderHeight()
{
    return lineHeightOf("sectionHeaderHeight", BuildContextExtension::sectionHeaderStyle(_context));
}

// With the standard scale at text scale 1 the title line is 16 * 1.375 = 22, so 42 is raised to
// 56. At scale 2 it is 44 + 20 = 64.
double Measure::listRowHeight()
{
    return std::max(56.0, listTitleHeight() + 20);
}

// In the standard scale at text scale 1 this is 22 + 20 + 20 = 62, already above the minimum.
double Measure::listTwoLineRowHeight()
{
    return std::max(56.0, listTitleHeight() + listSubtitleHeight() + 20);
}
