#pragma once

// HCT: hue and chroma of CAM16 with CIE L* as tone. Tone alone fixes the
// contrast between two colours, hue and chroma describe the colour itself,
// which is what tonal palettes and colour schemes are made of.
//
//   const Hct seed = Hct::fromArgb(0xFF6750A4);
//   const Argb container = Hct::from(seed.hue(), seed.chroma(), 90).toArgb();
//
// Not every (hue, chroma, tone) is an sRGB colour: `from` keeps the hue and
// the tone and lowers the chroma to the strongest that sRGB shows.

#include "platform/colour/srgb.h"

namespace colour {

class Hct
{
public:
    // Black.
    Hct() = default;

    [[nodiscard]] static Hct fromArgb(Argb argb);
    // The displayable colour nearest the request, read back: its chroma may
    // be lower than asked, its hue and tone differ only by rounding to 8 bits.
    [[nodiscard]] static Hct from(double hue, double chroma, double tone);

    // Degrees in [0, 360).
    [[nodiscard]] double hue() const { return _hue; }
    [[nodiscard]] double chroma() const { return _chroma; }
    // L*, 0..100.
    [[nodiscard]] double tone() const { return _tone; }
    // Opaque.
    [[nodiscard]] Argb toArgb() const { return _argb; }

    friend bool operator==(const Hct &a, const Hct &b) { return a._argb == b._argb; }

private:
    double _hue = 0;
    double _chroma = 0;
    double _tone = 0;
    Argb _argb = 0xFF000000u;
};

// The sRGB colour of `tone` and `hue` (degrees, any value) with the given
// chroma, or the strongest chroma below it that sRGB reaches at that hue
// and tone. A chroma of 0, and the tones 0 and 100, give greys.
[[nodiscard]] Argb solveToArgb(double hue, double chroma, double tone);

// `design` with its hue turned towards that of `source` by half their hue
// difference, at most 15 degrees, its chroma and tone kept: a fixed colour
// (a warning orange, a success green) made to sit with a scheme's primary.
// A colour equal to `source` comes back unchanged.
[[nodiscard]] Argb harmonize(Argb design, Argb source);

} // namespace colour
