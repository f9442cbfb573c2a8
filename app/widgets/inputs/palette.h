#pragma once

// The colour composition behind the palette picker: a seed colour as hue,
// chroma and tone in HCT, the gradients of its hue and chroma sliders and
// the colours of its tone strip. Plain values, no widgets.
//
// The stored chroma is what the user chose, not the chroma the colour
// reaches: a hue whose strongest chroma at tone 60 is lower shows the chroma
// thumb at the right end, and a later hue that reaches further gets the
// user's chroma back.

#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"

#include <functional>
#include <optional>
#include <vector>

class PrimaryColorBox;
class Slider;

namespace palette {

struct Components
{
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    [[nodiscard]] static Components of(colour::Argb color);

    // The strongest chroma this hue reaches at tone 60.
    [[nodiscard]] double maxChroma() const;
    // The chroma slider's value: the stored chroma clamped to maxChroma.
    [[nodiscard]] double shownChroma() const;
    // The displayable colour of the components, written to the notifier.
    [[nodiscard]] colour::Argb toColor() const;

    [[nodiscard]] colour::Argb hueThumbColor() const;
    [[nodiscard]] colour::Argb chromaThumbColor() const;
    // Left to right: hues 0, 10, …, 360 at chroma 100; chroma 0 … maxChroma.
    [[nodiscard]] std::vector<colour::Argb> hueGradient() const;
    [[nodiscard]] std::vector<colour::Argb> chromaGradient() const;

    // The tones 0, 10, …, 100 with their colours; the selected cell is the
    // one equal to the tone rounded, if any.
    [[nodiscard]] std::vector<colour::Argb> toneColors() const;
    [[nodiscard]] std::optional<int> selectedToneCell() const;

    bool operator==(const Components &) const = default;
};

} // namespace palette

namespace palette {
class ToneStrip;
} // namespace palette

// The seed-colour picker: a hue slider, a chroma slider, a strip of eleven
// tone cells and a preview of the scheme the colour yields. Every change the
// user makes is written to the colour and reported; a colour set from
// outside redraws the preview but leaves the sliders and the tone mark where
// the user put them.
//
//   auto *palette = new Palette(seed);
//   palette->onColorChanged([&](colour::Argb argb) { chosen = argb; });
class Palette final : public ui::View
{
public:
    // Hue, chroma and tone from the colour (a grey's hue is whatever the
    // conversion gives it).
    explicit Palette(colour::Argb color, QWidget *parent = nullptr);
    // Starts at these components, so that a caller holding a colour in HCT
    // (a grey of hue 0) gets its sliders where it put them.
    explicit Palette(palette::Components components, QWidget *parent = nullptr);

    [[nodiscard]] colour::Argb color() const { return _color; }
    // A change from outside: the preview follows it.
    void setColor(colour::Argb color);
    void onColorChanged(std::function<void(colour::Argb)> fn) { _onColorChanged = std::move(fn); }

    [[nodiscard]] const palette::Components &components() const { return _components; }
    [[nodiscard]] Slider *hueSlider() const { return _hue; }
    [[nodiscard]] Slider *chromaSlider() const { return _chroma; }
    [[nodiscard]] palette::ToneStrip *toneStrip() const { return _tones; }
    [[nodiscard]] PrimaryColorBox *preview() const { return _preview; }

protected:
    void lookChanged() override;

private:
    void changed(palette::Components components);
    void refresh();

    colour::Argb _color;
    palette::Components _components;
    std::function<void(colour::Argb)> _onColorChanged;
    Slider *_hue;
    Slider *_chroma;
    palette::ToneStrip *_tones;
    PrimaryColorBox *_preview;
};

namespace palette {

// The eleven tone cells, tones 0 to 100, in a 44 px row clipped to a
// superellipse of radius 16. Each cell takes the keyboard focus; Space or a
// click selects its tone.
class ToneStrip final : public ui::View
{
public:
    explicit ToneStrip(QWidget *parent = nullptr);

    void setContent(const Components &components);
    void onSelected(std::function<void(int tone)> fn) { _onSelected = std::move(fn); }

    [[nodiscard]] QWidget *cell(int index) const;
    // The cell's outline alpha now: 0.9 selected, 0.5 focused only, else 0.
    [[nodiscard]] double outlineAlpha(int index) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ToneCell;
    void place();

    std::vector<colour::Argb> _colors;
    std::optional<int> _selected;
    std::function<void(int)> _onSelected;
    std::vector<QWidget *> _cells;
};

} // namespace palette
