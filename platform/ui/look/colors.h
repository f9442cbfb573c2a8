#pragma once

// Colour operations the whole look shares: fixed opacity steps, blending
// towards black or white, and the colours derived from a colour scheme (the
// modal scrim, warning and success harmonised with the primary). Schemes
// come in as plain values from platform/colour.
//
//   painter.fillRect(rect, ColorExtension::opacity12(toQColor(scheme.primary)));
//   const QColor caution = ColorSchemeExtension::warning(scheme);

#include "platform/colour/color_scheme.h"

#include <QColor>

namespace ui {

[[nodiscard]] QColor toQColor(colour::Argb argb);
[[nodiscard]] colour::Argb toArgb(const QColor &color);

} // namespace ui

// Each step replaces the alpha (it does not multiply it).
namespace ColorExtension {

[[nodiscard]] QColor withAlpha(QColor color, double alpha);
[[nodiscard]] inline QColor opacity0(const QColor &c) { return withAlpha(c, 0); }
[[nodiscard]] inline QColor opacity10(const QColor &c) { return withAlpha(c, 0.1); }
[[nodiscard]] inline QColor opacity12(const QColor &c) { return withAlpha(c, 0.12); }
[[nodiscard]] inline QColor opacity15(const QColor &c) { return withAlpha(c, 0.15); }
[[nodiscard]] inline QColor opacity30(const QColor &c) { return withAlpha(c, 0.3); }
[[nodiscard]] inline QColor opacity38(const QColor &c) { return withAlpha(c, 0.38); }
[[nodiscard]] inline QColor opacity50(const QColor &c) { return withAlpha(c, 0.5); }
[[nodiscard]] inline QColor opacity60(const QColor &c) { return withAlpha(c, 0.6); }
[[nodiscard]] inline QColor opacity80(const QColor &c) { return withAlpha(c, 0.8); }

// `color` moved linearly by `amount` (0..1) towards white in a dark theme
// and towards black in a light one; alpha kept.
[[nodiscard]] QColor blendDarken(const QColor &color, colour::Brightness brightness, double amount);

} // namespace ColorExtension

namespace ColorSchemeExtension {

// The scheme's scrim at alpha 0.32: the barrier behind dialogs and sheets.
[[nodiscard]] QColor modalScrim(const colour::ColorScheme &scheme);
// Orange 0xFFFF9800 harmonised with the primary.
[[nodiscard]] QColor warning(const colour::ColorScheme &scheme);
// Green 0xFF4CAF50 harmonised with the primary.
[[nodiscard]] QColor success(const colour::ColorScheme &scheme);
// The pure-black dark variant (see colour::toPureBlack).
[[nodiscard]] inline colour::ColorScheme toPureBlack(const colour::ColorScheme &scheme, bool enabled)
{
    return colour::toPureBlack(scheme, enabled);
}

} // namespace ColorSchemeExtension
