#pragma once

// The glyphs of the account portal's screens, on the 24-unit grid.

#include "app/models/glyph.h"

namespace accountglyphs {

// An account circle: a ring holding a head and the shoulders below it.
[[nodiscard]] const Glyph &accountCircle();

} // namespace accountglyphs
