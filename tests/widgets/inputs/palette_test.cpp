/*
 * Checks an HCT colour picker at two levels: first the plain components (hue, chroma, tone), which
 * work out marks, limits and gradients, then the widget that ties them to two sliders, a tone
 * strip and a preview. A user's move goes into the components, and the colour they give is
 * reported to the callback and shown by the preview. A colour set from outside takes the shorter
 * way, to the preview alone. The last test compares painted images in both directions and both
 * looks.
 */
#include "app/widgets/inputs/palette.h"
#include "app/widgets/style/inputs_style.h"

#include "app/widgets/inputs/slider.h"
#include "app/widgets/buttons/theme_box.h"
#include "platform/colour/hct.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace palettetest {

using palette::Components;

// Cells stand ten tones apart, so a tone marks one only when it lies close to a multiple of ten.
// 39.6 is 0.4 away from 40 and marks cell 4, while 61.2 is 1.2 away from 60 and marks none.
TEST(PaletteComponents, ToneCellMarks)
{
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
    // Chroma is stored at blue's limit before the hue moves. The limit depends on hue and tone, so
    // it is asked for again after the change.
    c.chroma = blueMax;
    c.hue = 100;
    const double yellowMax = c.maxChroma();
    ASSERT_LT(yellowMax, blueMax);
    EXPECT_EQ(c.chroma, blueMax) << "the stored chroma stays";
    EXPECT_EQ(c.shownChroma(), yellowMax) << "the thumb sits at the right end";
    EXPECT_EQ(c.toColor(), colour::Hct::from(100, blueMax, 60).toArgb()) << "the displayable colour of the stored chroma";
    // Going back to blue brings the thumb back to its old place. That works only because the lower
    // yellow limit was never written into the stored chroma.
    c.hue = 280;
    EXPECT_EQ(c.shownChroma(), blueMax);
}

TEST(PaletteComponents, Gradients)
{
    // The grey goes through RGB and back, and a grey read from RGB has a small chroma in HCT
    // rather than exactly 0, hence the tolerance of 3.
    const Components grey = Components::of(colour::Hct::from(0, 0, 60).toArgb());
    EXPECT_NEAR(grey.chroma, 0, 3);
    // Both ends are included: steps of 10 degrees from 0 to 360 make 36 intervals and so 37 stops.
    EXPECT_EQ(grey.hueGradient().size(), 37u);
    EXPECT_EQ(grey.hueGradient().front(), grey.hueGradient().back()) << "0 and 360 are the same hue";
    const Components red{.hue = 25, .chroma = 80, .tone = 50};
    const auto chroma = red.chromaGradient();
    ASSERT_EQ(chroma.size(), 25u);
    EXPECT_NEAR(colour::Hct::fromArgb(chroma.front()).chroma(), 0, 3) << "a grey";
    EXPECT_NEAR(colour::Hct::fromArgb(chroma.back()).chroma(), red.maxChroma(), 1);
    const auto tones = red.toneColors();
    // One colour for each cell, tones 0, 10, up to 100. The ends are pure black and white whatever
    // the hue and chroma are.
    ASSERT_EQ(tones.size(), 11u);
    EXPECT_EQ(tones.front(), 0xFF000000u);
    EXPECT_EQ(tones.back(), 0xFFFFFFFFu);
}

TEST(Palette, EveryChangeReachesTheColour)
{
    ScreenScene scene("widgets");
    const colour::Argb grey = colour::Hct::from(0, 0, 60).toArgb();
    auto *palette = new Palette(grey);
    std::vector<colour::Argb> reported;
    palette->onColorChanged([&](colour::Argb argb) { reported.push_back(argb); });
    scene.mount(palette, QSize(300, 300));
    // Cells count from 0, so cell 6 stands for tone 60 and cell 3, clicked below, for tone 30. An
    // alpha of 0.9 is the mark of the selected cell.
    ASSERT_EQ(palette->toneStrip()->outlineAlpha(6), 0.9) << "tone 60 is marked";

    // A click on the tone strip's cell for 30.
    QWidget *cell = palette->toneStrip()->cell(3);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    // One click gives exactly one report: bringing the other controls into line must not be told
    // as a further change.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(palette->components().tone, 30);
    EXPECT_EQ(reported.back(), palette->color());
    EXPECT_EQ(palette->preview()->primaryColor(), palette->color()) << "the preview follows";
    EXPECT_EQ(palette->toneStrip()->outlineAlpha(3), 0.9);
    EXPECT_EQ(palette->toneStrip()->outlineAlpha(6), 0);

    // Keyboard steps on the hue slider write too.
    palette->hueSlider()->setFocus();
    QTest::keyClick(palette->hueSlider(), Qt::Key_Right);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_GT(palette->components().hue, 0);
    EXPECT_EQ(reported.back(), palette->components().toColor());
}

TEST(Palette, StartsAtTheGivenComponentsOrAtTheColoursOwn)
{
    ScreenScene scene("widgets");
    // A grey held in HCT keeps hue 0; a colour given as RGB keeps its hue.
    auto *grey = new Palette(Components{.hue = 0, .chroma = 0, .tone = 60});
    auto *blue = new Palette(colour::Hct::from(280, 40, 50).toArgb());
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(grey);
    layout->addWidget(blue);
    scene.mount(column, QSize(300, 600));
    EXPECT_EQ(grey->hueSlider()->value(), 0);
    EXPECT_EQ(grey->chromaSlider()->value(), 0);
    EXPECT_EQ(grey->color(), colour::Hct::from(0, 0, 60).toArgb());
    EXPECT_EQ(grey->preview()->primaryColor(), grey->color());
    // The hue is worked out from 8-bit channels, so it comes back near 280, not exactly on it.
    EXPECT_NEAR(blue->hueSlider()->value(), 280, 1);
    EXPECT_EQ(blue->color(), colour::Hct::from(280, 40, 50).toArgb()) << "the given colour, not a round trip";
    EXPECT_EQ(blue->preview()->primaryColor(), blue->color());
}

TEST(Palette, HueChangeKeepsTheStoredChroma)
{
    ScreenScene scene("widgets");
    // Chroma 200 cannot be displayed here, so the conversion to RGB lowers it. The stored chroma
    // is therefore read back from the palette and not taken as 200.
    auto *palette = new Palette(colour::Hct::from(280, 200, 60).toArgb());
    scene.mount(palette, QSize(300, 300));
    const double blueChroma = palette->components().chroma;
    palette->hueSlider()->setValue(100);
    // A user move to hue 100, where the strongest chroma is lower.
    palette->hueSlider()->setFocus();
    // The step leaves the hue below 100, so the checks that follow use the hue held by the
    // components instead of assuming 100.
    QTest::keyClick(palette->hueSlider(), Qt::Key_Left);
    const palette::Components now = palette->components();
    ASSERT_LT(now.maxChroma(), blueChroma);
    EXPECT_EQ(now.chroma, blueChroma);
    EXPECT_EQ(palette->chromaSlider()->value(), palette->chromaSlider()->maximum()) << "the thumb at the right end";
    EXPECT_EQ(palette->color(), colour::Hct::from(now.hue, blueChroma, now.tone).toArgb());
}

TEST(Palette, FocusedCellShowsTheThinOutline)
{
    ScreenScene scene("widgets");
    auto *palette = new Palette(colour::Hct::from(120, 40, 43).toArgb());
    scene.mount(palette, QSize(300, 300));
    // Keyboard focus is real only in an active window, and the thin outline depends on it.
    kittest::activate(scene.window());
    for (int i = 0; i < defaultPalette.toneCells; ++i)
        EXPECT_EQ(palette->toneStrip()->outlineAlpha(i), 0) << "tone 43 marks no cell";
    palette->toneStrip()->cell(2)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(palette->toneStrip()->outlineAlpha(2), 0.5);
    // Space selects the focused cell, which then is both focused and selected. The stronger 0.9
    // must replace the 0.5.
    QTest::keyClick(palette->toneStrip()->cell(2), Qt::Key_Space);
    EXPECT_EQ(palette->toneStrip()->outlineAlpha(2), 0.9) << "selected wins over focused";
}

TEST(Palette, ColourFromOutsideMovesOnlyThePreview)
{
    ScreenScene scene("widgets");
    auto *palette = new Palette(colour::Hct::from(0, 0, 60).toArgb());
    scene.mount(palette, QSize(300, 300));
    const palette::Components before = palette->components();
    const colour::Argb pink = 0xFFE91E63;
    // Pink differs from the grey in hue, chroma and tone, so writing back any one of them would
    // break the comparison of the components.
    palette->setColor(pink);
    EXPECT_EQ(palette->components(), before);
    EXPECT_EQ(palette->preview()->primaryColor(), pink);
}

TEST(Palette, Goldens)
{
    struct Case
    {
        const char *name;
        colour::Argb color;
    };
    const Case cases[] = {
        {"palette-grey", colour::Hct::from(0, 0, 60).toArgb()},
        {"palette-saturated", colour::Hct::from(25, 84, 50).toArgb()},
        // Far outside the gamut at this tone: the chroma thumb at its end.
        {"palette-out-of-gamut", colour::Hct::from(150, 200, 90).toArgb()},
    };
    for (const Case &c : cases) {
        for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            // Each pass needs its own scene, because expectLightThenDark leaves the scene in the
            // dark look. Three colours, two directions and two looks make twelve images.
            ScreenScene scene("widgets");
            auto *page = kittest::pageIn(direction);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new Palette(c.color));
            // The stretch takes the spare height, so the palette is not pulled taller than it
            // wants to be.
            column->addStretch(1);
            scene.mount(page, QSize(300, 320));
            kittest::expectLightThenDark(scene, c.name, direction);
        }
    }
}

} // namespace palettetest
