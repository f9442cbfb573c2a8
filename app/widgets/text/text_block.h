#pragma once

// A paragraph laid out once for painting: wrapped at the width it is given
// (the same wrapping as the look's Measure), cut after a line limit, with an
// ellipsis on the last line when asked, and character formats kept through
// the cut. Widgets lay it out when their text, style or width changes and
// only paint it in paintEvent. The text is never read as markup.

#include "platform/ui/look/text_style.h"

#include <QFont>
#include <QList>
#include <QSizeF>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

class TextBlock final
{
public:
    struct Request
    {
        QString text;
        ui::TextStyle style;
        double textScale = 1;
        // Formats over parts of the text (their fonts replace the style's).
        QList<QTextLayout::FormatRange> formats;
        std::optional<int> maxLines;
        // An ellipsis ends the last line when the text goes on past it;
        // otherwise the rest is cut.
        bool ellipsis = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };

    TextBlock();
    ~TextBlock();
    TextBlock(TextBlock &&) noexcept;
    TextBlock &operator=(TextBlock &&) noexcept;

    void layOut(const Request &request, double width);

    // The lines kept: their widest line and their heights added up; one line
    // high for an empty text.
    [[nodiscard]] QSizeF size() const { return _size; }
    [[nodiscard]] double lineHeight() const { return _lineHeight; }
    [[nodiscard]] int lineCount() const { return _lines; }
    // True when text was left out after the line limit.
    [[nodiscard]] bool isCut() const { return _cut; }
    // The text as drawn, the ellipsis included (for tests and accessibility).
    [[nodiscard]] QString shownText() const;

    // Draws the lines with their top left at `origin`, in `color` where the
    // formats give none, inside `width` (for the alignment of right-to-left
    // lines).
    void paint(QPainter &painter, QPointF origin, const QColor &color) const;

    // The text as laid out, line breaks as "\n" (for selection and copying;
    // an elided block keeps its whole text, its positions included).
    [[nodiscard]] QString text() const;
    // The caret position nearest to `at` (the block's coordinates, its top
    // left at 0, 0): points above the first line go to its line, below the
    // last to the last shown; an elided line ends where its ellipsis starts.
    [[nodiscard]] int positionAt(QPointF at) const;
    // The box of the character at `position` (the block's coordinates); an
    // empty box at the end of its line for a position past the shown text.
    [[nodiscard]] QRectF characterRect(int position) const;
    // Fills the boxes of the characters from `from` to `to` (shown lines
    // only) with `color`, the block's top left at `origin`.
    void paintSelection(QPainter &painter, QPointF origin, int from, int to, const QColor &color) const;

private:
    struct Span
    {
        const QTextLayout *layout = nullptr;
        int line = 0;
        // The layout's character 0 as a position of the whole text.
        int offset = 0;
        // The whole text's positions this line shows.
        int start = 0;
        int end = 0;
    };
    // The shown lines, top to bottom.
    [[nodiscard]] std::vector<Span> spans() const;
    // The start in the whole text of the elided line's first character and
    // how many characters of the text it shows before its ellipsis.
    int _elidedFrom = 0;
    int _elidedLength = 0;

    std::unique_ptr<QTextLayout> _layout;
    // The last line again with its ellipsis, when the text was elided.
    std::unique_ptr<QTextLayout> _elided;
    int _keptLines = 0;
    int _lines = 0;
    bool _cut = false;
    double _lineHeight = 0;
    QSizeF _size;
};

// The line height of `style` at `textScale`: its own height factor times its
// size when it has both, else the font's.
[[nodiscard]] double lineHeightOf(const ui::TextStyle &style, double textScale);

// `over`'s parts over `base`'s: a style merged over the ambient one.
[[nodiscard]] ui::TextStyle mergeStyle(const ui::TextStyle &base, const std::optional<ui::TextStyle> &over);
