/*
 * Edits the chosen colour and the colour list by changing a copy of the theme section, so the
 * caller's section stays as it was and must be replaced by the result.
 */
#include "app/models/theme_colors.h"

namespace themecolors {

ThemeProps selected(const ThemeProps &props, std::optional<qint64> color)
{
    return props.copyWith([color](ThemeProps &next) { next.primaryColor = color; });
}

std::optional<ThemeProps> added(const ThemeProps &props, qint64 color)
{
    if (props.primaryColors.contains(color))
        return std::nullopt;
    return props.copyWith([color](ThemeProps &next) { next.primaryColors.append(color); });
}

ThemeProps deleted(const ThemeProps &props, qint64 color)
{
    return props.copyWith([color](ThemeProps &next) {
        // Removal comes first, so the fallback looks at the remaining list: deleting the chosen
        // default colour, listed once, leaves no choice, while a second copy would keep it chosen.
        next.primaryColors.removeOne(color);
        if (next.primaryColor == color) {
            next.primaryColor = next.primaryColors.contains(defaultPrimaryColor) ? std::optional<qint64>(defaultPrimaryColor)
                                                                                 : std::nullopt;
        }
    });
}

ThemeProps reset(const ThemeProps &props)
{
    return props.copyWith([](ThemeProps &next) {
        const ThemeProps defaults;
        next.primaryColor = defaults.primaryColor;
        next.primaryColors = defaults.primaryColors;
        next.schemeVariant = defaults.schemeVariant;
    });
}

} // namespace themecolors
