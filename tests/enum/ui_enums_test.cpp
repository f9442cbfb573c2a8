/*
 * Checks the constant choices the interface is built on: colour roles per message level and record
 * tone, layout breakpoints, list positions, and settings data. The colour tests run tables of
 * expected roles through the lookup functions, so no concrete colour value is involved. The other
 * tests probe boundary values or walk whole enums. No state passes between tests.
 */
#include "app/enum/settings_enums.h"
#include "app/enum/ui_enums.h"

#include <gtest/gtest.h>

namespace {

using R = ColorRole;

TEST(MessageLevelColours, FollowTheSchemeRoles)
{
    struct Case
    {
        MessageLevel level;
        R container;
        R content;
        R icon;
    };
    // Info, success and warning share container and text roles and differ just in the icon; error
    // switches all three to the error container pair.
    const Case cases[] = {
        {MessageLevel::info, R::surfaceContainerHigh, R::onSurfaceVariant, R::onSurfaceVariant},
        {MessageLevel::success, R::surfaceContainerHigh, R::onSurfaceVariant, R::primary},
        {MessageLevel::warning, R::surfaceContainerHigh, R::onSurfaceVariant, R::tertiary},
        {MessageLevel::error, R::errorContainer, R::onErrorContainer, R::onErrorContainer},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(containerColor(c.level), ThemeColor{c.container}) << enumName(c.level).toStdString();
        EXPECT_EQ(contentColor(c.level), ThemeColor{c.content}) << enumName(c.level).toStdString();
        EXPECT_EQ(iconColor(c.level), ThemeColor{c.icon}) << enumName(c.level).toStdString();
    }
}

TEST(RecordToneColours, FollowTheSchemeRoles)
{
    struct Case
    {
        RecordTone tone;
        // An empty optional means the tone has no accent or tint of its own, which the lookup must
        // report as nullopt and not as some neutral colour.
        std::optional<ThemeColor> accent;
        std::optional<ThemeColor> tint;
        R label;
        R labelContainer;
    };
    // Muted and neutral differ in their label roles alone. Warning and error tint with 0.2 beside
    // the role, while their label container uses the same role without it.
    const Case cases[] = {
        {RecordTone::muted, std::nullopt, std::nullopt, R::outline, R::surfaceContainerHigh},
        {RecordTone::neutral, std::nullopt, std::nullopt, R::onSurfaceVariant, R::surfaceContainerHighest},
        {RecordTone::warning, ThemeColor{R::tertiary}, ThemeColor{R::tertiaryContainer, 0.2}, R::onTertiaryContainer,
         R::tertiaryContainer},
        {RecordTone::error, ThemeColor{R::error}, ThemeColor{R::errorContainer, 0.2}, R::onErrorContainer,
         R::errorContainer},
    };
    for (const auto &c : cases) {
        const auto name = enumName(c.tone).toStdString();
        EXPECT_EQ(accentColor(c.tone), c.accent) << name;
        EXPECT_EQ(tintColor(c.tone), c.tint) << name;
        EXPECT_EQ(labelColor(c.tone), ThemeColor{c.label}) << name;
        EXPECT_EQ(labelContainerColor(c.tone), ThemeColor{c.labelContainer}) << name;
    }
}

TEST(LayoutRules, ViewModeAndItemPosition)
{
    // Upper bounds are inclusive: 600 is still mobile and 600.5 already laptop, 840 is still
    // laptop and 841 desktop. The fractional width catches a lookup that truncates to whole
    // numbers.
    const std::pair<double, ViewMode> widths[] = {
        {0, ViewMode::mobile},   {600, ViewMode::mobile},  {600.5, ViewMode::laptop},
        {840, ViewMode::laptop}, {841, ViewMode::desktop},
    };
    for (const auto &[width, mode] : widths)
        EXPECT_EQ(viewModeForWidth(width), mode) << width;

    // Arguments are the index and the item count. A single item is first and last at once, so it
    // gets its own value; with three items, index 2 is the end.
    EXPECT_EQ(itemPositionOf(0, 1), ItemPosition::startAndEnd);
    EXPECT_EQ(itemPositionOf(0, 3), ItemPosition::start);
    EXPECT_EQ(itemPositionOf(1, 3), ItemPosition::middle);
    EXPECT_EQ(itemPositionOf(2, 3), ItemPosition::end);
}

TEST(SettingsChoices, ConstantData)
{
    EXPECT_EQ(fontSize(EditorFontSize::standard), 16);
    EXPECT_EQ(fontSize(EditorFontSize::large), 18);
    EXPECT_EQ(fontSize(EditorFontSize::extraLarge), 20);

    for (const DashboardWidget widget : enumValues<DashboardWidget>()) {
        const bool androidOnly = widget == DashboardWidget::vpnButton;
        const bool desktopOnly = widget == DashboardWidget::tunButton || widget == DashboardWidget::systemProxyButton;
        // The nested choice gives 1 platform for the VPN button, 3 for the TUN and system proxy
        // buttons, and 4 for the remaining widgets.
        EXPECT_EQ(platforms(widget).size(), androidOnly ? 1 : desktopOnly ? 3 : 4) << enumName(widget).toStdString();
        // Holds on a desktop build, where the Android-only button is the one not offered.
        EXPECT_EQ(isOfferedHere(widget), !androidOnly) << enumName(widget).toStdString();
    }
    EXPECT_FALSE(platforms(DashboardWidget::tunButton).contains(SupportPlatform::Android));
}

TEST(IpQualitySource, HostLabels)
{
    for (const IpQualitySource source : enumValues<IpQualitySource>()) {
        const QString host = label(source);
        // A label has to be a bare host: the dot asks for a domain, and the slash check rejects a
        // full URL or a path.
        EXPECT_TRUE(host.contains(u'.') && !host.contains(u'/')) << host.toStdString();
    }
}

} // namespace
