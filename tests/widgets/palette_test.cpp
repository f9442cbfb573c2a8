/*
 * Checks the arithmetic behind a colour picker that works in hue, chroma and tone: which tone cell
 * is marked, how much chroma can be shown, and the colours along each slider. Components keeps the
 * chroma it was given and works out the displayable amount from the current hue and tone, so the
 * tests change one field and read the derived values again.
 */
#include "app/widgets/palette.h"

#include "platform/colour/hct.h"

#include <gtest/gtest.h>

namespace palettetest {

using palette::Components;

TEST(PaletteComponents, ToneCellMarks)
{
    // Cells stand ten tones apart. 39.6 is 0.4 from 40 and still marks cell 4, while 61.2 is 1.2
    // from 60 and marks none.
    const std::vector<std::pair<double, std::optional<int>>> cases = {
        {0, 0}, {40, 4}, {39.6, 4}, {100, 10}, {43, std::nullopt}, {55, std::nullopt}, {61.2, std::nullopt}};
    for (const auto &[tone, cell] : cases)
        EXPECT_EQ((Components{.hue = 120, .chroma = 30, .tone = tone}.selectedToneCell()), cell) << tone;
}

TEST(PaletteComponents, StoredChromaOutlivesALowerMaximum)
{
    // Blue reaches far more chroma at tone 60 than yellow does.
    Components c{.hue = 280, .chroma = 0, .tone = 60};
    const double blueMax = c.maxChroma();
    c.chroma = blueMax;
    c.hue = 100;
    const double yellowMax = c.maxChroma();
    ASSERT_LT(yellowMax, blueMax);
    EXPECT_EQ(c.chroma, blueMax) << "the stored chroma stays";
    EXPECT_EQ(c.shownChroma(), yellowMax) << "the thumb sits at the right end";
    EXPECT_EQ(c.toColor(), colour::Hct::from(100, blueMax, 60).toArgb()) << "the displayable colour of the stored chroma";
    c.hue = 280;
    // Going back to the first hue brings the full chroma back, because the narrower hue never
    // overwrote the stored value.
    EXPECT_EQ(c.shownChroma(), blueMax);
}

TEST(PaletteComponents, Gradients)
{
    const Components grey = Components::of(colour::Hct::from(0, 0, 60).toArgb());
    // A grey read back from 8-bit ARGB does not have a chroma of exactly 0, hence the margin of 3.
    EXPECT_NEAR(grey.chroma, 0, 3);
    // 37 stops are what steps of 10 degrees give with both ends counted: 360 / 10 + 1.
    EXPECT_EQ(grey.hueGradient().size(), 37u);
    EXPECT_EQ(grey.hueGradient().front(), grey.hueGradient().back()) << "0 and 360 are the same hue";
    const Components red{.hue = 25, .chroma = 80, .tone = 50};
    const auto chroma = red.chromaGradient();
    ASSERT_EQ(chroma.size(), 25u);
    EXPECT_NEAR(colour::Hct::fromArgb(chroma.front()).chroma(), 0, 3) << "a grey";
    EXPECT_NEAR(colour::Hct::fromArgb(chroma.back()).chroma(), red.maxChroma(), 1);
    const auto tones = red.toneColors();
    // Eleven colours match tone cells 0 to 10, from black at tone 0 to white at tone 100.
    ASSERT_EQ(tones.size(), 11u);
    EXPECT_EQ(tones.front(), 0xFF000000u);
    EXPECT_EQ(tones.back(), 0xFFFFFFFFu);
}

} // namespace palettetest
