#pragma once

// The six tonal palettes a colour scheme is made of, as each variant
// derives them from the seed.

#include "platform/colour/color_scheme.h"
#include "platform/colour/tonal_palette.h"

namespace colour {

struct SchemePalettes
{
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;
};

[[nodiscard]] SchemePalettes palettesFor(const Hct &seed, SchemeVariant variant);

// Dark yellow-greens, widely disliked (Palmer and Schloss 2010), lifted to
// tone 70; every other colour as it is.
[[nodiscard]] Hct fixIfDisliked(const Hct &hct);

} // namespace colour
