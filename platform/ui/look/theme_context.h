#pragma once

// What the look derives its colours, styles and text layout from: the
// colour scheme, the type scale and the locale of the theme in force.
// Plain values, so that a theme can be built, compared and handed to
// painters and measurers without any widget.

#include "platform/colour/color_scheme.h"
#include "platform/ui/look/text_style.h"

#include <QLocale>

namespace ui {

struct ThemeContext
{
    colour::ColorScheme colorScheme;
    TextTheme textTheme;
    QLocale locale;

    [[nodiscard]] colour::Brightness brightness() const { return colorScheme.brightness; }

    friend bool operator==(const ThemeContext &, const ThemeContext &) = default;
};

} // namespace ui
