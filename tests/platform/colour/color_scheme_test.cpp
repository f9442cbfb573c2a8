/*
 * Generates colour schemes from seed colours and measures the resulting roles by converting them
 * back to hue, chroma and tone. The checks cover fixed tones, greyness, text contrast, fidelity to
 * the seed and equality of repeated results. The list of roles, which pairs a name with a pointer
 * to a field, lets some checks walk the whole scheme. The last tests pass dark and light schemes
 * through the pure black conversion and compare the roles before and after it.
 */
#include "platform/colour/color_scheme.h"
#include "platform/colour/contrast.h"
#include "platform/colour/hct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace colour;

constexpr Argb kSeed = 0xFF6750A4;
// Kept by hand: a variant missing from this list is skipped by the contrast and equality loops
// without any failure.
constexpr SchemeVariant kAllVariants[] = {
    SchemeVariant::tonalSpot, SchemeVariant::fidelity, SchemeVariant::monochrome,
    SchemeVariant::neutral,   SchemeVariant::vibrant,  SchemeVariant::expressive,
    SchemeVariant::content,   SchemeVariant::rainbow,  SchemeVariant::fruitSalad,
};

// Measures the stored 8-bit colour and not the tone that was asked for, so comparisons with a
// whole tone need a tolerance, mostly 0.5 here.
double toneOf(Argb argb)
{
    return Hct::fromArgb(argb).tone();
}

TEST(ColorScheme, TonalSpotRolesSitAtTheirTones)
{
    struct Case
    {
        Brightness brightness;
        double primary;
        double onPrimary;
        double primaryContainer;
        double surface;
        double surfaceContainer;
    };
    const Case cases[] = {
        {Brightness::light, 40, 100, 90, 98, 94},
        {Brightness::dark, 80, 20, 30, 6, 12},
    };
    // The seeds range from a mid purple to a pale pink and a very light yellow, yet the expected
    // tones stay the same: in this variant the role and the brightness set the tone, not the seed.
    for (const Argb seed : {kSeed, Argb(0xFFD8C0C3), Argb(0xFF03A9F4), Argb(0xFFFFFF00)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << seed << (c.brightness == Brightness::dark ? " dark" : " light"));
            const ColorScheme s = ColorScheme::fromSeed(seed, c.brightness, SchemeVariant::tonalSpot);
            EXPECT_EQ(s.brightness, c.brightness);
            EXPECT_NEAR(toneOf(s.primary), c.primary, 0.5);
            EXPECT_NEAR(toneOf(s.onPrimary), c.onPrimary, 0.5);
            EXPECT_NEAR(toneOf(s.primaryContainer), c.primaryContainer, 0.5);
            EXPECT_NEAR(toneOf(s.surface), c.surface, 0.5);
            EXPECT_NEAR(toneOf(s.surfaceContainer), c.surfaceContainer, 0.5);
            // Hues lie on a circle, so they are compared by the angle between them: 359 and 1 are
            // 2 degrees apart, where subtraction would give 358.
            EXPECT_NEAR(differenceDegrees(Hct::fromArgb(s.primary).hue(), Hct::fromArgb(seed).hue()), 0, 2);
            EXPECT_EQ(s.surfaceTint, s.primary);
        }
    }
}

TEST(ColorScheme, MonochromeIsGreyButForTheErrorRoles)
{
    const std::set<std::string_view> errorRoles{"error", "onError", "errorContainer", "onErrorContainer"};
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ColorScheme s = ColorScheme::fromSeed(0xFF03A9F4, brightness, SchemeVariant::monochrome);
        EXPECT_GT(Hct::fromArgb(s.error).chroma(), 20) << "errors stay red";
        for (const ColorRole &role : colorRoles()) {
            // The four error roles keep their colour in this variant, so the equal-channel checks
            // below would fail on them.
            if (errorRoles.contains(role.name))
                continue;
            SCOPED_TRACE(role.name);
            // A grey has no CIELAB chroma; its HCT chroma is that of a
            // neutral under the viewing conditions (white's is 2.87).
            const Argb argb = s.*role.field;
            EXPECT_EQ(redOf(argb), greenOf(argb));
            EXPECT_EQ(greenOf(argb), blueOf(argb));
            const Vec3 lab = labFromArgb(argb);
            // Entries 1 and 2 are the a and b axes, and their distance from zero is the CIELAB
            // chroma.
            EXPECT_LT(std::hypot(lab[1], lab[2]), 1);
        }
    }
}

// Four seeds, nine variants and two brightnesses make 72 schemes, each checked for eight text and
// background pairs. The trace names the seed, variant, brightness and pair, without which a
// failure could not be placed.
TEST(ColorScheme, EveryVariantKeepsTextReadable)
{
    struct Pair
    {
        std::string_view name;
        Argb ColorScheme::*text;
        Argb ColorScheme::*background;
    };
    using S = ColorScheme;
    const Pair pairs[] = {
        {"onPrimary", &S::onPrimary, &S::primary},
        {"onPrimaryContainer", &S::onPrimaryContainer, &S::primaryContainer},
        {"onSecondaryContainer", &S::onSecondaryContainer, &S::secondaryContainer},
        {"onTertiaryContainer", &S::onTertiaryContainer, &S::tertiaryContainer},
        {"onErrorContainer", &S::onErrorContainer, &S::errorContainer},
        {"onSurface", &S::onSurface, &S::surface},
        {"onSurfaceVariant", &S::onSurfaceVariant, &S::surfaceContainerHighest},
        {"onInverseSurface", &S::onInverseSurface, &S::inverseSurface},
    };
    // A dark yellow-green seed, a mid-tone seed and a pale one put the
    // seed-toned containers of content and fidelity at awkward tones.
    for (const Argb seed : {Argb(0xFF5E6B12), Argb(0xFF03A9F4), Argb(0xFFD8C0C3), Argb(0xFFFF0000)}) {
        for (const SchemeVariant variant : kAllVariants) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                const ColorScheme s = ColorScheme::fromSeed(seed, brightness, variant);
                for (const Pair &p : pairs) {
                    SCOPED_TRACE(testing::Message() << std::hex << seed << std::dec << " variant " << int(variant)
                                                    << " dark " << (brightness == Brightness::dark) << ' ' << p.name);
                    // 8-bit rounding may shave a hair off the ratio.
                    EXPECT_GE(contrastRatioOfTones(toneOf(s.*p.text), toneOf(s.*p.background)), 4.4);
                }
                // The difference is absolute because the accent can lie on either side of its
                // container: light tonal spot has 40 against 90, dark has 80 against 30.
                EXPECT_GE(std::abs(toneOf(s.primary) - toneOf(s.primaryContainer)), 9.5)
                    << "the accent stands apart from its container";
            }
        }
    }
}

TEST(ColorScheme, ContentAndFidelityShowTheSeedItself)
{
    // A seed of tone about 29, outside the band where neither text colour reads.
    const Argb seed = 0xFF8B1A1A;
    const Hct seedHct = Hct::fromArgb(seed);
    for (const SchemeVariant variant : {SchemeVariant::content, SchemeVariant::fidelity}) {
        SCOPED_TRACE(int(variant));
        const ColorScheme light = ColorScheme::fromSeed(seed, Brightness::light, variant);
        const Hct container = Hct::fromArgb(light.primaryContainer);
        // The container takes the seed's own tone here, where light tonal spot would put it at 90
        // whatever the seed.
        EXPECT_NEAR(container.tone(), seedHct.tone(), 0.5);
        EXPECT_NEAR(container.chroma(), seedHct.chroma(), 2);
        EXPECT_LT(toneOf(light.primary), container.tone()) << "the light accent goes darker, away from the surface";
        const Hct tertiary = Hct::fromArgb(light.tertiary);
        EXPECT_GT(differenceDegrees(tertiary.hue(), seedHct.hue()), 10) << "a colour of its own";
    }
    // A mid-tone seed moves down to where white text reads on it.
    const ColorScheme mid = ColorScheme::fromSeed(Hct::from(200, 40, 55).toArgb(), Brightness::light,
                                                  SchemeVariant::content);
    // White on tone 55 has a contrast ratio of about 3.8, and on tone 49 about 4.6, so the
    // container gives up six tones of the seed to carry its text.
    EXPECT_NEAR(toneOf(mid.primaryContainer), 49, 0.5);
    EXPECT_GT(toneOf(mid.onPrimaryContainer), 90);
}

TEST(ColorScheme, VariantsDifferAndEqualInputsGiveEqualSchemes)
{
    // A set drops repeats, so its size is the number of different primaries. With nine variants,
    // the bound below allows one repeat.
    std::set<Argb> primaries;
    for (const SchemeVariant variant : kAllVariants) {
        const ColorScheme first = ColorScheme::fromSeed(kSeed, Brightness::light, variant);
        EXPECT_EQ(first, ColorScheme::fromSeed(kSeed, Brightness::light, variant));
        EXPECT_NE(first, ColorScheme::fromSeed(kSeed, Brightness::dark, variant));
        primaries.insert(first.primary);
    }
    // rainbow draws its primary as tonal spot does, from a stronger palette.
    EXPECT_GE(primaries.size(), 8u);
}

TEST(ColorScheme, RolesListEveryColourField)
{
    ColorScheme marked;
    std::set<std::string_view> names;
    // Marks start at 1 because 0 means a field not yet visited. A field reached twice then shows
    // its earlier mark.
    Argb next = 1;
    for (const ColorRole &role : colorRoles()) {
        EXPECT_EQ(marked.*role.field, 0u) << role.name << " listed twice";
        marked.*role.field = next++;
        names.insert(role.name);
    }
    // The marks catch a field listed twice; this catches two fields listed under one name.
    EXPECT_EQ(names.size(), colorRoles().size());
    // Every colour field was reached: the record holds the brightness and
    // nothing but listed colours.
    EXPECT_EQ(sizeof(ColorScheme), sizeof(Argb) * (colorRoles().size() + 1));
}

TEST(PureBlack, DarkSurfacesGoBlackAndContainersKeepTheirSteps)
{
    const ColorScheme dark = ColorScheme::fromSeed(kSeed, Brightness::dark, SchemeVariant::tonalSpot);
    const ColorScheme black = toPureBlack(dark, true);
    EXPECT_EQ(black.surface, 0xFF000000u);
    EXPECT_EQ(black.surfaceDim, 0xFF000000u);
    EXPECT_EQ(black.surfaceContainerLowest, 0xFF000000u);
    // Each container drops by the tone of the old surface: tonal spot has 12 here and 6 for the
    // surface, which leaves 6. The steps between containers therefore stay as they were.
    EXPECT_NEAR(toneOf(black.surfaceContainer), 6, 0.5);
    EXPECT_NEAR(toneOf(black.surfaceContainerLow), 4, 0.5);
    EXPECT_NEAR(toneOf(black.surfaceContainerHigh), 11, 0.5);
    EXPECT_NEAR(toneOf(black.surfaceContainerHighest), 16, 0.5);
    EXPECT_NEAR(toneOf(black.surfaceBright), 18, 0.5);
    // The bound is wide because at so low a chroma a change of one in an 8-bit channel swings the
    // hue by several degrees.
    EXPECT_NEAR(Hct::fromArgb(black.surfaceContainerHighest).hue(), Hct::fromArgb(dark.surfaceContainerHighest).hue(),
                15)
        << "the neutral tint stays";
    // Accents and text are not surfaces, so they come through unchanged.
    EXPECT_EQ(black.primary, dark.primary);
    EXPECT_EQ(black.onSurface, dark.onSurface);

    // The conversion needs both the flag and a dark scheme. With either one absent the scheme
    // comes back equal to its input.
    EXPECT_EQ(toPureBlack(dark, false), dark);
    const ColorScheme light = ColorScheme::fromSeed(kSeed, Brightness::light, SchemeVariant::tonalSpot);
    EXPECT_EQ(toPureBlack(light, true), light);
}

// Gives the containers unrelated hues, chromas and tones, so a conversion that used fixed tones or
// the surface's tint for them would not pass.
TEST(PureBlack, ContainersKeepHueAndChromaAndDropByTheSurfaceTone)
{
    // A dark scheme made by hand: surface at tone 6, each role at a tone of
    // its own, a hue and chroma of its own.
    struct Role
    {
        Argb ColorScheme::*field;
        double hue;
        double chroma;
        double tone;
    };
    const Role roles[] = {
        {&ColorScheme::surfaceContainerLow, 280, 4, 14},
        {&ColorScheme::surfaceContainer, 200, 6, 12},
        {&ColorScheme::surfaceContainerHigh, 30, 8, 17},
        {&ColorScheme::surfaceContainerHighest, 120, 5, 22},
        {&ColorScheme::surfaceBright, 330, 3, 24},
    };
    ColorScheme dark = ColorScheme::fromSeed(kSeed, Brightness::dark, SchemeVariant::tonalSpot);
    dark.surface = Hct::from(280, 4, 6).toArgb();
    // Read back from the rounded colour, so the drop expected below is the one the stored surface
    // really has and not exactly 6.
    const double surfaceTone = toneOf(dark.surface);
    for (const Role &role : roles)
        dark.*role.field = Hct::from(role.hue, role.chroma, role.tone).toArgb();

    const ColorScheme black = toPureBlack(dark, true);
    for (const Role &role : roles) {
        SCOPED_TRACE(testing::Message() << "hue " << role.hue);
        const Hct before = Hct::fromArgb(dark.*role.field);
        const Hct after = Hct::fromArgb(black.*role.field);
        // With the surface at 6, the role made at tone 14 should land near 8 and the one at 22
        // near 16.
        EXPECT_NEAR(after.tone(), before.tone() - surfaceTone, 0.5);
        EXPECT_NEAR(after.chroma(), before.chroma(), 1.5);
        EXPECT_LT(differenceDegrees(after.hue(), before.hue()), 12);
    }
    EXPECT_NEAR(toneOf(black.surfaceContainer), 6, 0.5);
    // A container below the surface's tone stops at black.
    dark.surfaceContainerLow = Hct::from(280, 0, 3).toArgb();
    // Tone 3 less 6 would be -3, which is held at 0.
    EXPECT_EQ(toPureBlack(dark, true).surfaceContainerLow, 0xFF000000u);
}

} // namespace
