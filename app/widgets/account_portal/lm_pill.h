#pragma once

// The account portal's small badges:
// - LmPill: a fully rounded pill filled with its colour at 12 %, its text
//   in the caption style of size 12, semibold, in the colour, with 10 of
//   space at the sides and 4 above and below;
// - LmRoundIcon: a square of side `size`, corners of radius size / 2.6,
//   filled with the colour at 12 %, the glyph centred at 0.52 × size in the
//   colour.
// Both show plain text or a glyph and take no press.

#include "app/models/glyph_record.h"

#include "platform/ui/controls/view.h"

#include <QColor>

class LmPill final : public ui::View
{
public:
    LmPill(QString text, QColor color, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setColor(const QColor &color);
    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] const QColor &color() const { return _color; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QColor _color;
};

class LmRoundIcon final : public ui::View
{
public:
    LmRoundIcon(Glyph glyph, QColor color, double size, QWidget *parent = nullptr);

    void setColor(const QColor &color);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Glyph _glyph;
    QColor _color;
    double _size;
    class GlyphIcon *_icon;
};
