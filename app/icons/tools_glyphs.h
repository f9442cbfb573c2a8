#pragma once

// The glyphs of the tools pages, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace toolsglyphs {

// A gavel: its head across the upper left, the handle towards the lower
// right, and the block it strikes.
[[nodiscard]] const Glyph &gavel();
// A speech bubble holding the letter A.
[[nodiscard]] const Glyph &language();
// A paint brush: the bristles at the lower left, the handle up to the right.
[[nodiscard]] const Glyph &brush();
// A cloud with a circular arrow inside.
[[nodiscard]] const Glyph &cloudSync();
// A keyboard: a rounded frame, two rows of keys and the space bar.
[[nodiscard]] const Glyph &keyboard();
// A wrench, its open jaw at the upper right.
[[nodiscard]] const Glyph &wrench();
// Three tiles and a plus in the fourth place.
[[nodiscard]] const Glyph &tilesPlus();
// A gear: a ring with eight teeth around a hole.
[[nodiscard]] const Glyph &gear();
// A chip with three pins on each side.
[[nodiscard]] const Glyph &chip();
// A circled letter i.
[[nodiscard]] const Glyph &info();
// Code brackets: a left and a right angle bracket around a slash.
[[nodiscard]] const Glyph &codeBrackets();
// A paper plane flying to the upper right, its fold down the middle.
[[nodiscard]] const Glyph &paperPlane();
// A box open at its upper right, with an arrow leaving it that way.
[[nodiscard]] const Glyph &openExternal();
// Two arcs chasing each other around a circle, each ending in an arrowhead.
[[nodiscard]] const Glyph &circularArrows();

} // namespace toolsglyphs
