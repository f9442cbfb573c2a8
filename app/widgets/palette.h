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

#include <optional>
#include <vector>

namespace palette {

inline constexpr double kMaxHue = 360;
// The tone the sliders' gradients and thumbs are drawn at.
inline constexpr double kSliderTone = 60;
inline constexpr int kHueStops = 37;
inline constexpr int kChromaStops = 25;
inline constexpr int kToneCells = 11;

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
