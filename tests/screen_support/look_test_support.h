#pragma once

// A theme made of plain values for the look's tests: one seed, the standard
// type scale in DejaVu Sans (installed with fontconfig's defaults).

#include "platform/colour/color_scheme.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/theme_context.h"

namespace looktest {

inline constexpr colour::Argb kLookSeed = 0xFF6750A4;

inline ui::ThemeContext themeOf(colour::Brightness brightness, colour::Argb seed = kLookSeed)
{
    ui::ThemeContext theme;
    theme.colorScheme = colour::ColorScheme::fromSeed(seed, brightness, colour::SchemeVariant::tonalSpot);
    theme.textTheme =
        ui::TextTheme::standard({QStringLiteral("DejaVu Sans")}, ui::toQColor(theme.colorScheme.onSurface));
    theme.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return theme;
}

} // namespace looktest
