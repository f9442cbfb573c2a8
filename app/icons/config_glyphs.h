#pragma once

// The glyphs of the core option screens, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace configglyphs {

// A key: a ring with a dot at the upper left, a shaft to the lower right
// with two teeth.
[[nodiscard]] const Glyph &key();
// A server stack: two rounded boxes one above the other, a dot in each.
[[nodiscard]] const Glyph &serverStack();
// A list: a rounded box holding three rows of a dot and a line.
[[nodiscard]] const Glyph &dottedList();
// Code brackets: "<", a slash and ">".
[[nodiscard]] const Glyph &codeBrackets();
// The two chevrons of the port dialog's expand button: apart while the
// dialog is collapsed (more to show), together while it is expanded.
[[nodiscard]] const Glyph &unfoldMore();
[[nodiscard]] const Glyph &unfoldLess();

} // namespace configglyphs
