/*
 * Checks how colours are ranked from cool to warm, and the complement and analogous colours
 * derived from that ranking. Inputs are built from hue, chroma and tone, and results are judged by
 * distance round the hue circle and by tone, with small tolerances.
 */
#include "platform/colour/temperature.h"

#include <gtest/gtest.h>

namespace {

using namespace colour;

TEST(Temperature, WarmHuesAreWarmerThanCoolOnes)
{
    EXPECT_NEAR(rawTemperature(Hct::fromArgb(0xFF808080)), -0.5, 0.01) << "greys";
    EXPECT_GT(rawTemperature(Hct::from(50, 60, 60)), 0.5) << "orange";
    EXPECT_LT(rawTemperature(Hct::from(250, 60, 60)), -0.5) << "blue";
}

TEST(Temperature, TheComplementSwapsWarmAndCool)
{
    struct Case
    {
        double hue;
        bool warmerComplement;
    };
    const Case cases[] = {{250, true}, {50, false}, {300, true}, {20, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hue);
        const Hct input = Hct::from(c.hue, 50, 60);
        const Hct complement = complementOf(input);
        EXPECT_GT(differenceDegrees(complement.hue(), input.hue()), 60);
        EXPECT_NEAR(complement.tone(), 60, 0.5);
        EXPECT_EQ(rawTemperature(complement) > rawTemperature(input), c.warmerComplement);
    }
}

TEST(Temperature, AnalogousColoursSurroundTheInput)
{
    const Hct input = Hct::from(200, 40, 50);
    const std::vector<Hct> five = analogousOf(input);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[2], input);
    // Counter-clockwise neighbours first, each a step further round.
    EXPECT_GT(sanitizeDegrees(input.hue() - five[1].hue()), 0);
    // Below 180 puts the neighbour on the counter-clockwise side: one at hue 230 would give 200 -
    // 230 = -30, which wraps to 330 and fails.
    EXPECT_LT(sanitizeDegrees(input.hue() - five[1].hue()), 180);
    EXPECT_GT(sanitizeDegrees(five[3].hue() - input.hue()), 0);
    EXPECT_LT(sanitizeDegrees(five[3].hue() - input.hue()), sanitizeDegrees(five[4].hue() - input.hue()));
    for (const Hct &hct : five)
        EXPECT_NEAR(hct.tone(), 50, 0.5);

    // The input stays in the middle, so it moves from index 2 of five to index 1 of three, and its
    // next neighbour from five[3] to three[2].
    const std::vector<Hct> three = analogousOf(input, 3, 6);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1], input);
    EXPECT_GT(differenceDegrees(three[2].hue(), input.hue()), differenceDegrees(five[3].hue(), input.hue()))
        << "coarser steps reach further";
}

} // namespace
