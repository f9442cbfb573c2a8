/*
 * Runs the colour, text scale and font commands of SettingsAction against a bare container and
 * reads themeSettingProvider back after them. The first update fills four fields with chosen
 * values, and kept records the result, so keptFields can show that the colour commands leave those
 * fields alone. The steps build on each other: red is added, selected and deleted in turn, so
 * their order matters.
 */
#include "app/models/appearance_props.h"
#include "app/actions/settings_action.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

namespace themecolorsactionstest {

// Both are opaque 0xAARRGGBB values: 4278430196 is 0xFF03A9F4 and 4294901760 is 0xFFFF0000.
constexpr qint64 blue = 4278430196;
constexpr qint64 red = 4294901760;

// Each colour command is one update of the theme section that keeps the
// fields it does not name; a refused add stores nothing.
TEST(ThemeColorActions, WriteTheirFieldsAndKeepTheRest)
{
    cells::ProviderContainer container;
    int changes = 0;
    const cells::Subscription sub = container.listen(themeSettingProvider, [&changes](const auto &) { ++changes; });
    SettingsAction &settings = *container.read(settingsActionProvider);
    container.notifier(themeSettingProvider).update([](const ThemeProps &p) {
        return p.copyWith([](ThemeProps &next) {
            next.themeMode = ThemeMode::light;
            next.pureBlack = true;
            next.textScale = TextScale{.enable = true, .scale = 1.2};
            next.fontFamily = QStringLiteral("DejaVu Serif");
        });
    });
    const ThemeProps kept = container.read(themeSettingProvider);
    const auto keptFields = [&kept](const ThemeProps &p) {
        return p.themeMode == kept.themeMode && p.pureBlack == kept.pureBlack && p.textScale == kept.textScale
               && p.fontFamily == kept.fontFamily;
    };

    // Drops the count from the set-up update, so that only the refused add is measured.
    changes = 0;
    EXPECT_FALSE(settings.addPrimaryColor(blue));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(settings.addPrimaryColor(red));
    // An added colour goes to the end of the list and is not selected by the add.
    EXPECT_EQ(container.read(themeSettingProvider).primaryColors.last(), red);
    EXPECT_EQ(container.read(themeSettingProvider).primaryColor, defaultPrimaryColor);

    settings.selectPrimaryColor(red);
    settings.setSchemeVariant(DynamicSchemeVariant::vibrant);
    EXPECT_EQ(container.read(themeSettingProvider).primaryColor, red);
    // Red is the selected colour here, so deleting it must also move the selection back to the
    // default.
    settings.deletePrimaryColor(red);
    EXPECT_EQ(container.read(themeSettingProvider).primaryColor, defaultPrimaryColor);
    EXPECT_FALSE(container.read(themeSettingProvider).primaryColors.contains(red));
    EXPECT_TRUE(keptFields(container.read(themeSettingProvider)));

    settings.resetThemeColors();
    const ThemeProps reset = container.read(themeSettingProvider);
    EXPECT_EQ(reset.schemeVariant, DynamicSchemeVariant::content);
    EXPECT_EQ(reset.primaryColors, defaultPrimaryColors());
    EXPECT_TRUE(keptFields(reset));

    // Run last, as these two change fields that keptFields compares.
    settings.setTextScale(TextScale{.enable = false, .scale = 1.4});
    settings.setFontFamily(std::nullopt);
    const ThemeProps last = container.read(themeSettingProvider);
    EXPECT_EQ(last.textScale, (TextScale{.enable = false, .scale = 1.4}));
    EXPECT_EQ(last.fontFamily, std::nullopt);
    EXPECT_EQ(last.themeMode, ThemeMode::light);
}

} // namespace themecolorsactionstest
