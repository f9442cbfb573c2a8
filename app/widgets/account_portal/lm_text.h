#pragma once

// One line of the account portal's text: painted in a style worked out from
// the look at paint time (so a theme change is one repaint), cut with an
// ellipsis when the width is short. The text is its accessible name.
//
//   auto *name = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 16); }, parent);
//   name->setText(content.name);

#include "app/icons/glyph_icon.h"

#include "platform/ui/controls/view.h"
#include "platform/ui/look/text_style.h"

#include <functional>

class LmText final : public ui::View
{
public:
    using Style = std::function<ui::TextStyle(const ui::Look &look)>;

    explicit LmText(Style style, QWidget *parent = nullptr, Qt::Alignment alignment = Qt::AlignLeft);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return _text; }
    // A new style; the colour may be one the content decides.
    void setStyle(Style style);
    // The style as it paints now.
    [[nodiscard]] ui::TextStyle style() const;
    // Lines before the last are wrapped at word breaks; 1 by default.
    void setMaxLines(int lines);
    // Whether the text is cut at the present width.
    [[nodiscard]] bool elided() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont font() const;
    [[nodiscard]] double lineHeight() const;
    // One line's width, digits in cells when the style asks for tabular
    // figures (which only single-line texts honour).
    [[nodiscard]] double lineAdvance(const QString &text) const;

    Style _style;
    Qt::Alignment _alignment;
    QString _text;
    int _maxLines = 1;
};

// A glyph in a colour of the portal's palette, read again on every theme
// change.
class LmGlyph final : public GlyphIcon
{
public:
    using Colour = std::function<QColor(const ui::Look &look)>;

    LmGlyph(Glyph glyph, double size, Colour colour, QWidget *parent = nullptr, double fill = 0);

    void lookChanged() override;

private:
    Colour _colour;
};

// An LmRoundIcon in the accent, read again on every theme change.
class LmAccentTile final : public ui::View
{
public:
    LmAccentTile(Glyph glyph, double size, QWidget *parent = nullptr);

    void lookChanged() override;

private:
    class LmRoundIcon *_icon;
};
