/*
 * Sets theme settings, the system brightness and system colour seeds, and checks what the derived
 * cells make of them: the shown brightness, a colour scheme per key and the window blur request.
 * Apart from the naming test, the tests write the source cells of a container through their
 * notifiers and then read the derived cell. Expected schemes come from schemeOf, which calls the
 * colour library directly and bypasses the cells, so a wrong choice of seed, variant or brightness
 * shows up as an unequal scheme.
 */
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"

#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

namespace {

using cells::ProviderContainer;

// The seeds all differ, so a row of the seed table can name its source by value alone. With a
// leading 0xFF they exceed a signed 32-bit integer, hence qint64.
constexpr qint64 kConfigured = 0xFF795548;
constexpr qint64 kExplicit = 0xFF03A9F4;
constexpr qint64 kAccent = 0xFF665390;
constexpr qint64 kLightSeed = 0xFFABD397;
constexpr qint64 kDarkSeed = 0xFFFFFF00;

// The defaults, content and no pure black, stand for settings left untouched: the seed table and
// the blur test set neither and still expect equality.
colour::ColorScheme schemeOf(qint64 seed, Brightness brightness,
                             DynamicSchemeVariant variant = DynamicSchemeVariant::content, bool pureBlack = false)
{
    return colour::toPureBlack(colour::ColorScheme::fromSeed(colour::Argb(seed), toColourBrightness(brightness),
                                                             toColourVariant(variant)),
                               pureBlack);
}

// Edits a copy of the current settings and returns it as the new state, so fields that `change`
// leaves alone keep their values from earlier calls.
void setTheme(ProviderContainer &container, const std::function<void(ThemeProps &)> &change)
{
    container.notifier(themeSettingProvider).update([&change](ThemeProps p) {
        change(p);
        return p;
    });
}

TEST(CurrentBrightness, ThemeModeOrTheSystemsBrightness)
{
    struct Case
    {
        ThemeMode mode;
        Brightness system;
        Brightness shown;
    };
    // The dark and light rows pair the mode with the opposite system brightness, so an answer
    // taken from the system would fail them.
    const Case cases[] = {
        {ThemeMode::dark, Brightness::light, Brightness::dark},
        {ThemeMode::light, Brightness::dark, Brightness::light},
        {ThemeMode::system, Brightness::light, Brightness::light},
        {ThemeMode::system, Brightness::dark, Brightness::dark},
    };
    // One container serves all rows, so each row has to set both cells, and the derived brightness
    // has to follow every change.
    ProviderContainer container;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << ' ' << int(c.system));
        setTheme(container, [&c](ThemeProps &p) { p.themeMode = c.mode; });
        container.notifier(systemBrightnessProvider).setValue(c.system);
        EXPECT_EQ(container.read(currentBrightnessProvider), c.shown);
    }
}

TEST(GenColorScheme, SeedComesFromTheKeyTheSettingsOrTheSystem)
{
    struct Case
    {
        const char *name;
        // nullopt means the settings hold no primary colour, which sends the choice on to the
        // system seeds.
        std::optional<qint64> configured;
        DynamicColorSeeds system;
        ColorSchemeKey key;
        qint64 seed;
    };
    const DynamicColorSeeds seeds{.accentColor = kAccent, .darkSeed = kDarkSeed, .lightSeed = kLightSeed};
    const DynamicColorSeeds accentOnly{.accentColor = kAccent};
    // The rows go down the order of precedence: the key's colour, the configured primary unless
    // ignoreConfig is set, the system seed for the key's brightness, then the accent. In
    // "ignoreConfig, dark" the primary 0xFF795548 is configured but skipped, and the dark key
    // picks kDarkSeed.
    const Case cases[] = {
        {"the configured primary", kConfigured, seeds, {.brightness = Brightness::light}, kConfigured},
        {"an explicit colour wins", kConfigured, seeds, {.brightness = Brightness::dark, .color = kExplicit},
         kExplicit},
        {"an explicit colour wins over ignoreConfig", kConfigured, seeds,
         {.brightness = Brightness::dark, .color = kExplicit, .ignoreConfig = true}, kExplicit},
        {"ignoreConfig, light", kConfigured, seeds, {.brightness = Brightness::light, .ignoreConfig = true},
         kLightSeed},
        {"ignoreConfig, dark", kConfigured, seeds, {.brightness = Brightness::dark, .ignoreConfig = true}, kDarkSeed},
        {"no primary: the system seed", std::nullopt, seeds, {.brightness = Brightness::dark}, kDarkSeed},
        {"no system seed: the accent", std::nullopt, accentOnly, {.brightness = Brightness::light}, kAccent},
        {"before start-up: the default accent", std::nullopt, DynamicColorSeeds{}, {.brightness = Brightness::light},
         0xFFD8C0C3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new container per row keeps a seed or primary of one row from reaching the next.
        ProviderContainer container;
        setTheme(container, [&c](ThemeProps &p) { p.primaryColor = c.configured; });
        container.notifier(dynamicColorProvider).setValue(c.system);
        EXPECT_EQ(container.read(genColorSchemeProvider(c.key)), schemeOf(c.seed, c.key.brightness));
    }
}

TEST(GenColorScheme, VariantAndPureBlackFollowTheSettingsUnlessTheKeySays)
{
    ProviderContainer container;
    setTheme(container, [](ThemeProps &p) {
        p.primaryColor = kConfigured;
        p.schemeVariant = DynamicSchemeVariant::tonalSpot;
        p.pureBlack = true;
    });
    // Only the brightness is given, so variant and pure black have to come from the settings.
    const ColorSchemeKey dark{.brightness = Brightness::dark};
    EXPECT_EQ(container.read(genColorSchemeProvider(dark)),
              schemeOf(kConfigured, Brightness::dark, DynamicSchemeVariant::tonalSpot, true));
    // An explicit false in the key beats the true in the settings, so false must stay distinct
    // from not being set.
    EXPECT_EQ(container.read(genColorSchemeProvider(ColorSchemeKey{.brightness = Brightness::dark, .pureBlack = false})),
              schemeOf(kConfigured, Brightness::dark, DynamicSchemeVariant::tonalSpot, false));

    Heard heard(container, genColorSchemeProvider(dark));
    // Flipping the value makes this a real change whatever the default is; otherwise a count of 0
    // would prove nothing.
    setTheme(container, [](ThemeProps &p) { p.sidebarBlur = !p.sidebarBlur; });
    EXPECT_EQ(heard.count(), 0) << "a setting the scheme does not use";
    setTheme(container, [](ThemeProps &p) { p.schemeVariant = DynamicSchemeVariant::monochrome; });
    EXPECT_EQ(heard.count(), 1);
    // Pure black is still expected, because the second setTheme replaced only the variant.
    EXPECT_EQ(container.read(genColorSchemeProvider(dark)),
              schemeOf(kConfigured, Brightness::dark, DynamicSchemeVariant::monochrome, true));
}

TEST(GenColorScheme, CellsAreNamedByTheirKey)
{
    const QString name = genColorSchemeProvider(ColorSchemeKey{.brightness = Brightness::dark, .color = kExplicit})
                             .name();
    EXPECT_TRUE(name.startsWith(QStringLiteral("genColorSchemeProvider("))) << name.toStdString();
    // The key above doesn't mention ignoreConfig, so the name has to spell out defaulted fields as
    // well.
    EXPECT_TRUE(name.contains(QStringLiteral("ignoreConfig: false"))) << name.toStdString();
}

TEST(WindowBlurRequest, NeverEnabledAndTintedWithTheContainerColour)
{
    ProviderContainer container;
    setTheme(container, [](ThemeProps &p) {
        p.primaryColor = kConfigured;
        // In system mode the loop can steer the shown brightness through systemBrightnessProvider
        // alone.
        p.themeMode = ThemeMode::system;
    });
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(int(brightness));
        container.notifier(systemBrightnessProvider).setValue(brightness);
        const WindowBlurRequest request = container.read(windowBlurRequestProvider);
        EXPECT_FALSE(request.enabled);
        EXPECT_EQ(request.brightness, brightness);
        // The cast brings the scheme's colour to the qint64 in which the tint is compared.
        EXPECT_EQ(request.tint, qint64(schemeOf(kConfigured, brightness).surfaceContainer));
    }
}

} // namespace
