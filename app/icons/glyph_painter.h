#pragma once

// Draws one glyph at an emphasis and colour, in three passes:
//
// 1. bodies fill from their edge inwards as emphasis rises (a band clipped
//    to the body, solid at 1);
// 2. details, at the phase |2e − 1|: they thin and shrink away up to 0.5,
//    then come back as holes erased from the filled glyph;
// 3. strokes of every shape that is not a detail: 1.8 wide, lines
//    1.8 + 0.4e, round caps and joins; filled shapes are filled instead.
//
// The glyph is drawn opaque. A translucent colour, or holes to cut, open a
// layer (an image at the device pixel ratio, composited at the colour's
// alpha), so crossings of strokes do not darken and the holes erase only
// the glyph. Emphasis is clamped to 0..1.
//
//   paintGlyph(painter, QRectF(12, 8, 24, 24), searchGlyph(), 0.5, colour);

#include "app/models/glyph_record.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

class GlyphPainter
{
public:
    static constexpr double kStrokeWidth = 1.8;
    static constexpr double kLineStrokeGrowth = 0.4;

    Glyph glyph;
    double emphasis = 0;
    QColor color = Qt::black;

    // Scales the glyph uniformly by the shorter side of `size` over 24 and
    // draws it at the top left of the canvas.
    void paint(QPainter &painter, QSizeF size) const;

    // True when a painter showing `previous` must repaint to show this one.
    [[nodiscard]] bool shouldRepaint(const GlyphPainter &previous) const;

    // True when the paint draws through a layer.
    [[nodiscard]] bool usesLayer() const;

private:
    void paintPasses(QPainter &painter, double e) const;
};

// The glyph drawn into the square at the top left of `rect` whose side is
// the shorter side of `rect`.
void paintGlyph(QPainter &painter, const QRectF &rect, const Glyph &glyph, double emphasis, const QColor &color);
