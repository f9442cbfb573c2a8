/*
 * Holds a colour as separate hue, chroma and tone numbers and derives from them the colours a
 * picker draws. Components::of splits a colour once; after that the methods only read the three
 * fields, so changing a field and asking again gives new results. The slider colours share one
 * fixed tone, while the tone strip varies it.
 */
#include "app/widgets/palette.h"

#include "platform/colour/hct.h"

#include <algorithm>
#include <cmath>

namespace palette {

Components Components::of(colour::Argb color)
{
    const colour::Hct hct = colour::Hct::fromArgb(color);
    return {.hue = hct.hue(), .chroma = hct.chroma(), .tone = hct.tone()};
}

double Components::maxChroma() const
{
    // 200 is asked for as more than the hue can give; the returned colour carries the chroma
    // actually reached.
    return colour::Hct::from(hue, 200, kSliderTone).chroma();
}

double Components::shownChroma() const
{
    return std::clamp(chroma, 0.0, maxChroma());
}

colour::Argb Components::toColor() const
{
    return colour::Hct::from(hue, chroma, tone).toArgb();
}

colour::Argb Components::hueThumbColor() const
{
    return colour::Hct::from(hue, 100, kSliderTone).toArgb();
}

colour::Argb Components::chromaThumbColor() const
{
    return colour::Hct::from(hue, chroma, kSliderTone).toArgb();
}

std::vector<colour::Argb> Components::hueGradient() const
{
    std::vector<colour::Argb> out;
    out.reserve(kHueStops);
    for (int i = 0; i < kHueStops; ++i)
        out.push_back(colour::solveToArgb(i * 10.0, 100, kSliderTone));
    return out;
}

std::vector<colour::Argb> Components::chromaGradient() const
{
    const double top = maxChroma();
    std::vector<colour::Argb> out;
    out.reserve(kChromaStops);
    // Dividing by kChromaStops - 1 puts the last stop on the maximum: with a top of 48 the 25
    // stops lie 2 apart, from 0 to 48.
    for (int i = 0; i < kChromaStops; ++i)
        out.push_back(colour::solveToArgb(hue, i * top / (kChromaStops - 1), kSliderTone));
    return out;
}

std::vector<colour::Argb> Components::toneColors() const
{
    std::vector<colour::Argb> out;
    out.reserve(kToneCells);
    for (int i = 0; i < kToneCells; ++i)
        out.push_back(colour::solveToArgb(hue, chroma, i * 10.0));
    return out;
}

std::optional<int> Components::selectedToneCell() const
{
    // A tone of 49.6 rounds to 50 and selects cell 5; 54 lies between cells and selects none.
    const long rounded = std::lround(tone);
    if (rounded < 0 || rounded > 100 || rounded % 10 != 0)
        return std::nullopt;
    return int(rounded / 10);
}

} // namespace palette
