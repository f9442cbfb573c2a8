/*
 * Converts between scheme colours and QColor, and derives new colours from them. The scheme
 * functions first pick or harmonise an Argb value, then convert it with toQColor; modalScrim also
 * passes through withAlpha.
 */
#include "platform/ui/look/colors.h"

#include "platform/colour/hct.h"

#include <algorithm>

namespace ui {

QColor toQColor(colour::Argb argb)
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    return QColor::fromRgba(argb);
}

colour::Argb toArgb(const QColor &color)
{
    return color.rgba();
}

} // namespace ui

namespace ColorExtension {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor blendDarken(const QColor &color, colour::Brightness brightness, double amount)
{
    const double t = std::clamp(amount, 0.0, 1.0);
    const double target = brightness == colour::Brightness::dark ? 1.0 : 0.0;
    // At amount 0.2 a channel of 0.8 becomes 0.84 in a dark theme and 0.64 in a light one.
    const auto towards = [&](float channel) { return float(channel + (target - channel) * t); };
    QColor out = color.toRgb();
    out.setRgbF(towards(out.redF()), towards(out.greenF()), towards(out.blueF()), out.alphaF());
    return out;
}

} // namespace ColorExtension

namespace ColorSchemeExtension {

QColor modalScrim(const colour::ColorScheme &scheme)
{
    return ColorExtension::withAlpha(ui::toQColor(scheme.scrim), 0.32);
}

QColor warning(const colour::ColorScheme &scheme)
{
    return ui::toQColor(colour::harmonize(0xFFFF9800u, scheme.primary));
}

QColor success(const colour::ColorScheme &scheme)
{
    return ui::toQColor(colour::harmonize(0xFF4CAF50u, scheme.primary));
}

} // namespace ColorSchemeExtension
