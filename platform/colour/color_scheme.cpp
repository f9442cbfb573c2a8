/*
 * Derives a whole colour scheme from one table, in which a row gives a role its palette, its
 * wanted tones and what it must stand out from. fromSeed builds the palettes, then asks
 * ToneResolver for the tone of each row and reads that tone from the row's palette. The resolver
 * follows the references between rows by recursion and remembers the results, so the order of the
 * rows does not affect the tones. toPureBlack works afterwards on finished colours and needs
 * neither seed nor palettes.
 */
#include "platform/colour/color_scheme.h"

#include "platform/colour/contrast.h"
#include "platform/colour/scheme_palettes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace colour {
namespace {

using S = ColorScheme;

// Names a palette without holding one, since the table exists before any seed is known; paletteOf
// turns it into the palette of the scheme being built.
enum class From { primary, secondary, tertiary, neutral, neutralVariant, error };

struct Tones
{
    double light;
    double dark;
};

// For roles that look the same in light and dark: the fixed accents, shadow and scrim.
constexpr Tones both(double tone)
{
    return {tone, tone};
}

// What a seed tone function and the resolver may look at. The seed and palettes are held by
// reference, so they must outlive it.
struct Context
{
    const Hct &seed;
    const SchemePalettes &palettes;
    SchemeVariant variant;
    bool dark;
};

// A tone taken from the seed instead of the fixed one, for the containers
// of the content and fidelity variants, which show the seed itself.
using SeedTone = double (*)(const Context &);

// One row of the table. The rows use designated initialisers, which must follow the order of these
// fields, so moving a field means reordering the rows as well.
struct RoleRule
{
    ColorRole role;
    From palette;
    Tones tones;
    // Unset means that the monochrome variant uses `tones` too, as for the surfaces and the error
    // roles.
    std::optional<Tones> monochrome = std::nullopt;
    // Null keeps the fixed tones in the content and fidelity variants as well.
    SeedTone seedTone = nullptr;
    // What the colour is read against, and the contrast it needs there: a
    // role, or the highest surface (surfaceBright in dark, surfaceDim in
    // light).
    Argb ColorScheme::*background = nullptr;
    // Tested before `background`, so a row sets one or the other.
    bool onHighestSurface = false;
    // Read only when the row has a background or sits on the highest surface.
    double contrast = 0;
    // For an accent: its container, which stays at least kPairDelta tones
    // nearer the surface than the accent.
    Argb ColorScheme::*container = nullptr;
};

// The fixed tones already keep this distance, the closest being the monochrome primary and its
// container in dark, 100 and 85. Only a tone taken from the seed or moved for contrast can bring a
// pair nearer.
constexpr double kPairDelta = 10;
// Text on a colour of any tone.
constexpr double kText = 4.5;
// Outlines: large features.
constexpr double kOutline = 3;

// A mid tone that neither black nor white text reads well on moves down to
// 49, where white text does.
double readableByLightText(double tone)
{
    // The range is tested on the rounded tone: 49.5 and 59.4 both become 49, while 59.5 counts as
    // 60 and stays.
    const long rounded = std::lround(tone);
    return rounded >= 50 && rounded < 60 ? 49 : tone;
}

// Ignores the brightness: the container shows the seed's tone in light and dark alike.
double seedContainerTone(const Context &c)
{
    return readableByLightText(c.seed.tone());
}

// Takes the tertiary colour at the seed's tone and reads the tone back after fixIfDisliked, so a
// tone changed there counts. The mid-tone rule comes last, to hold for the final value.
double tertiaryContainerTone(const Context &c)
{
    return readableByLightText(fixIfDisliked(c.palettes.tertiary.hct(c.seed.tone())).tone());
}

// The secondary palette's chroma may exceed what sRGB shows at tone 90 (30
// in dark): walk towards the middle until it is reached, else take the
// strongest tone seen.
double secondaryContainerTone(const Context &c)
{
    // The walk goes from 90 down or from 30 up in whole steps, so it meets 50 exactly and ends
    // there at the latest. It stops early within 0.5 of the palette's chroma: for a chroma of 40,
    // at the first tone that shows 39.5.
    const TonalPalette &palette = c.palettes.secondary;
    const double start = c.dark ? 30 : 90;
    const double step = c.dark ? 1 : -1;
    double best = start;
    double bestChroma = palette.hct(start).chroma();
    for (double tone = start; bestChroma + 0.5 < palette.chroma() && tone != 50;) {
        tone += step;
        const double chroma = palette.hct(tone).chroma();
        // Strictly greater, so among equal chromas the tone nearest the start is kept.
        if (chroma > bestChroma) {
            best = tone;
            bestChroma = chroma;
        }
    }
    return best;
}

// Light and dark tones after the tone rules of the Material 3 colour
// system at its standard contrast.
const RoleRule kRules[] = {
    {.role = {"primary", &S::primary}, .palette = From::primary, .tones = {40, 80}, .monochrome = Tones{0, 100},
     .onHighestSurface = true, .contrast = kText, .container = &S::primaryContainer},
    {.role = {"onPrimary", &S::onPrimary}, .palette = From::primary, .tones = {100, 20}, .monochrome = Tones{90, 10},
     .background = &S::primary, .contrast = kText},
    {.role = {"primaryContainer", &S::primaryContainer}, .palette = From::primary, .tones = {90, 30},
     .monochrome = Tones{25, 85}, .seedTone = seedContainerTone},
    {.role = {"onPrimaryContainer", &S::onPrimaryContainer}, .palette = From::primary, .tones = {10, 90},
     .monochrome = Tones{100, 0}, .background = &S::primaryContainer, .contrast = kText},
    {.role = {"primaryFixed", &S::primaryFixed}, .palette = From::primary, .tones = both(90),
     .monochrome = both(40)},
    {.role = {"primaryFixedDim", &S::primaryFixedDim}, .palette = From::primary, .tones = both(80),
     .monochrome = both(30)},
    {.role = {"onPrimaryFixed", &S::onPrimaryFixed}, .palette = From::primary, .tones = both(10),
     .monochrome = both(100), .background = &S::primaryFixedDim, .contrast = kText},
    {.role = {"onPrimaryFixedVariant", &S::onPrimaryFixedVariant}, .palette = From::primary, .tones = both(30),
     .monochrome = both(90), .background = &S::primaryFixedDim, .contrast = kText},

    {.role = {"secondary", &S::secondary}, .palette = From::secondary, .tones = {40, 80}, .onHighestSurface = true,
     .contrast = kText, .container = &S::secondaryContainer},
    {.role = {"onSecondary", &S::onSecondary}, .palette = From::secondary, .tones = {100, 20},
     .monochrome = Tones{100, 10}, .background = &S::secondary, .contrast = kText},
    {.role = {"secondaryContainer", &S::secondaryContainer}, .palette = From::secondary, .tones = {90, 30},
     .monochrome = Tones{85, 30}, .seedTone = secondaryContainerTone},
    {.role = {"onSecondaryContainer", &S::onSecondaryContainer}, .palette = From::secondary, .tones = {10, 90},
     .background = &S::secondaryContainer, .contrast = kText},
    {.role = {"secondaryFixed", &S::secondaryFixed}, .palette = From::secondary, .tones = both(90),
     .monochrome = both(80)},
    {.role = {"secondaryFixedDim", &S::secondaryFixedDim}, .palette = From::secondary, .tones = both(80),
     .monochrome = both(70)},
    {.role = {"onSecondaryFixed", &S::onSecondaryFixed}, .palette = From::secondary, .tones = both(10),
     .background = &S::secondaryFixedDim, .contrast = kText},
    {.role = {"onSecondaryFixedVariant", &S::onSecondaryFixedVariant}, .palette = From::secondary,
     .tones = both(30), .monochrome = both(25), .background = &S::secondaryFixedDim, .contrast = kText},

    {.role = {"tertiary", &S::tertiary}, .palette = From::tertiary, .tones = {40, 80}, .monochrome = Tones{25, 90},
     .onHighestSurface = true, .contrast = kText, .container = &S::tertiaryContainer},
    {.role = {"onTertiary", &S::onTertiary}, .palette = From::tertiary, .tones = {100, 20},
     .monochrome = Tones{90, 10}, .background = &S::tertiary, .contrast = kText},
    {.role = {"tertiaryContainer", &S::tertiaryContainer}, .palette = From::tertiary, .tones = {90, 30},
     .monochrome = Tones{49, 60}, .seedTone = tertiaryContainerTone},
    {.role = {"onTertiaryContainer", &S::onTertiaryContainer}, .palette = From::tertiary, .tones = {10, 90},
     .monochrome = Tones{100, 0}, .background = &S::tertiaryContainer, .contrast = kText},
    {.role = {"tertiaryFixed", &S::tertiaryFixed}, .palette = From::tertiary, .tones = both(90),
     .monochrome = both(40)},
    {.role = {"tertiaryFixedDim", &S::tertiaryFixedDim}, .palette = From::tertiary, .tones = both(80),
     .monochrome = both(30)},
    {.role = {"onTertiaryFixed", &S::onTertiaryFixed}, .palette = From::tertiary, .tones = both(10),
     .monochrome = both(100), .background = &S::tertiaryFixedDim, .contrast = kText},
    {.role = {"onTertiaryFixedVariant", &S::onTertiaryFixedVariant}, .palette = From::tertiary, .tones = both(30),
     .monochrome = both(90), .background = &S::tertiaryFixedDim, .contrast = kText},

    {.role = {"error", &S::error}, .palette = From::error, .tones = {40, 80}, .onHighestSurface = true,
     .contrast = kText, .container = &S::errorContainer},
    {.role = {"onError", &S::onError}, .palette = From::error, .tones = {100, 20}, .background = &S::error,
     .contrast = kText},
    {.role = {"errorContainer", &S::errorContainer}, .palette = From::error, .tones = {90, 30}},
    {.role = {"onErrorContainer", &S::onErrorContainer}, .palette = From::error, .tones = {10, 90},
     .background = &S::errorContainer, .contrast = kText},

    {.role = {"surface", &S::surface}, .palette = From::neutral, .tones = {98, 6}},
    {.role = {"onSurface", &S::onSurface}, .palette = From::neutral, .tones = {10, 90}, .onHighestSurface = true,
     .contrast = kText},
    {.role = {"surfaceDim", &S::surfaceDim}, .palette = From::neutral, .tones = {87, 6}},
    {.role = {"surfaceBright", &S::surfaceBright}, .palette = From::neutral, .tones = {98, 24}},
    {.role = {"surfaceContainerLowest", &S::surfaceContainerLowest}, .palette = From::neutral, .tones = {100, 4}},
    {.role = {"surfaceContainerLow", &S::surfaceContainerLow}, .palette = From::neutral, .tones = {96, 10}},
    {.role = {"surfaceContainer", &S::surfaceContainer}, .palette = From::neutral, .tones = {94, 12}},
    {.role = {"surfaceContainerHigh", &S::surfaceContainerHigh}, .palette = From::neutral, .tones = {92, 17}},
    {.role = {"surfaceContainerHighest", &S::surfaceContainerHighest}, .palette = From::neutral, .tones = {90, 22}},
    {.role = {"onSurfaceVariant", &S::onSurfaceVariant}, .palette = From::neutralVariant, .tones = {30, 80},
     .onHighestSurface = true, .contrast = kText},
    {.role = {"outline", &S::outline}, .palette = From::neutralVariant, .tones = {50, 60}, .onHighestSurface = true,
     .contrast = kOutline},
    {.role = {"outlineVariant", &S::outlineVariant}, .palette = From::neutralVariant, .tones = {80, 30}},
    {.role = {"shadow", &S::shadow}, .palette = From::neutral, .tones = both(0)},
    {.role = {"scrim", &S::scrim}, .palette = From::neutral, .tones = both(0)},
    {.role = {"inverseSurface", &S::inverseSurface}, .palette = From::neutral, .tones = {20, 90}},
    {.role = {"onInverseSurface", &S::onInverseSurface}, .palette = From::neutral, .tones = {95, 20},
     .background = &S::inverseSurface, .contrast = kText},
    {.role = {"inversePrimary", &S::inversePrimary}, .palette = From::primary, .tones = {80, 40},
     .background = &S::inverseSurface, .contrast = kText},
    // The primary's own rule, so it resolves to the same colour.
    {.role = {"surfaceTint", &S::surfaceTint}, .palette = From::primary, .tones = {40, 80},
     .monochrome = Tones{0, 100}, .onHighestSurface = true, .contrast = kText, .container = &S::primaryContainer},
};

// Doubles as the "not found" answer of indexOf and accentOf, being one past the last valid index.
constexpr size_t kRoleCount = std::size(kRules);

// The result refers into `palettes` and is valid only as long as that is.
const TonalPalette &paletteOf(const SchemePalettes &palettes, From from)
{
    switch (from) {
    case From::primary:
        return palettes.primary;
    case From::secondary:
        return palettes.secondary;
    case From::tertiary:
        return palettes.tertiary;
    case From::neutral:
        return palettes.neutral;
    case From::neutralVariant:
        return palettes.neutralVariant;
    case From::error:
        // Leaves the switch for the return below, so that the function ends in a return whatever
        // the value.
        break;
    }
    return palettes.error;
}

// The row that describes a field. A field used as a background or container needs a row of its
// own, because callers index with the result without checking it for kRoleCount.
size_t indexOf(Argb ColorScheme::*field)
{
    for (size_t i = 0; i < kRoleCount; ++i) {
        if (kRules[i].role.field == field)
            return i;
    }
    return kRoleCount;
}

// The tone of each role, each worked out once: a role's background first,
// an accent and its container together.
class ToneResolver
{
public:
    // Keeps a reference only, so the context must outlive the resolver.
    explicit ToneResolver(const Context &context)
        : _context(context)
    {
    }

    // Resolves a role on first request, and with it the roles it depends on: onPrimary asks for
    // primary, which settles primaryContainer and the highest surface. The references between rows
    // must not form a circle, as a role still being resolved has no stored tone to stop the
    // recursion.
    double tone(size_t index)
    {
        if (!_tones[index]) {
            const RoleRule &rule = kRules[index];
            // A pair can be entered from either side. Whichever role is asked for first, both get
            // their final tones together, so text on a container never sees a tone that changes
            // later.
            if (rule.container)
                resolvePair(index, indexOf(rule.container));
            else if (const size_t accent = accentOf(rule.role.field); accent < kRoleCount)
                resolvePair(accent, index);
            else
                _tones[index] = contrasted(index);
        }
        return *_tones[index];
    }

private:
    // The first row that names the container wins. For primaryContainer that is primary, not
    // surfaceTint, which names the same container further down.
    static size_t accentOf(Argb ColorScheme::*container)
    {
        for (size_t i = 0; i < kRoleCount; ++i) {
            if (kRules[i].container == container)
                return i;
        }
        return kRoleCount;
    }

    [[nodiscard]] double desired(const RoleRule &rule) const
    {
        const SchemeVariant variant = _context.variant;
        // Monochrome comes first; a row without tones for it falls through to the ordinary ones,
        // since the seed tones apply to two other variants.
        if (variant == SchemeVariant::monochrome && rule.monochrome)
            return _context.dark ? rule.monochrome->dark : rule.monochrome->light;
        if (rule.seedTone && (variant == SchemeVariant::content || variant == SchemeVariant::fidelity))
            return rule.seedTone(_context);
        return _context.dark ? rule.tones.dark : rule.tones.light;
    }

    // The wanted tone, moved if it reads badly on its background, before any spacing of pairs. It
    // must not call tone() for its own index, which would lead straight back here.
    double contrasted(size_t index)
    {
        const RoleRule &rule = kRules[index];
        const double wanted = desired(rule);
        // The hardest surface to read on is the test. In light, primary at 40 has a ratio of about
        // 4.6 against surfaceDim at 87, enough for 4.5, so it stays at 40.
        if (rule.onHighestSurface)
            return ensureContrast(wanted, tone(indexOf(_context.dark ? &S::surfaceBright : &S::surfaceDim)),
                                  rule.contrast);
        // For a fidelity seed of tone 40 in light, primaryContainer is 40 and its text wants 10.
        // That reaches only about 2.7, so the text moves to about 86.
        if (rule.background)
            return ensureContrast(wanted, tone(indexOf(rule.background)), rule.contrast);
        return wanted;
    }

    // The accent moves away from the surface when its container is too
    // close; when it runs out of room, the container moves back instead.
    void resolvePair(size_t accent, size_t container)
    {
        double nearer = contrasted(container);
        double farther = contrasted(accent);
        // Away from the surface is lighter in dark and darker in light. Multiplying by this sign
        // lets one comparison serve both.
        const double away = _context.dark ? 1 : -1;
        // In light, with container and accent both at 40, the accent goes to 30. With the
        // container at 5 the accent stops at 0, only 5 away, so the container moves to 10.
        if ((farther - nearer) * away < kPairDelta) {
            farther = std::clamp(nearer + kPairDelta * away, 0.0, 100.0);
            if ((farther - nearer) * away < kPairDelta)
                nearer = std::clamp(farther - kPairDelta * away, 0.0, 100.0);
        }
        // surfaceTint stores its container a second time, with an unchanged value as long as its
        // row matches that of primary.
        _tones[container] = nearer;
        _tones[accent] = farther;
    }

    const Context &_context;
    // Empty means not yet resolved; a number could not say so, as 0 is a valid tone.
    std::array<std::optional<double>, kRoleCount> _tones{};
};

} // namespace

ColorScheme ColorScheme::fromSeed(Argb seed, Brightness brightness, SchemeVariant variant)
{
    // The context refers to these two locals and the resolver to the context, so they are declared
    // in this order and live until the scheme is filled.
    const Hct seedHct = Hct::fromArgb(seed);
    const SchemePalettes palettes = palettesFor(seedHct, variant);
    const Context context{seedHct, palettes, variant, brightness == Brightness::dark};
    ToneResolver resolver(context);
    ColorScheme scheme;
    scheme.brightness = brightness;
    for (size_t i = 0; i < kRoleCount; ++i)
        scheme.*kRules[i].role.field = paletteOf(palettes, kRules[i].palette).tone(resolver.tone(i));
    return scheme;
}

// Copies the roles out of the table, because a span needs them side by side and there they sit
// inside larger rows. The array is built on the first call and lasts for the whole program, so the
// span stays valid.
std::span<const ColorRole> colorRoles()
{
    static const std::array<ColorRole, kRoleCount> roles = [] {
        std::array<ColorRole, kRoleCount> out{};
        for (size_t i = 0; i < kRoleCount; ++i)
            out[i] = kRules[i].role;
        return out;
    }();
    return roles;
}

ColorScheme toPureBlack(const ColorScheme &scheme, bool enabled)
{
    if (!enabled || scheme.brightness != Brightness::dark)
        return scheme;
    // Tones are measured on the untouched input, so the drop is the same for each surface. With
    // `surface` at 6, a container at 12 goes to about 6 and surfaceBright from 24 to about 18.
    const double surfaceTone = Hct::fromArgb(scheme.surface).tone();
    ColorScheme out = scheme;
    for (const auto field : {&S::surfaceContainerLow, &S::surfaceContainer, &S::surfaceContainerHigh,
                             &S::surfaceContainerHighest, &S::surfaceBright}) {
        const Hct hct = Hct::fromArgb(scheme.*field);
        // A surface darker than `surface` would get a negative tone; it stops at black.
        out.*field = solveToArgb(hct.hue(), hct.chroma(), std::max(hct.tone() - surfaceTone, 0.0));
    }
    out.surface = out.surfaceDim = out.surfaceContainerLowest = 0xFF000000u;
    return out;
}

} // namespace colour
