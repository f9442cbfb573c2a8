/*
 * Turns theme settings and system colours into the brightness in force, colour schemes and the
 * window's tint. `currentBrightnessProvider` feeds `windowBlurRequestProvider`, which asks
 * `genColorSchemeProvider` for the matching scheme. That provider picks a seed and gets the scheme
 * from a cache shared by the whole process.
 */
#include "app/providers/state/theme_state.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/color_scheme_cache.h"

#include <tuple>

REC_INSTANTIATE(DynamicColorSeeds);
REC_INSTANTIATE(ColorSchemeKey);
REC_INSTANTIATE(WindowBlurRequest);

namespace {

// One cache for the run: schemes are pure functions of the key, so
// containers can share them.
ColorSchemeCache &colorSchemes()
{
    static ColorSchemeCache cache(64);
    return cache;
}

colour::ColorScheme cachedColorScheme(colour::Argb seed, Brightness brightness, DynamicSchemeVariant variant,
                                      bool pureBlack)
{
    // Everything the scheme depends on must be in this key; an input used below but missing here
    // would let one scheme be returned for another.
    const ColorSchemeCacheKey key{.seed = seed,
                                  .brightness = toColourBrightness(brightness),
                                  .variant = toColourVariant(variant),
                                  .pureBlack = pureBlack};
    return colorSchemes().get(key, [&key] {
        return colour::toPureBlack(colour::ColorScheme::fromSeed(key.seed, key.brightness, key.variant),
                                   key.pureBlack);
    });
}

// The low 32 bits of a stored colour value are its ARGB.
colour::Argb argbOf(qint64 value)
{
    // The conversion to quint32 is modulo 2^32, so a negative stored value works too: -1 gives
    // 0xFFFFFFFF.
    return colour::Argb(quint32(value));
}

} // namespace

colour::Brightness toColourBrightness(Brightness brightness)
{
    return brightness == Brightness::dark ? colour::Brightness::dark : colour::Brightness::light;
}

colour::SchemeVariant toColourVariant(DynamicSchemeVariant variant)
{
    using V = colour::SchemeVariant;
    // Without a default case, compilers can warn when a new variant is not mapped. The last one
    // breaks out so that the function ends in a return.
    switch (variant) {
    case DynamicSchemeVariant::tonalSpot:
        return V::tonalSpot;
    case DynamicSchemeVariant::fidelity:
        return V::fidelity;
    case DynamicSchemeVariant::monochrome:
        return V::monochrome;
    case DynamicSchemeVariant::neutral:
        return V::neutral;
    case DynamicSchemeVariant::vibrant:
        return V::vibrant;
    case DynamicSchemeVariant::expressive:
        return V::expressive;
    case DynamicSchemeVariant::content:
        return V::content;
    case DynamicSchemeVariant::rainbow:
        return V::rainbow;
    case DynamicSchemeVariant::fruitSalad:
        break;
    }
    return V::fruitSalad;
}

const cells::NotifierProvider<DynamicColor> dynamicColorProvider{"dynamicColorProvider", cells::Lifetime::keepAlive};

const cells::Provider<Brightness> currentBrightnessProvider{"currentBrightnessProvider", [](cells::Ref &ref) {
    // Selects the mode alone, so changes to other theme settings do not concern this provider.
    switch (ref.watch(themeSettingProvider.select(&ThemeProps::themeMode))) {
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::system:
        break;
    }
    // Reached only in system mode; with a fixed mode the system's brightness is not watched.
    return ref.watch(systemBrightnessProvider);
}};

const cells::ProviderFamily<colour::ColorScheme, ColorSchemeKey> genColorSchemeProvider{
    "genColorSchemeProvider", [](cells::Ref &ref, const ColorSchemeKey &key) {
        // The three settings are selected as one tuple, which limits the dependency to what the
        // scheme uses.
        const auto [primaryColor, pureBlack, variant] = ref.watch(themeSettingProvider.select(
            [](const ThemeProps &t) { return std::tuple{t.primaryColor, t.pureBlack, t.schemeVariant}; }));
        const DynamicColorSeeds system = ref.watch(dynamicColorProvider);
        qint64 seed = 0;
        // Tests whether a colour is present, not its value, so a key colour of 0 still counts as a
        // seed.
        if (key.color) {
            seed = *key.color;
        } else if (key.ignoreConfig || !primaryColor) {
            const auto &systemSeed = key.brightness == Brightness::light ? system.lightSeed : system.darkSeed;
            // With no palette seeds and the default accent, this gives 0xFFD8C0C3 for both
            // brightnesses.
            seed = systemSeed.value_or(system.accentColor);
        } else {
            seed = *primaryColor;
        }
        // A key's explicit false wins over a configured true; only an absent choice falls back to
        // the settings.
        return cachedColorScheme(argbOf(seed), key.brightness, variant, key.pureBlack.value_or(pureBlack));
    }};

const cells::Provider<WindowBlurRequest> windowBlurRequestProvider{"windowBlurRequestProvider", [](cells::Ref &ref) {
    const Brightness brightness = ref.watch(currentBrightnessProvider);
    // Only the brightness is set in the key, so seed and pure black follow the configuration.
    const colour::ColorScheme scheme = ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = brightness}));
    return WindowBlurRequest{.brightness = brightness, .enabled = false, .tint = qint64(scheme.surfaceContainer)};
}};
