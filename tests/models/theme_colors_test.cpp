/*
 * Checks the functions that edit the theme's colour list and chosen colour. Each takes a
 * ThemeProps by value or const reference and returns a changed one, so the tests compare whole
 * results and would notice a change in an unrelated field. The last test joins these functions to
 * ThemeColorsSelectorState, which decides whether the colours still count as the default.
 */
#include "app/models/theme_colors.h"
#include "app/models/shell_state.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 blue = 4278430196;
constexpr qint64 red = 4294901760;

// The other fields keep their defaults, so two results differ just where the chosen colour or the
// list differs.
ThemeProps withColors(std::optional<qint64> chosen, QList<qint64> colors)
{
    return ThemeProps{}.copyWith([&](ThemeProps &p) {
        p.primaryColor = chosen;
        p.primaryColors = colors;
    });
}

TEST(ThemeColors, DeleteRemovesTheFirstOccurrenceAndRepairsTheChoice)
{
    struct Case
    {
        const char *name;
        ThemeProps before;
        qint64 color;
        ThemeProps after;
    };
    // The choice changes only when the deleted colour was the chosen one. Deleting chosen blue
    // from blue and default selects the default; from blue and red it leaves no choice, since the
    // default is not listed. Deleting blue from blue, red, blue gives red, blue and keeps the
    // chosen red.
    const Case cases[] = {
        {"chosen colour falls back to the listed default", withColors(blue, {blue, defaultPrimaryColor}), blue,
         withColors(defaultPrimaryColor, {defaultPrimaryColor})},
        {"chosen colour without the default listed leaves none", withColors(blue, {blue, red}), blue,
         withColors(std::nullopt, {red})},
        {"the chosen default itself, removed, leaves none", withColors(defaultPrimaryColor, {defaultPrimaryColor, red}),
         defaultPrimaryColor, withColors(std::nullopt, {red})},
        {"a colour listed twice loses its first occurrence only", withColors(red, {blue, red, blue}), blue,
         withColors(red, {red, blue})},
        {"another colour keeps the choice", withColors(red, {blue, red}), blue, withColors(red, {red})},
        {"none chosen stays none", withColors(std::nullopt, {blue}), blue, withColors(std::nullopt, {})},
        {"an absent colour changes nothing", withColors(red, {red}), blue, withColors(red, {red})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(themecolors::deleted(c.before, c.color), c.after) << c.name;
}

TEST(ThemeColors, AddAppendsWithoutSelectingAndRefusesAListedColour)
{
    const ThemeProps before = withColors(red, {red});
    // Blue goes to the end of the list while red stays chosen; selecting is a separate step.
    EXPECT_EQ(themecolors::added(before, blue), withColors(red, {red, blue}));
    // An empty result means the colour was already listed, so callers must check it before use.
    EXPECT_FALSE(themecolors::added(before, red).has_value());
    // Choosing no colour leaves the list alone.
    EXPECT_EQ(themecolors::selected(before, std::nullopt), withColors(std::nullopt, {red}));
}

TEST(ThemeColors, ResetKeepsEverythingButTheThreeColourFields)
{
    // Fields outside the colours are set away from their defaults as well, otherwise a reset that
    // cleared them too would go unnoticed.
    const ThemeProps changed = ThemeProps{}.copyWith([](ThemeProps &p) {
        p.primaryColor = blue;
        p.primaryColors = {blue};
        p.schemeVariant = DynamicSchemeVariant::vibrant;
        p.themeMode = ThemeMode::light;
        p.pureBlack = true;
        p.sidebarBlur = false;
        p.textScale = TextScale{.enable = true, .scale = 1.2};
        p.fontFamily = QStringLiteral("DejaVu Serif");
    });
    const ThemeProps expected = changed.copyWith([](ThemeProps &p) {
        p.primaryColor = defaultPrimaryColor;
        p.primaryColors = defaultPrimaryColors();
        p.schemeVariant = DynamicSchemeVariant::content;
    });
    EXPECT_EQ(themecolors::reset(changed), expected);
}

TEST(ThemeColors, DefaultHoldsOnlyForTheDefaultColourFields)
{
    // Passes the three colour fields to the selector state, leaving out the rest of the theme.
    const auto isDefault = [](const ThemeProps &p) {
        return ThemeColorsSelectorState::of(p.primaryColor, p.primaryColors, p.schemeVariant).isDefault;
    };
    const ThemeProps defaults;
    EXPECT_TRUE(isDefault(defaults));
    EXPECT_TRUE(isDefault(themecolors::reset(withColors(blue, {blue}))));
    // Each entry departs from the defaults in one colour field, so a comparison that skipped a
    // field would fail under its name.
    const std::pair<const char *, ThemeProps> changes[] = {
        {"colour", themecolors::selected(defaults, blue)},
        {"no colour", themecolors::selected(defaults, std::nullopt)},
        {"list", *themecolors::added(defaults, red)},
        {"variant", defaults.copyWith([](ThemeProps &p) { p.schemeVariant = DynamicSchemeVariant::tonalSpot; })},
    };
    for (const auto &[name, props] : changes)
        EXPECT_FALSE(isDefault(props)) << name;
}

} // namespace
