#pragma once

// The glyphs of the tools pages, on the 24-unit grid.

#include "app/models/glyph.h"

namespace toolsglyphs {

// A gavel: its head across the upper left, the handle towards the lower
// right, and the block it strikes.
[[nodiscard]] const Glyph &gavel();

} // namespace toolsglyphs
