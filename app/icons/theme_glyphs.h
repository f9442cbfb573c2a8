#pragma once

// The glyphs of the theme page, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace themeglyphs {

// A sun: a filled circle of radius 4 at the centre and eight short rays.
[[nodiscard]] const Glyph &sun();
// A monitor: a rounded screen on a short stand with its foot.
[[nodiscard]] const Glyph &monitor();
// Stacked layers: a flat diamond over two outlines of it below.
[[nodiscard]] const Glyph &layers();
// Motion: a circle moving right, three speed lines before it.
[[nodiscard]] const Glyph &motion();
// A capital letter A.
[[nodiscard]] const Glyph &letterA();
// A painter's palette: a rounded blob with a thumb notch and four paint dots.
[[nodiscard]] const Glyph &palette();
// A circular arrow turning back on itself.
[[nodiscard]] const Glyph &reset();
// A large capital T with a small one beside it.
[[nodiscard]] const Glyph &textSize();

} // namespace themeglyphs
