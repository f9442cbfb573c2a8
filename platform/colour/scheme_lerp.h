#pragma once

// A colour scheme part of the way from one scheme to another: the theme
// preview blends its miniature through these while a setting changes.

#include "platform/colour/color_scheme.h"

namespace colour {

// Every colour role moved `t` (0 to 1, clamped) of the way from `a` to `b`,
// each channel and alpha on its own; the brightness is `b`'s from halfway.
[[nodiscard]] ColorScheme lerpColorScheme(const ColorScheme &a, const ColorScheme &b, double t);

} // namespace colour
