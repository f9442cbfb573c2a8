#pragma once

// The account portal's small badges:
// - its pills are the kit's tonal chips in `lmPill`: fully rounded, filled
//   with the colour at 12 %, the text centred in the caption style of size
//   12, semibold, in the colour, with 10 of space at the sides and 4 above
//   and below;
// - LmRoundIcon: a square of side `size`, corners of radius size / 2.6,
//   filled with the colour at 12 %, the glyph centred at 0.52 × size in the
//   colour.
// Both show plain text or a glyph and take no press.
//
//   auto *status = new TonalChip(lmPillContent(texts.active, lmGood(look)), {}, parent, lmPill);

#include "app/models/glyph_record.h"
#include "app/widgets/chips/chip.h"

#include "platform/ui/controls/view.h"

#include <QColor>

extern const ChipStyle lmPill;

// A pill showing `text` in `color`.
[[nodiscard]] TonalChipContent lmPillContent(const QString &text, const QColor &color);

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
