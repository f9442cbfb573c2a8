#pragma once

// A tonal palette: one hue and one chroma at every tone from 0 (black) to
// 100 (white). Tones where sRGB cannot show the chroma get the strongest
// chroma it can.

#include "platform/colour/hct.h"

namespace colour {

class TonalPalette
{
public:
    TonalPalette(double hue, double chroma);
    // The hue and chroma of this colour.
    [[nodiscard]] static TonalPalette of(const Hct &hct);

    [[nodiscard]] double hue() const { return _hue; }
    [[nodiscard]] double chroma() const { return _chroma; }

    [[nodiscard]] Argb tone(double tone) const;
    [[nodiscard]] Hct hct(double tone) const;

private:
    double _hue;
    double _chroma;
};

} // namespace colour
