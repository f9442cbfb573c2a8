#pragma once

// Tabular figures without the font feature: Qt 6.4 cannot switch "tnum" on,
// so a text that asks for them lays its digits 0-9 out at one advance, the
// widest digit's of the font at its size, each digit centred in its cell.
// A number that changes then keeps its width and its place.
//
// The cells are made with letter spacing over single characters: the
// character before a digit carries the left half of the digit's spare room,
// the digit the right half; a line that starts with a digit is moved right
// by its left half (`figureIndent`). Kerning is off on those characters, so
// a digit's advance is the one measured. The advances are measured once per
// font and kept.
//
//   layout.setFormats(ui::figureFormats(text, font));
//   ui::drawFigures(painter, rect, Qt::AlignRight | Qt::AlignVCenter, QString::number(delay));

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace ui {

// The formats that set every digit of `text` in its cell, in `font` where
// `formats` (the layout's own ranges, merged over `font`) give no other;
// appended to those formats, they keep them. Empty when no digit needs room,
// as in a font whose digits already share one advance.
[[nodiscard]] QList<QTextLayout::FormatRange> figureFormats(const QString &text, const QFont &font,
                                                            const QList<QTextLayout::FormatRange> &formats = {});

// The room before the character at `position`: the left half of a digit's
// spare room, else 0. A left-to-right line starting there is placed this far
// to the right.
[[nodiscard]] double figureIndent(const QString &text, int position, const QFont &font,
                                  const QList<QTextLayout::FormatRange> &formats = {});

// The width of `text` on one line with tabular figures, its indent included.
[[nodiscard]] double figuresAdvance(const QFont &font, const QString &text);

// `text` cut at its end with an ellipsis to fit `width`, measured with
// tabular figures.
[[nodiscard]] QString elidedFigures(const QFont &font, const QString &text, double width);

// One line of `text` in the painter's font and pen, digits in their cells,
// placed in `rect` as QPainter::drawText places it (horizontal and vertical
// alignment flags).
void drawFigures(QPainter &painter, const QRectF &rect, int flags, const QString &text);
// The same with the start of its baseline at `baseline`.
void drawFigures(QPainter &painter, QPointF baseline, const QString &text);

// The widest digit's advance in `font`, in a text of digits alone.
[[nodiscard]] double figureCell(const QFont &font);
// True when the ten digits of `font` already share one advance (in a text
// of digits alone): for drawing the kit does not do, such as a code
// editor's line numbers.
[[nodiscard]] bool hasEvenFigures(const QFont &font);

} // namespace ui
