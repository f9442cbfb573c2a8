#pragma once

// The glyphs of the dashboard's setup cards, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace setupglyphs {

// Two branches splitting from one stem.
[[nodiscard]] const Glyph &branches();
// Three dots with lines beside them.
[[nodiscard]] const Glyph &ruleList();
// A speech bubble holding the letter A.
[[nodiscard]] const Glyph &globalBubble();
// Two arcs round a dot.
[[nodiscard]] const Glyph &directArcs();
[[nodiscard]] const Glyph &globe();
// A chip with pins on its sides.
[[nodiscard]] const Glyph &memoryChip();
[[nodiscard]] const Glyph &broom();
// A page with a folded corner and two lines.
[[nodiscard]] const Glyph &document();
// A chevron up over a chevron down.
[[nodiscard]] const Glyph &upDown();

} // namespace setupglyphs
