#pragma once

// Text sizes for layout before anything is painted: the size of a text,
// whether it overflows a width within its line limit, and the line heights
// of the styles rows are built from. One Measure belongs to one theme; the
// theme manager makes a new one on every rebuild, so a theme change starts
// with empty caches.
//
//   Measure measure = Measure::of(theme, textScale);
//   const QSizeF size = measure.computeTextSize({.text = name, .style = style});
//   const bool cut = measure.computeTextIsOverflow({.text = name, .style = style, .maxLines = 1}, width);

#include "platform/ui/look/text_style.h"
#include "platform/ui/look/theme_context.h"

#include <QHash>
#include <QSizeF>
#include <QString>

#include <optional>

// A text to lay out.
struct TextRequest
{
    QString text;
    std::optional<ui::TextStyle> style;
    std::optional<int> maxLines;
    std::optional<Qt::LayoutDirection> direction;

    friend bool operator==(const TextRequest &, const TextRequest &) = default;
};

class Measure
{
public:
    // Entries each of the size and overflow caches holds before it is
    // emptied whole.
    static constexpr qsizetype kCacheLimit = 512;

    [[nodiscard]] static Measure of(ui::ThemeContext context, double textScaleFactor);

    [[nodiscard]] const ui::ThemeContext &context() const { return _context; }
    [[nodiscard]] double textScale() const { return _textScale; }

    // Laid out without a width limit.
    [[nodiscard]] QSizeF computeTextSize(const TextRequest &text);
    // True when the text, laid out at `maxWidth`, needs more lines than its
    // limit; never for a text without a limit.
    [[nodiscard]] bool computeTextIsOverflow(const TextRequest &text, double maxWidth);

    [[nodiscard]] double bodySmallHeight();
    [[nodiscard]] double bodyMediumHeight();
    [[nodiscard]] double bodyLargeHeight();
    [[nodiscard]] double labelSmallHeight();
    [[nodiscard]] double titleSmallHeight();
    [[nodiscard]] double titleMediumHeight();
    [[nodiscard]] double listTitleHeight();
    [[nodiscard]] double listSubtitleHeight();
    [[nodiscard]] double sectionHeaderHeight();

    // At least 56; the title line plus 20 (and the subtitle line).
    [[nodiscard]] double listRowHeight();
    [[nodiscard]] double listTwoLineRowHeight();

    // Text layouts run so far (the cache misses).
    [[nodiscard]] int layoutCount() const { return _layouts; }

private:
    struct Key
    {
        TextRequest text;
        std::optional<double> width;
        friend bool operator==(const Key &, const Key &) = default;
    };
    friend size_t qHash(const Key &key, size_t seed);

    struct Laid
    {
        QSizeF size;
        bool exceeded = false;
    };

    Measure(ui::ThemeContext context, double textScale);

    template<typename T, typename F>
    T cached(QHash<Key, T> &cache, const Key &key, F compute);
    [[nodiscard]] Laid layOut(const TextRequest &text, std::optional<double> width);
    [[nodiscard]] double lineHeightOf(const char *name, const ui::TextStyle &style);

    ui::ThemeContext _context;
    double _textScale;
    QHash<QString, double> _heightCache;
    QHash<Key, QSizeF> _sizeCache;
    QHash<Key, bool> _overflowCache;
    int _layouts = 0;
};
