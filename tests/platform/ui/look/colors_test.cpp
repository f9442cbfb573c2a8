/*
 * Checks the colour helpers with known inputs: fixed opacity steps, blending towards white or
 * black, the modal scrim, and the warning and success colours derived from a scheme. The expected
 * hues are worked out here from the scheme's primary and the fixed colour. QColor::rgb() reports
 * full opacity whatever the alpha, so colour and alpha are checked separately.
 */
#include "platform/ui/look/colors.h"

#include "platform/colour/hct.h"

#include <gtest/gtest.h>

namespace {

using colour::Brightness;
using colour::ColorScheme;
using colour::Hct;

ColorScheme schemeOfSeed(colour::Argb seed, Brightness brightness = Brightness::light)
{
    return ColorScheme::fromSeed(seed, brightness, colour::SchemeVariant::tonalSpot);
}

TEST(ColorExtension, OpacityStepsReplaceTheAlpha)
{
    struct Case
    {
        // Pointers to the step functions let one loop run the same two checks on all of them.
        QColor (*step)(const QColor &);
        double alpha;
    };
    const Case cases[] = {
        {ColorExtension::opacity0, 0},     {ColorExtension::opacity10, 0.1}, {ColorExtension::opacity12, 0.12},
        {ColorExtension::opacity15, 0.15}, {ColorExtension::opacity30, 0.3}, {ColorExtension::opacity38, 0.38},
        {ColorExtension::opacity50, 0.5},  {ColorExtension::opacity60, 0.6}, {ColorExtension::opacity80, 0.8},
    };
    // Half transparent already: a multiplying step would give half its alpha.
    const QColor halfBlue(0x21, 0x96, 0xF3, 128);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alpha);
        const QColor out = c.step(halfBlue);
        EXPECT_NEAR(out.alphaF(), c.alpha, 1e-3);
        EXPECT_EQ(out.rgb(), halfBlue.rgb()) << "the colour itself stays";
    }
}

TEST(ColorExtension, BlendDarkenMovesTowardsWhiteInDarkAndBlackInLight)
{
    const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.7f);
    const QColor dark = ColorExtension::blendDarken(grey, Brightness::dark, 0.2);
    const QColor light = ColorExtension::blendDarken(grey, Brightness::light, 0.2);
    EXPECT_NEAR(dark.redF(), 0.6, 1e-3);
    EXPECT_NEAR(light.redF(), 0.4, 1e-3);
    EXPECT_NEAR(dark.alphaF(), 0.7, 1e-3);
    EXPECT_EQ(ColorExtension::blendDarken(grey, Brightness::dark, 0).rgba(), grey.rgba());
    EXPECT_EQ(ColorExtension::blendDarken(grey, Brightness::light, 1).rgb(), QColor(Qt::black).rgb());
}

TEST(ColorSchemeExtension, ModalScrimIsTheScrimAtAlpha032)
{
    ColorScheme scheme = schemeOfSeed(0xFF6750A4);
    // Three different channel values, so a mixed-up channel would show.
    scheme.scrim = 0xFF102030;
    EXPECT_EQ(ColorSchemeExtension::modalScrim(scheme).rgb(), QColor(0x10, 0x20, 0x30).rgb());
    EXPECT_NEAR(ColorSchemeExtension::modalScrim(scheme).alphaF(), 0.32, 1e-3);
    scheme.scrim = 0;
    EXPECT_EQ(ColorSchemeExtension::modalScrim(scheme).rgb(), QColor(Qt::black).rgb()) << "black when unset";
}

TEST(ColorSchemeExtension, WarningAndSuccessTurnTowardsThePrimary)
{
    struct Case
    {
        const char *name;
        // The colour before any turning; hue, tone and chroma of the result are judged against it.
        colour::Argb fixed;
        QColor (*of)(const ColorScheme &);
    };
    const Case kinds[] = {
        {"warning", 0xFFFF9800, ColorSchemeExtension::warning},
        {"success", 0xFF4CAF50, ColorSchemeExtension::success},
    };
    // Violet, red, teal and amber seeds: primaries far from the fixed
    // colours and close to them, on either side.
    const colour::Argb seeds[] = {0xFF6750A4, 0xFFD32F2F, 0xFF00897B, 0xFFFFC107};
    for (const Case &kind : kinds) {
        for (const colour::Argb seed : seeds) {
            SCOPED_TRACE(testing::Message() << kind.name << " seed " << std::hex << seed);
            const ColorScheme scheme = schemeOfSeed(seed);
            const Hct fixed = Hct::fromArgb(kind.fixed);
            const Hct primary = Hct::fromArgb(scheme.primary);
            const Hct out = Hct::fromArgb(ui::toArgb(kind.of(scheme)));
            // Half the hue distance, capped at 15 degrees: a primary 20 degrees away turns the
            // colour by 10, one 80 degrees away by 15.
            const double turn = std::min(colour::differenceDegrees(fixed.hue(), primary.hue()) / 2, 15.0);
            // differenceDegrees gives a distance without a sign, so a turn the wrong way would
            // pass here. The next check settles the direction.
            EXPECT_NEAR(colour::differenceDegrees(out.hue(), fixed.hue()), turn, 1.5);
            EXPECT_LT(colour::differenceDegrees(out.hue(), primary.hue()),
                      colour::differenceDegrees(fixed.hue(), primary.hue()))
                << "turned towards the primary, not away";
            EXPECT_NEAR(out.tone(), fixed.tone(), 1);
            // Chroma kept, or as much of it as sRGB holds at the new hue.
            EXPECT_LE(out.chroma(), fixed.chroma() + 1);
            // The lower bound catches a colour washed out far beyond what fitting into sRGB costs.
            EXPECT_GT(out.chroma(), fixed.chroma() * 0.75);
        }
    }
    // A primary equal to the fixed colour leaves it unchanged.
    ColorScheme orange = schemeOfSeed(0xFF6750A4);
    // Only the primary is replaced. The hue distance is then 0 and so is the turn, and the result
    // must match to the bit.
    orange.primary = 0xFFFF9800;
    EXPECT_EQ(ui::toArgb(ColorSchemeExtension::warning(orange)), 0xFFFF9800u);
}

} // namespace
