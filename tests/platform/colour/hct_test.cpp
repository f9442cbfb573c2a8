/*
 * Converts colours to hue, chroma and tone and back, and checks the solver that finds a
 * displayable colour for given coordinates. Known colours and a grid over sRGB test the round
 * trip, while requests beyond the gamut test what is given up. The tonal palette and the hue
 * harmonizing are then measured with the same conversion. Results are 8-bit colours, so most
 * comparisons allow for rounding.
 */
#include "platform/colour/hct.h"
#include "platform/colour/tonal_palette.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace colour;

TEST(Hct, PrimariesAndWhiteHaveTheirPublishedCoordinates)
{
    struct Case
    {
        Argb argb;
        double hue;
        double chroma;
        double tone;
    };
    const Case cases[] = {
        {0xFFFF0000, 27.41, 113.36, 53.23},
        {0xFF00FF00, 142.14, 108.41, 87.74},
        {0xFF0000FF, 282.79, 87.23, 32.30},
        {0xFFFFFFFF, 209.49, 2.87, 100.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.argb);
        const Hct hct = Hct::fromArgb(c.argb);
        EXPECT_NEAR(hct.hue(), c.hue, 0.05);
        EXPECT_NEAR(hct.chroma(), c.chroma, 0.05);
        EXPECT_NEAR(hct.tone(), c.tone, 0.05);
        EXPECT_EQ(hct.toArgb(), c.argb);
    }
    // Only the tone is checked for black, the one coordinate that identifies it.
    EXPECT_NEAR(Hct::fromArgb(0xFF000000).tone(), 0, 1e-9);
}

TEST(Hct, SolvingAColoursOwnCoordinatesGivesItBack)
{
    int worst = 0;
    Argb worstColour = 0;
    // Steps of 17 run from 0 to 255 exactly, which gives 16 levels a channel and 4096 colours,
    // with the corners of the cube among them.
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 17) {
                const Argb argb = argbFromRgb(r, g, b);
                const Hct hct = Hct::fromArgb(argb);
                const Argb solved = solveToArgb(hct.hue(), hct.chroma(), hct.tone());
                const int off = std::max({std::abs(redOf(solved) - r), std::abs(greenOf(solved) - g),
                                          std::abs(blueOf(solved) - b)});
                // Keeping only the worst colour gives one failure that names it, not one for each
                // colour that is off.
                if (off > worst) {
                    worst = off;
                    worstColour = argb;
                }
            }
        }
    }
    EXPECT_LE(worst, 1) << "worst colour " << std::hex << worstColour;
}

TEST(Hct, OutOfGamutRequestsKeepHueAndToneAndLoseChroma)
{
    struct Case
    {
        double hue;
        double chroma;
        double tone;
    };
    const Case cases[] = {
        {120, 200, 50},
        {0, 150, 95},   // near white little chroma is left
        {282, 120, 10}, // deep blue
        {60, 90, 98},
        {250, 200, 70},
    };
    // Little chroma is left near white, so 8-bit rounding moves the hue more.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << ", " << c.chroma << ", " << c.tone);
        const Hct hct = Hct::from(c.hue, c.chroma, c.tone);
        EXPECT_NEAR(hct.tone(), c.tone, 0.5);
        EXPECT_LT(differenceDegrees(hct.hue(), c.hue), 3);
        EXPECT_LT(hct.chroma(), c.chroma);
        // At the edge of sRGB: a slightly stronger colour is not displayable.
        const Hct stronger = Hct::from(c.hue, hct.chroma() + 3, c.tone);
        // If the first answer has chroma 40, asking for 43 must still give less than 42. A solver
        // that stopped well inside the gamut would return the extra 3.
        EXPECT_LT(stronger.chroma(), hct.chroma() + 2);
    }
    const Hct asked = Hct::from(120, 200, 50);
    EXPECT_NEAR(asked.tone(), 50, 0.5);
    // At a middle tone more chroma is left, so the hue is held to 1 degree here and not 3.
    EXPECT_NEAR(asked.hue(), 120, 1);
}

TEST(Hct, GreysAndTheEndsOfTheToneScale)
{
    EXPECT_EQ(solveToArgb(40, 0, 50), argbFromLstar(50)) << "no chroma: grey";
    // Tones 0 and 100 hold only black and white, so the requested chroma of 80 has no effect.
    EXPECT_EQ(solveToArgb(40, 80, 0), 0xFF000000u);
    EXPECT_EQ(solveToArgb(40, 80, 100), 0xFFFFFFFFu);
    // -320 and 400 are both one full turn away from 40.
    EXPECT_EQ(solveToArgb(-320, 40, 60), solveToArgb(40, 40, 60)) << "hues wrap round";
    EXPECT_EQ(solveToArgb(400, 40, 60), solveToArgb(40, 40, 60));
    for (const double tone : {1.0, 25.0, 50.0, 75.0, 99.0}) {
        SCOPED_TRACE(tone);
        const Argb grey = argbFromLstar(tone);
        EXPECT_EQ(redOf(grey), greenOf(grey));
        EXPECT_EQ(greenOf(grey), blueOf(grey));
        EXPECT_NEAR(lstarFromArgb(grey), tone, 0.5);
    }
}

TEST(TonalPalette, KeepsHueAndChromaAcrossTones)
{
    // sRGB holds chroma 36 at this hue from tone 20 to 80; nearer black and
    // white the palette gets what the gamut has.
    const TonalPalette palette(265, 36);
    for (int tone = 20; tone <= 80; tone += 10) {
        SCOPED_TRACE(tone);
        const Hct hct = palette.hct(tone);
        EXPECT_NEAR(hct.tone(), tone, 0.5);
        EXPECT_NEAR(hct.hue(), 265, 2);
        EXPECT_NEAR(hct.chroma(), 36, 1.5);
    }
    // Asking for 36 and for 200 gives the same colour at this tone, as both exceed what sRGB holds
    // there.
    EXPECT_EQ(palette.hct(90).toArgb(), Hct::from(265, 200, 90).toArgb()) << "the strongest chroma at tone 90";
    EXPECT_EQ(palette.tone(100), 0xFFFFFFFFu);
    EXPECT_EQ(palette.tone(0), 0xFF000000u);
    EXPECT_DOUBLE_EQ(TonalPalette(-30, 10).hue(), 330);
}

TEST(Harmonize, TurnsHalfwayTowardsTheSourceAtMostFifteenDegrees)
{
    struct Case
    {
        double designHue;
        double sourceHue;
        double expectedHue;
    };
    const Case cases[] = {
        {100, 120, 110},  // half of 20
        {100, 200, 115},  // capped
        {350, 10, 0},     // across 0, the short way round
        {10, 350, 0},
        {30, 250, 15},    // the short way is down
    };
    // The source has tone 50 and the design colour 60, so the tone check would show a result that
    // took more than hue from the source.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.designHue << " towards " << c.sourceHue);
        const Hct design = Hct::from(c.designHue, 40, 60);
        const Argb source = Hct::from(c.sourceHue, 40, 50).toArgb();
        const Hct out = Hct::fromArgb(harmonize(design.toArgb(), source));
        // An expected hue of 0 may come out as 359.8, which is 0.2 degrees away and not 359.8.
        EXPECT_NEAR(differenceDegrees(out.hue(), c.expectedHue), 0, 1.5) << out.hue();
        EXPECT_NEAR(out.chroma(), design.chroma(), 1);
        EXPECT_NEAR(out.tone(), design.tone(), 0.5);
    }
    // A colour harmonized with itself has no angle to turn and must come back exactly, without
    // rounding drift.
    EXPECT_EQ(harmonize(0xFF4CAF50, 0xFF4CAF50), 0xFF4CAF50u);
}

} // namespace
