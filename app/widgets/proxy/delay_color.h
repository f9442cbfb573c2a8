#pragma once

// The colour of a delay test's result, from the scheme's error, warning and
// success colours.

#include "platform/colour/color_scheme.h"

#include <QColor>

namespace ColorSchemeExtension {

// Error below 1 ms (a failed or timed-out test), warning from 600 ms,
// success otherwise.
[[nodiscard]] QColor delayColor(const colour::ColorScheme &scheme, int delayMs);

} // namespace ColorSchemeExtension
