#pragma once

// The glyphs of the start and core-status buttons, on the 24-unit grid.

#include "app/models/glyph.h"

namespace dashboardglyphs {

// A signal (a dot under two arcs) struck through by a diagonal line.
[[nodiscard]] const Glyph &signalOff();
[[nodiscard]] const Glyph &check();
// A circular arrow.
[[nodiscard]] const Glyph &restart();

} // namespace dashboardglyphs
