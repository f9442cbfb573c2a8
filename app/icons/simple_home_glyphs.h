#pragma once

// The glyphs of the simple home, on the 24-unit grid. The check circle is a
// body with a detail: drawn with fill 1 the ring fills and the check is cut
// out of it.

#include "app/models/glyph_record.h"

namespace simplehomeglyphs {

// A power symbol: a ring open at the top with a bar through the gap.
[[nodiscard]] const Glyph &power();
// A globe: a ring, one meridian and the equator.
[[nodiscard]] const Glyph &globe();
// An open book: the user guide.
[[nodiscard]] const Glyph &book();
// A ring holding a check: the selected line or plan (drawn with fill 1).
[[nodiscard]] const Glyph &checkCircle();
// An empty ring: a line not selected.
[[nodiscard]] const Glyph &emptyCircle();

} // namespace simplehomeglyphs
