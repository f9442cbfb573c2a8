/*
 * Holds a wrapped hue and a non-negative chroma, and solves the colour anew for each tone asked
 * for.
 */
#include "platform/colour/tonal_palette.h"

#include <algorithm>

namespace colour {

TonalPalette::TonalPalette(double hue, double chroma)
    : _hue(sanitizeDegrees(hue))
    , _chroma(std::max(chroma, 0.0))
{
}

TonalPalette TonalPalette::of(const Hct &hct)
{
    return TonalPalette(hct.hue(), hct.chroma());
}

Argb TonalPalette::tone(double tone) const
{
    return solveToArgb(_hue, _chroma, tone);
}

Hct TonalPalette::hct(double tone) const
{
    // Measured from the solved colour, so its chroma can be below the palette's.
    return Hct::fromArgb(this->tone(tone));
}

} // namespace colour
