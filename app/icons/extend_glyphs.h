#pragma once

// The glyphs of a profile's extend view, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace extendglyphs {

// A five-pointed star: the standard mode.
[[nodiscard]] const Glyph &star();
// Two angle brackets and a slash: the script mode.
[[nodiscard]] const Glyph &code();
// A bin with its lid.
[[nodiscard]] const Glyph &remove();
// A lightning bolt: the quick actions.
[[nodiscard]] const Glyph &bolt();

} // namespace extendglyphs
