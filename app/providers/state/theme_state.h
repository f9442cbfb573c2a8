#pragma once

// The brightness in force and the colour schemes of the theme: seeded from
// an explicit colour, the configured primary colour or the system's
// colours, in the configured variant, pure black when asked.
//
//   const colour::ColorScheme scheme =
//       ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = ref.watch(currentBrightnessProvider)}));
//   // A swatch of another seed, the user's own colour ignored:
//   ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = b, .color = 0xFF03A9F4}));

#include "app/enum/theme_enums.h"
#include "app/enum/ui_enums.h"
#include "app/foundation/records/record.h"
#include "app/providers/notifier_mixin.h"

#include "platform/cells/cells.h"
#include "platform/colour/color_scheme.h"

#include <optional>

// The system's colours (ARGB): its accent colour and the seeds taken from
// its palette at tone 80 (dark) and 40 (light), none without a palette.
struct DynamicColorSeeds : Record<DynamicColorSeeds>
{
    qint64 accentColor = 0xFFD8C0C3;
    std::optional<qint64> darkSeed;
    std::optional<qint64> lightSeed;

    static auto fields()
    {
        using namespace rec;
        using D = DynamicColorSeeds;
        return rec::FieldList{field(&D::accentColor, "accentColor"), field(&D::darkSeed, "darkSeed"),
                              field(&D::lightSeed, "lightSeed")};
    }
    static constexpr std::string_view typeName = "DynamicColorSeeds";
};
REC_EXTERN(DynamicColorSeeds);

// Written once by start-up with what the system gives, read afterwards.
class DynamicColor : public StartsFromDefault<DynamicColorSeeds> {};

// Which scheme `genColorSchemeProvider` makes.
struct ColorSchemeKey : Record<ColorSchemeKey>
{
    Brightness brightness = Brightness::light;
    // A seed (ARGB) that wins over the configured and the system colours.
    std::optional<qint64> color;
    // Seed from the system's colours even when a primary colour is set.
    bool ignoreConfig = false;
    // None: the theme settings' choice.
    std::optional<bool> pureBlack;

    static auto fields()
    {
        using namespace rec;
        using K = ColorSchemeKey;
        return rec::FieldList{field(&K::brightness, "brightness"), field(&K::color, "color"),
                              field(&K::ignoreConfig, "ignoreConfig"), field(&K::pureBlack, "pureBlack")};
    }
    static constexpr std::string_view typeName = "ColorSchemeKey";
};
REC_EXTERN(ColorSchemeKey);

// What the window manager applies behind the window.
struct WindowBlurRequest : Record<WindowBlurRequest>
{
    Brightness brightness = Brightness::light;
    // Window blur is switched off in this application: always false.
    bool enabled = false;
    // ARGB.
    qint64 tint = 0;

    static auto fields()
    {
        using namespace rec;
        using W = WindowBlurRequest;
        return rec::FieldList{field(&W::brightness, "brightness"), field(&W::enabled, "enabled"),
                              field(&W::tint, "tint")};
    }
    static constexpr std::string_view typeName = "WindowBlurRequest";
};
REC_EXTERN(WindowBlurRequest);

extern const cells::NotifierProvider<DynamicColor> dynamicColorProvider;
// The theme mode's brightness; the system's in system mode.
extern const cells::Provider<Brightness> currentBrightnessProvider;
// The scheme for the key. The seed is the key's colour when given; else,
// with `ignoreConfig` or no configured primary colour, the system seed for
// the brightness (the accent colour when there is none); else the
// configured primary colour. The variant is the configured one, pure black
// the key's choice or the configured one. Schemes come from a cache of the
// 64 most recently used, shared by every container of the process.
extern const cells::ProviderFamily<colour::ColorScheme, ColorSchemeKey> genColorSchemeProvider;
// The brightness in force, tinted with its scheme's surfaceContainer.
extern const cells::Provider<WindowBlurRequest> windowBlurRequestProvider;

[[nodiscard]] colour::Brightness toColourBrightness(Brightness brightness);
[[nodiscard]] colour::SchemeVariant toColourVariant(DynamicSchemeVariant variant);
