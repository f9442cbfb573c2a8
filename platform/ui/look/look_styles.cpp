/*
 * Builds each list and header style by copying one entry of the text theme and overriding its
 * height, size or weight, then its colour, so the theme itself stays unchanged.
 */
#include "platform/ui/look/look_styles.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/theme_context.h"

namespace BuildContextExtension {

ui::TextStyle listTitleStyle(const ui::ThemeContext &theme)
{
    return theme.textTheme.bodyLarge.withHeight(1.375).withColor(ui::toQColor(theme.colorScheme.onSurface));
}

ui::TextStyle listSubtitleStyle(const ui::ThemeContext &theme)
{
    return theme.textTheme.bodyMedium.withHeight(20.0 / 14)
        .withColor(ui::toQColor(theme.colorScheme.onSurfaceVariant));
}

ui::TextStyle listCaptionStyle(const ui::ThemeContext &theme)
{
    // The height multiple is kept, so in the standard scale size 12 becomes 13 and the line grows
    // from 16 to about 17.3.
    return theme.textTheme.bodySmall.adjustSize(1).withColor(ui::toQColor(theme.colorScheme.onSurfaceVariant));
}

ui::TextStyle sectionHeaderStyle(const ui::ThemeContext &theme)
{
    return theme.textTheme.labelLarge.withWeight(600).withColor(
        ColorExtension::opacity80(ui::toQColor(theme.colorScheme.onSurfaceVariant)));
}

} // namespace BuildContextExtension
