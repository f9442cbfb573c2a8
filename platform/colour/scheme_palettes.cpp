/*
 * Turns a seed colour and a variant into six tonal palettes. Content and fidelity keep the seed's
 * own chroma and take their tertiary from the temperature wheel; the other variants use fixed
 * chromas and turn the seed's hue by a fixed angle or by a table looked up by hue region. Hues may
 * leave 0..360 on the way, because the TonalPalette constructor wraps them.
 */
#include "platform/colour/scheme_palettes.h"

#include "platform/colour/temperature.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace colour {
namespace {

// Hue regions (upper bounds exclusive) and the turn each gives the seed's
// hue, for the secondary and tertiary palettes of vibrant and expressive.
struct HueTurns
{
    // Ascending bounds: region i runs from regions[i] up to regions[i + 1] and takes turns[i].
    std::array<double, 9> regions;
    std::array<double, 9> turns;
};

constexpr std::array<double, 9> kVibrantRegions{0, 41, 61, 101, 131, 181, 251, 301, 360};
constexpr HueTurns kVibrantSecondary{kVibrantRegions, {18, 15, 10, 12, 15, 18, 15, 12, 12}};
constexpr HueTurns kVibrantTertiary{kVibrantRegions, {35, 30, 20, 25, 30, 35, 30, 25, 25}};
constexpr std::array<double, 9> kExpressiveRegions{0, 21, 51, 121, 151, 191, 271, 321, 360};
constexpr HueTurns kExpressiveSecondary{kExpressiveRegions, {45, 95, 45, 20, 45, 90, 45, 45, 45}};
constexpr HueTurns kExpressiveTertiary{kExpressiveRegions, {120, 120, 20, 45, 20, 15, 20, 120, 120}};

double turned(double hue, const HueTurns &table)
{
    // In kExpressiveSecondary, hue 350 lies in 321..360 and turns by 45 to 395, which wraps to 35.
    for (size_t i = 0; i + 1 < table.regions.size(); ++i) {
        if (table.regions[i] <= hue && hue < table.regions[i + 1])
            return sanitizeDegrees(hue + table.turns[i]);
    }
    // A hue outside [0, 360) matches no region and comes back unturned.
    return hue;
}

// Every variant's error palette: a strong red.
TonalPalette errorPalette()
{
    return TonalPalette(25, 84);
}

} // namespace

Hct fixIfDisliked(const Hct &hct)
{
    // The limits are tested on rounded values: hue 89.6 counts as 90 and is in, tone 64.5 counts
    // as 65 and is out. The result keeps the unrounded hue and chroma.
    const long hue = std::lround(hct.hue());
    const bool disliked = hue >= 90 && hue <= 111 && std::lround(hct.chroma()) > 16 && std::lround(hct.tone()) < 65;
    return disliked ? Hct::from(hct.hue(), hct.chroma(), 70) : hct;
}

SchemePalettes palettesFor(const Hct &seed, SchemeVariant variant)
{
    const double h = seed.hue();
    const double c = seed.chroma();
    using P = TonalPalette;
    switch (variant) {
    case SchemeVariant::tonalSpot:
        return {P(h, 36), P(h, 16), P(h + 60, 24), P(h, 6), P(h, 8), errorPalette()};
    case SchemeVariant::neutral:
        return {P(h, 12), P(h, 8), P(h, 16), P(h, 2), P(h, 2), errorPalette()};
    case SchemeVariant::monochrome:
        return {P(h, 0), P(h, 0), P(h, 0), P(h, 0), P(h, 0), errorPalette()};
    case SchemeVariant::vibrant:
        // Chroma 200 asks for more than sRGB can show, so the primary gets the strongest chroma
        // each tone allows.
        return {P(h, 200),         P(turned(h, kVibrantSecondary), 24), P(turned(h, kVibrantTertiary), 32),
                P(h, 10),          P(h, 12),
                errorPalette()};
    case SchemeVariant::expressive:
        return {P(h + 240, 40),    P(turned(h, kExpressiveSecondary), 24), P(turned(h, kExpressiveTertiary), 32),
                P(h + 15, 8),      P(h + 15, 12),
                errorPalette()};
    case SchemeVariant::rainbow:
        return {P(h, 48), P(h, 16), P(h + 60, 24), P(h, 0), P(h, 0), errorPalette()};
    case SchemeVariant::fruitSalad:
        return {P(h - 50, 48), P(h - 50, 36), P(h, 36), P(h, 10), P(h, 16), errorPalette()};
    case SchemeVariant::content:
    case SchemeVariant::fidelity:
        // Only these two need the costly hue wheel. Content takes index 2 of three analogous
        // colours, the one just after the seed, which sits at index 1.
        break;
    }
    // The seed's own chroma: the primary is the seed, the neutrals lean on it.
    const Hct third =
        variant == SchemeVariant::content ? analogousOf(seed, 3, 6)[2] : complementOf(seed);
    // The secondary loses 32 of chroma but never more than half: 80 gives 48, 40 gives 20 instead
    // of 8. The two rules meet at 64.
    return {P(h, c),      P(h, std::max(c - 32, c * 0.5)), P::of(fixIfDisliked(third)), P(h, c / 8), P(h, c / 8 + 4),
            errorPalette()};
}

} // namespace colour
