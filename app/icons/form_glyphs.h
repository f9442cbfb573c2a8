#pragma once

// The glyphs of the form kit: its entry buttons, tip button, error banner,
// selection check and list-editor actions, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace formglyphs {

// A plus in a circle.
[[nodiscard]] const Glyph &plusCircle();
// A minus in a circle.
[[nodiscard]] const Glyph &minusCircle();
// An exclamation mark in a circle.
[[nodiscard]] const Glyph &error();
// A check mark.
[[nodiscard]] const Glyph &check();
// A pencil.
[[nodiscard]] const Glyph &edit();
// Ticks beside lines: select all.
[[nodiscard]] const Glyph &selectAll();

} // namespace formglyphs
