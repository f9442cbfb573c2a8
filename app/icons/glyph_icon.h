#pragma once

// A glyph shown as a widget of exactly size × size. What it is not given it
// takes from the nearest icon theme (app/icons/icon_theme.h): the colour
// (else the look's on-surface), the opacity (else 1), the size (else 24) and
// the fill (else 0). Mirrored only when the glyph asks for it and the
// widget's layout direction is right-to-left.
//
//   auto *icon = new GlyphIcon(row, backGlyph());
//   icon->setFill(1);

#include "app/icons/glyph_painter.h"
#include "app/icons/icon_theme.h"
#include "platform/ui/controls/view.h"

#include <optional>

class GlyphIcon : public ui::View
{
public:
    struct Options
    {
        std::optional<double> fill;
        std::optional<double> size;
        std::optional<QColor> color;
    };

    static constexpr double kDefaultSize = 24;

    GlyphIcon(QWidget *parent, Glyph glyph, Options options = {});

    void setGlyph(Glyph glyph);
    void setFill(std::optional<double> fill);
    void setIconSize(std::optional<double> size);
    void setColor(std::optional<QColor> color);

    [[nodiscard]] const Glyph &glyph() const { return _glyph; }
    // The values in effect, after the theme's.
    [[nodiscard]] double emphasis() const;
    [[nodiscard]] double iconSize() const;
    // The colour with its alpha multiplied by the opacity.
    [[nodiscard]] QColor painterColor() const;
    [[nodiscard]] bool isMirrored() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    // Scales the painting about the centre; the widget keeps its size.
    void setPaintScale(double scale);
    [[nodiscard]] double paintScale() const { return _paintScale; }

    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void lookChanged() override;

private:
    void applySize();
    // Repaints when what the painter would draw has changed.
    void refresh();
    [[nodiscard]] GlyphPainter painter() const;

    Glyph _glyph;
    Options _options;
    IconThemeData _theme;
    double _paintScale = 1;
    GlyphPainter _painted;
};
