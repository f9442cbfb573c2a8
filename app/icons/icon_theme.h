#pragma once

// What glyph icons below a widget take when they are not told: their size,
// colour, opacity and fill. Buttons, rows and bars set it for their icons;
// everything else of the theme is the look (platform/ui/look/look.h).
//
//   new IconTheme(button, {.size = 20, .color = look.color(&ColorScheme::onPrimary)});
//   const IconThemeData theme = IconTheme::of(icon);   // empty without a scope

#include "platform/ui/scope/scope.h"

#include <QColor>

#include <optional>

struct IconThemeData
{
    std::optional<double> size;
    std::optional<QColor> color;
    // Multiplies the alpha of the colour.
    std::optional<double> opacity;
    // The emphasis of the icons, 0 (outlined) to 1 (filled).
    std::optional<double> fill;

    friend bool operator==(const IconThemeData &, const IconThemeData &) = default;
};

class IconTheme final : public ui::InheritedScope<IconTheme, IconThemeData>
{
public:
    using InheritedScope::InheritedScope;

    // The nearest theme above `reader`, with `reader` registered; empty
    // without one.
    [[nodiscard]] static IconThemeData of(QWidget *reader);
};
