/*
 * Checks colours and text styles derived from a theme context. CommonTheme is compared by HCT tone
 * with the scheme's own containers, in both brightnesses and across two seeds. The list and
 * section styles are compared with the text theme and scheme colours they build on.
 */
#include "platform/ui/look/common_theme.h"
#include "platform/ui/look/look_styles.h"

#include "platform/colour/hct.h"

#include "tests/screen_support/look_test_support.h"

#include <gtest/gtest.h>

namespace {


double toneOfColor(const QColor &color)
{
    return colour::Hct::fromArgb(ui::toArgb(color)).tone();
}

TEST(CommonTheme, DerivedContainersBlendAwayFromTheBackground)
{
    struct Case
    {
        colour::Brightness brightness;
        // The derived colour is lighter in a dark theme, darker in a light one.
        int sign;
    };
    for (const Case c : {Case{colour::Brightness::dark, 1}, Case{colour::Brightness::light, -1}}) {
        const ui::ThemeContext context = looktest::themeOf(c.brightness);
        CommonTheme theme(context, 1.1);
        const QColor secondary = ui::toQColor(context.colorScheme.secondaryContainer);
        const QColor primary = ui::toQColor(context.colorScheme.primaryContainer);
        EXPECT_GT(c.sign * (toneOfColor(theme.darken2SecondaryContainer()) - toneOfColor(secondary)), 5);
        EXPECT_GT(c.sign * (toneOfColor(theme.darken3PrimaryContainer()) - toneOfColor(primary)), 8);
        // Reading the colour twice must give the same value.
        EXPECT_EQ(theme.darken2SecondaryContainer(), theme.darken2SecondaryContainer());
        EXPECT_DOUBLE_EQ(theme.textScale(), 1.1);
    }
    // Another scheme, another theme: nothing carried over.
    CommonTheme red(looktest::themeOf(colour::Brightness::light, 0xFFD32F2F), 1);
    // The red theme still exists while this one derives its colour, so a value shared between
    // instances would show up as equal.
    CommonTheme violet(looktest::themeOf(colour::Brightness::light), 1);
    EXPECT_NE(red.darken3PrimaryContainer(), violet.darken3PrimaryContainer());
}

TEST(LookStyles, ListAndSectionStyles)
{
    const ui::ThemeContext theme = looktest::themeOf(colour::Brightness::dark);
    const QColor onSurface = ui::toQColor(theme.colorScheme.onSurface);
    const QColor variant = ui::toQColor(theme.colorScheme.onSurfaceVariant);

    const ui::TextStyle title = BuildContextExtension::listTitleStyle(theme);
    EXPECT_EQ(title.fontSize, theme.textTheme.bodyLarge.fontSize);
    EXPECT_EQ(title.height, 1.375);
    EXPECT_EQ(title.color, onSurface);

    const ui::TextStyle subtitle = BuildContextExtension::listSubtitleStyle(theme);
    EXPECT_EQ(subtitle.fontSize, theme.textTheme.bodyMedium.fontSize);
    EXPECT_DOUBLE_EQ(*subtitle.height, 1.4285714285714286);
    EXPECT_EQ(subtitle.color, variant);

    const ui::TextStyle caption = BuildContextExtension::listCaptionStyle(theme);
    // Sizes are optional, so both are dereferenced to add the one pixel; an unset size would break
    // the precondition.
    EXPECT_EQ(*caption.fontSize, *theme.textTheme.bodySmall.fontSize + 1);
    EXPECT_EQ(caption.color, variant);

    const ui::TextStyle header = BuildContextExtension::sectionHeaderStyle(theme);
    EXPECT_EQ(header.weight, 600);
    EXPECT_EQ(header.fontSize, theme.textTheme.labelLarge.fontSize);
    // The header's colour is the variant made translucent, so comparing whole colours would fail;
    // rgb() leaves the alpha to the next line.
    EXPECT_EQ(header.color->rgb(), variant.rgb());
    EXPECT_NEAR(header.color->alphaF(), 0.8, 1e-3);
}

} // namespace
