#pragma once

// The glyphs of the core option screens, on the 24-unit grid: the two
// chevrons of the port dialog's expand button, apart while the dialog is
// collapsed (more to show) and together while it is expanded.

#include "app/models/glyph.h"

namespace configglyphs {

[[nodiscard]] const Glyph &unfoldMore();
[[nodiscard]] const Glyph &unfoldLess();

} // namespace configglyphs
