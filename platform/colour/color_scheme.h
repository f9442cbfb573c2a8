#pragma once

// Colour schemes of the Material kind, seeded from one colour.
//
// A seed becomes six tonal palettes (primary, secondary, tertiary, neutral,
// neutral variant, error) in the way its `SchemeVariant` says; each role of
// the scheme is one tone of one palette, chosen for the brightness and
// moved where needed so that text keeps its contrast on what it sits on.
//
//   const ColorScheme dark = ColorScheme::fromSeed(0xFF6750A4, Brightness::dark, SchemeVariant::tonalSpot);
//   const ColorScheme black = toPureBlack(dark, true);
//
// A scheme costs some fifty colour solves, the content and fidelity
// variants a walk round the hue wheel more: cache schemes that are shown
// again and again.

#include "platform/colour/srgb.h"

#include <span>
#include <string_view>

namespace colour {

enum class Brightness { light, dark };

// How the palettes come from the seed, in the order the settings store them.
enum class SchemeVariant {
    // Calm: the seed's hue at moderate chroma, the tertiary 60° round.
    tonalSpot,
    // The seed itself as the primary container, the tertiary its
    // temperature complement.
    fidelity,
    // Greys only, but for the error roles.
    monochrome,
    // Nearly grey, a hint of the seed's hue.
    neutral,
    // Full chroma primary; secondary and tertiary turned by hue region.
    vibrant,
    // The primary turned 240° away; playful secondary and tertiary.
    expressive,
    // Like fidelity, the tertiary an analogous colour.
    content,
    // Chromatic accents on grey surfaces.
    rainbow,
    // The accents turned 50° back from the seed.
    fruitSalad,
};

struct ColorScheme
{
    Brightness brightness = Brightness::light;

    Argb primary = 0;
    Argb onPrimary = 0;
    Argb primaryContainer = 0;
    Argb onPrimaryContainer = 0;
    Argb primaryFixed = 0;
    Argb primaryFixedDim = 0;
    Argb onPrimaryFixed = 0;
    Argb onPrimaryFixedVariant = 0;

    Argb secondary = 0;
    Argb onSecondary = 0;
    Argb secondaryContainer = 0;
    Argb onSecondaryContainer = 0;
    Argb secondaryFixed = 0;
    Argb secondaryFixedDim = 0;
    Argb onSecondaryFixed = 0;
    Argb onSecondaryFixedVariant = 0;

    Argb tertiary = 0;
    Argb onTertiary = 0;
    Argb tertiaryContainer = 0;
    Argb onTertiaryContainer = 0;
    Argb tertiaryFixed = 0;
    Argb tertiaryFixedDim = 0;
    Argb onTertiaryFixed = 0;
    Argb onTertiaryFixedVariant = 0;

    Argb error = 0;
    Argb onError = 0;
    Argb errorContainer = 0;
    Argb onErrorContainer = 0;

    Argb surface = 0;
    Argb onSurface = 0;
    Argb surfaceDim = 0;
    Argb surfaceBright = 0;
    Argb surfaceContainerLowest = 0;
    Argb surfaceContainerLow = 0;
    Argb surfaceContainer = 0;
    Argb surfaceContainerHigh = 0;
    Argb surfaceContainerHighest = 0;
    Argb onSurfaceVariant = 0;
    Argb outline = 0;
    Argb outlineVariant = 0;
    Argb shadow = 0;
    Argb scrim = 0;
    Argb inverseSurface = 0;
    Argb onInverseSurface = 0;
    Argb inversePrimary = 0;
    // The primary again: the tint of raised surfaces.
    Argb surfaceTint = 0;

    friend bool operator==(const ColorScheme &, const ColorScheme &) = default;

    // Pure: equal arguments give equal schemes.
    [[nodiscard]] static ColorScheme fromSeed(Argb seed, Brightness brightness, SchemeVariant variant);
};

// One colour role of `ColorScheme`: its name and its field.
struct ColorRole
{
    std::string_view name;
    Argb ColorScheme::*field;
};

// Every colour role, in the order of the fields.
[[nodiscard]] std::span<const ColorRole> colorRoles();

// A dark scheme with black surfaces: `surface`, `surfaceDim` and
// `surfaceContainerLowest` become black, and the lower, middle, higher and
// highest containers and `surfaceBright` drop by the tone of `surface`, so
// they keep their steps of elevation above black. A light scheme, or
// `enabled` false, comes back as it is.
[[nodiscard]] ColorScheme toPureBlack(const ColorScheme &scheme, bool enabled);

} // namespace colour
