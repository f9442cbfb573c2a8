/*
 * Exercises the colour section of the theme page through its own widgets and checks both what the
 * widgets show and what ends up in the stored theme. ColorScene adds swatch lookup and gestures to
 * ThemeScene; a gesture is followed by settle(), so that the expectations read the state after the
 * change has gone through. Two things are followed side by side: the chosen colour, which is
 * stored, and the mark of removal mode, which belongs to the item. Questions are answered from a
 * script set before the button is pressed, while the palette and variant dialogs are really opened
 * and driven.
 */
#include "app/views/theme/primary_color_item.h"

#include "app/views/theme/palette_dialog.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/theme_box.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/palette.h"
#include "app/widgets/inputs/slider.h"
#include "platform/colour/hct.h"
#include "tests/support/await_task.h"
#include "tests/views/theme/theme_scene.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace primarycoloritemtest {

using namespace std::chrono_literals;
using themescene::ThemeScene;

// Opaque ARGB values, held in 64 bits because an alpha of FF does not fit a positive 32-bit int.
// Tests look all three up in a scene with the default list, so they have to stay among
// defaultPrimaryColors().
constexpr qint64 brown = 0xFF795548;
constexpr qint64 blue = 0xFF03A9F4;
constexpr qint64 yellow = 0xFFFFFF00;

struct ColorScene : ThemeScene
{
    [[nodiscard]] PrimaryColorItem *item() const { return page->primaryColorItem(); }
    // An empty `color` finds the none swatch, since two empty optionals compare equal. A colour
    // that is not listed gives null, which the deletion test relies on; the gestures below
    // dereference the result, so their colour must be listed.
    [[nodiscard]] PrimaryColorTile *tile(std::optional<qint64> color) const
    {
        for (PrimaryColorTile *tile : item()->grid()->tiles())
            if (tile->color() == color)
                return tile;
        return nullptr;
    }
    void rightClick(std::optional<qint64> color)
    {
        QTest::mouseClick(tile(color)->box(), Qt::RightButton);
        settle();
    }
    void longPress(std::optional<qint64> color)
    {
        QTest::mousePress(tile(color)->box(), Qt::LeftButton);
        // The hold is simulated by moving the scene's clock between press and release. Releasing
        // without that step would make it a tap, which selects the swatch instead of marking it.
        scene.clock().advance(600ms);
        QTest::mouseRelease(tile(color)->box(), Qt::LeftButton);
        settle();
    }
    void press(Button *button)
    {
        button->click();
        settle();
    }
    // Presses `button` and waits until the question it asks is answered;
    // the item resumes from the event loop after the answer, so what it
    // does then is done once the posted events are delivered.
    void pressAndAnswer(Button *button)
    {
        // Counted before the click, so that a question asked earlier in the same scene cannot end
        // the wait. A failed ASSERT_TRUE leaves this helper but not the test that called it, which
        // is why the callers check asked().size() again.
        const qsizetype before = answers.asked().size();
        button->click();
        ASSERT_TRUE(spinUntil([&] { return answers.asked().size() == before + 1; }));
        settle();
    }
    // Removal mode needs all four signs at once: a mark, the cancel button shown, and the variant
    // and add buttons hidden. isVisibleTo() asks about visibility relative to the item, so the
    // answer does not depend on the window being on screen.
    [[nodiscard]] bool removing() const
    {
        return item()->marked().has_value() && item()->cancelButton()->isVisibleTo(item())
               && !item()->variantButton()->isVisibleTo(item()) && !item()->grid()->addButton()->isVisibleTo(item());
    }
};

TEST(PrimaryColorItem, ResetIsOfferedOnlyAwayFromTheDefaults)
{
    const struct
    {
        const char *name;
        std::function<void(ThemeProps &)> change;
        bool isDefault;
    } cases[] = {
        {"defaults", [](ThemeProps &) {}, true},
        {"another seed", [](ThemeProps &p) { p.primaryColor = blue; }, false},
        {"following the desktop", [](ThemeProps &p) { p.primaryColor.reset(); }, false},
        {"another variant", [](ThemeProps &p) { p.schemeVariant = DynamicSchemeVariant::vibrant; }, false},
        {"a colour added", [](ThemeProps &p) { p.primaryColors.append(0xFF112233); }, false},
        {"the list reordered", [](ThemeProps &p) { p.primaryColors.move(0, 1); }, false},
        {"theme mode and text only",
         [](ThemeProps &p) {
             // Mode and text scale are outside what this item resets, so changing them leaves
             // isDefault true and the button hidden.
             p.themeMode = ThemeMode::light;
             p.textScale = TextScale{.enable = true, .scale = 1.2};
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps the changes from adding up; otherwise the last case
        // would still carry the reordered list and could not count as default.
        ColorScene s;
        s.store(c.change);
        EXPECT_EQ(s.item()->content().isDefault, c.isDefault);
        EXPECT_EQ(s.item()->resetButton()->isVisibleTo(s.item()), !c.isDefault);
        // One case alone changes the variant to vibrant; the others keep content, so the label has
        // two possible texts here.
        EXPECT_EQ(s.item()->variantButton()->label(),
                  s.theme().schemeVariant == DynamicSchemeVariant::vibrant ? "Vibrant" : "Content");
    }
}

TEST(PrimaryColorItem, SwatchesFollowTheListAndTheChosenColour)
{
    ColorScene s;
    const auto &tiles = s.item()->grid()->tiles();
    ASSERT_EQ(tiles.front()->color(), std::nullopt);
    QList<qint64> shown;
    // Starts at 1 because the front tile is the none swatch, whose empty colour must not be
    // dereferenced.
    for (std::size_t i = 1; i < tiles.size(); ++i)
        shown.append(*tiles[i]->color());
    EXPECT_EQ(shown, defaultPrimaryColors());
    EXPECT_TRUE(s.tile(defaultPrimaryColor)->box()->isSelected());
    // Assistive technology hears each swatch as a button with its colour and
    // whether it is the chosen one.
    const auto heard = [&s](std::optional<qint64> color) {
        return QAccessible::queryAccessibleInterface(s.tile(color)->box());
    };
    ASSERT_NE(heard(blue), nullptr);
    EXPECT_EQ(heard(blue)->role(), QAccessible::Button);
    EXPECT_EQ(heard(blue)->text(QAccessible::Name), "#03A9F4");
    EXPECT_EQ(heard(std::nullopt)->text(QAccessible::Name), "Follow system");
    EXPECT_TRUE(heard(defaultPrimaryColor)->state().selected);
    EXPECT_FALSE(heard(blue)->state().selected);

    // A tap selects and stores the swatch's colour; the none swatch follows
    // the desktop.
    s.tile(blue)->box()->click();
    s.settle();
    EXPECT_EQ(s.theme().primaryColor, blue);
    EXPECT_TRUE(s.tile(blue)->box()->isSelected());
    // Selection is exclusive: choosing blue has to take the highlight off the default swatch as
    // well as put it on the new one.
    EXPECT_FALSE(s.tile(defaultPrimaryColor)->box()->isSelected());
    s.tile(std::nullopt)->box()->click();
    s.settle();
    EXPECT_EQ(s.theme().primaryColor, std::nullopt);
    EXPECT_TRUE(s.tile(std::nullopt)->box()->isSelected());
}

TEST(PrimaryColorItem, LongPressOrRightClickMarksAndTheNoneSwatchLeaves)
{
    ColorScene s;
    s.rightClick(brown);
    EXPECT_EQ(s.item()->marked(), brown);
    EXPECT_TRUE(s.removing());
    EXPECT_TRUE(s.tile(brown)->deleteTarget()->isVisibleTo(s.item()));
    EXPECT_EQ(s.tile(brown)->deleteTarget()->accessibleName(), "Delete");
    // Reset would be hidden here anyway, as the theme is still at its defaults; the marks below
    // are what change.
    EXPECT_FALSE(s.item()->resetButton()->isVisibleTo(s.item()));

    // Marking another moves the mark.
    s.longPress(blue);
    EXPECT_EQ(s.item()->marked(), blue);
    EXPECT_FALSE(s.tile(brown)->deleteTarget()->isVisibleTo(s.item()));
    EXPECT_TRUE(s.tile(blue)->deleteTarget()->isVisibleTo(s.item()));

    // On the none swatch the gesture only leaves removal mode.
    s.longPress(std::nullopt);
    EXPECT_EQ(s.item()->marked(), std::nullopt);
    EXPECT_TRUE(s.item()->grid()->addButton()->isVisibleTo(s.item()));
    // The long press must not act as a tap too: that would have stored an empty colour, as a click
    // on this swatch does.
    EXPECT_EQ(s.theme().primaryColor, defaultPrimaryColor);

    // From the keyboard: the menu key marks the focused swatch.
    s.tile(yellow)->box()->setFocus();
    QTest::keyClick(s.tile(yellow)->box(), Qt::Key_Menu);
    s.settle();
    EXPECT_EQ(s.item()->marked(), yellow);
    // Leaves removal mode again, so that the next right click starts from the normal state.
    s.press(s.item()->cancelButton());

    // Cancel leaves it too, and so does a tap, which also selects.
    s.rightClick(yellow);
    s.press(s.item()->cancelButton());
    EXPECT_EQ(s.item()->marked(), std::nullopt);
    s.rightClick(yellow);
    // The tap goes to a different swatch than the marked one. That separates the two effects:
    // yellow loses its mark, and brown, which was never marked in this step, becomes the stored
    // colour.
    s.tile(brown)->box()->click();
    s.settle();
    EXPECT_EQ(s.item()->marked(), std::nullopt);
    EXPECT_EQ(s.theme().primaryColor, brown);
}

TEST(PrimaryColorItem, BackInRemovalModeLeavesItAndKeepsThePage)
{
    ColorScene s;
    s.rightClick(blue);
    // The first Back is used up by the item: the mark goes and the route stays. With nothing
    // marked, the second one reaches the page itself.
    s.navigator->maybePop();
    s.settle();
    EXPECT_EQ(s.item()->marked(), std::nullopt);
    EXPECT_EQ(s.navigator->currentRoute()->page(), s.page.data());

    // In normal mode Back leaves the page.
    s.navigator->maybePop();
    s.settle();
    EXPECT_NE(s.navigator->currentRoute()->page(), s.page.data());
}

TEST(PrimaryColorItem, DeleteAsksFirstAndOnlyAConfirmationRemoves)
{
    const struct
    {
        const char *name;
        // Holds a bool when a button was pressed and nothing when the question was closed without
        // a choice. The empty answer must count as a refusal, not as a failed cast or a
        // confirmation.
        std::any answer;
        bool removed;
    } cases[] = {{"confirmed", true, true}, {"declined", false, false}, {"dismissed", std::any(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ColorScene s;
        // Blue is made the chosen colour first, so that the confirmed case removes the very colour
        // in use and has to find a replacement for it.
        s.store([](ThemeProps &p) { p.primaryColor = blue; });
        // Set before the press, because pressAndAnswer() returns after the question has already
        // been asked and answered.
        s.answers.answers = {c.answer};
        s.rightClick(blue);
        s.pressAndAnswer(s.tile(blue)->deleteTarget());
        ASSERT_EQ(s.answers.asked().size(), 1);
        EXPECT_EQ(s.answers.asked().front().text, "Are you sure you want to delete this Color schemes?");
        EXPECT_EQ(s.answers.asked().front().buttons, QStringList({"Cancel", "Confirm"}));
        EXPECT_EQ(s.theme().primaryColors.contains(blue), !c.removed);
        if (c.removed) {
            // The chosen colour went: the default seed, still listed, takes over.
            EXPECT_EQ(s.theme().primaryColor, defaultPrimaryColor);
            EXPECT_EQ(s.item()->marked(), std::nullopt);
            EXPECT_EQ(s.tile(blue), nullptr);
        } else {
            EXPECT_EQ(s.theme().primaryColor, blue);
            // A refusal keeps the mark and removal mode, so the user can still pick another swatch
            // or cancel.
            EXPECT_TRUE(s.removing());
        }
    }
}

TEST(PrimaryColorItem, ResetAsksAndKeepsTheOtherChoices)
{
    for (const bool confirmed : {false, true}) {
        ColorScene s;
        // The first three values are the ones a reset restores; the last three belong to other
        // parts of the page and must come through unchanged. Both groups are moved away from their
        // starting values so that a reset of too much or too little shows.
        s.store([](ThemeProps &p) {
            p.primaryColor = blue;
            p.primaryColors = {blue, yellow};
            p.schemeVariant = DynamicSchemeVariant::rainbow;
            p.themeMode = ThemeMode::light;
            p.pureBlack = true;
            p.fontFamily = QStringLiteral("DejaVu Serif");
        });
        // A copy taken after the setup, so a declined reset can be compared over the whole theme
        // and not just the colour fields.
        const ThemeProps before = s.theme();
        s.answers.answers = {confirmed};
        s.pressAndAnswer(s.item()->resetButton());
        ASSERT_EQ(s.answers.asked().size(), 1);
        EXPECT_EQ(s.answers.asked().front().text, "Are you sure you want to reset?");
        const ThemeProps after = s.theme();
        if (!confirmed) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(after.primaryColor, defaultPrimaryColor);
        EXPECT_EQ(after.primaryColors, defaultPrimaryColors());
        EXPECT_EQ(after.schemeVariant, DynamicSchemeVariant::content);
        EXPECT_EQ(after.themeMode, ThemeMode::light);
        EXPECT_TRUE(after.pureBlack);
        EXPECT_EQ(after.fontFamily, before.fontFamily);
        // Hidden although mode, black and font still differ from a fresh theme: those do not count
        // as a departure from the defaults here.
        EXPECT_FALSE(s.item()->resetButton()->isVisibleTo(s.item()));
    }
}

TEST(PrimaryColorItem, AddTakesThePaletteColourOnceAndWarnsAboutAListedOne)
{
    ColorScene s;
    const ThemeProps before = s.theme();
    s.press(s.item()->grid()->addButton());
    auto *dialog = s.openDialog<PaletteDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Palette");
    // A neutral grey of tone 60.
    EXPECT_EQ(dialog->color(), colour::Hct::from(0, 0, 60).toArgb());
    const QColor start = QColor::fromRgba(dialog->color());
    // Adds the red-green and green-blue differences, leaving room for rounding to whole channel
    // values: 145, 145, 146 gives 1 and still counts as grey.
    EXPECT_LE(std::abs(start.red() - start.green()) + std::abs(start.green() - start.blue()), 2) << "grey";
    // Converting to 8-bit channels and back shifts the tone slightly, hence the half-unit
    // tolerance instead of equality.
    EXPECT_NEAR(colour::Hct::fromArgb(dialog->color()).tone(), 60, 0.5);
    // The sliders sit at hue 0 and chroma 0, not at the hue the grey's RGB
    // converts back to.
    EXPECT_EQ(dialog->palette()->components(), (palette::Components{.hue = 0, .chroma = 0, .tone = 60}));
    EXPECT_EQ(dialog->palette()->hueSlider()->value(), 0);
    EXPECT_EQ(dialog->palette()->chromaSlider()->value(), 0);
    EXPECT_EQ(dialog->palette()->toneStrip()->outlineAlpha(6), 0.9) << "tone 60 is marked";
    EXPECT_EQ(dialog->palette()->color(), dialog->color());
    EXPECT_EQ(dialog->palette()->width(), 300);

    dialog->cancel();
    s.settle();
    EXPECT_EQ(s.openDialog<PaletteDialog>(), nullptr);
    // Cancelling must leave the whole theme as it was, list and chosen colour alike.
    EXPECT_EQ(s.theme(), before);

    s.press(s.item()->grid()->addButton());
    // Read while the dialog is open, as openDialog() gives null once it has closed. The widening
    // to qint64 matches the type the theme's list holds.
    const qint64 grey = qint64(s.openDialog<PaletteDialog>()->color());
    s.openDialog<PaletteDialog>()->confirm();
    s.settle();
    EXPECT_EQ(s.theme().primaryColors.last(), grey);
    EXPECT_EQ(s.theme().primaryColor, defaultPrimaryColor) << "the new colour is not selected";
    ASSERT_NE(s.tile(grey), nullptr);
    EXPECT_FALSE(s.tile(grey)->box()->isSelected());
    EXPECT_TRUE(s.dialogs.notices().isEmpty());

    const ThemeProps added = s.theme();
    // The palette opens on the same grey again, so confirming it untouched offers a colour that
    // was added a moment ago. The list must stay free of duplicates, and the user gets one warning
    // in place of a silent refusal.
    s.press(s.item()->grid()->addButton());
    s.openDialog<PaletteDialog>()->confirm();
    s.settle();
    EXPECT_EQ(s.theme(), added);
    ASSERT_EQ(s.dialogs.notices().size(), 1);
    EXPECT_EQ(s.dialogs.notices().front().text, "Color schemes already exists");
    EXPECT_EQ(s.dialogs.notices().front().level, MessageLevel::warning);
}

TEST(PrimaryColorItem, VariantDialogListsTheNineVariantsAndStoresThePick)
{
    ColorScene s;
    s.press(s.item()->variantButton());
    auto *dialog = s.openDialog<OptionsDialogBase>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Color schemes");
    ASSERT_EQ(dialog->rowCount(), 9);
    // The index counts from zero, so 6 is the seventh row.
    EXPECT_EQ(dialog->currentIndex(), 6) << "content is the seventh";
    dialog->select(0);
    s.settle();
    EXPECT_EQ(s.theme().schemeVariant, DynamicSchemeVariant::tonalSpot);
    EXPECT_EQ(s.item()->variantButton()->label(), "Tonal spot");

    // Closed without a pick: nothing changes.
    s.press(s.item()->variantButton());
    popDialog(s.openDialog<OptionsDialogBase>());
    s.settle();
    // The stored variant is no longer the default at this point, so this also catches a close that
    // falls back to content instead of keeping the earlier pick.
    EXPECT_EQ(s.theme().schemeVariant, DynamicSchemeVariant::tonalSpot);
}

} // namespace primarycoloritemtest
