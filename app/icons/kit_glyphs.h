#pragma once

// The glyphs of the widget kit, on the 24-unit grid, each made once: the
// frame's back arrow and chevron (both mirror in right-to-left text), close,
// search and more; the chevrons of menus, tabs and sections; the check of
// menus and selections; the plus of add buttons; and the minus in a circle
// of remove badges.

#include "app/models/glyph_record.h"

namespace kitglyphs {

[[nodiscard]] const Glyph &backArrow();
[[nodiscard]] const Glyph &backChevron();
[[nodiscard]] const Glyph &close();
[[nodiscard]] const Glyph &search();
[[nodiscard]] const Glyph &more();
// Points to the end of the line; mirrors in right-to-left text.
[[nodiscard]] const Glyph &chevronForward();
[[nodiscard]] const Glyph &chevronDown();
[[nodiscard]] const Glyph &check();
[[nodiscard]] const Glyph &plus();
[[nodiscard]] const Glyph &removeCircle();
// An "i" in a circle: a dot and a stroke.
[[nodiscard]] const Glyph &info();
// A bin with its lid.
[[nodiscard]] const Glyph &trash();

} // namespace kitglyphs
