#pragma once

// The glyphs of the connection pages.

#include "app/models/glyph_record.h"

namespace trackerglyphs {

// A circle crossed by a diagonal: close one connection.
[[nodiscard]] const Glyph &noEntry();
// Three staggered lines: close every connection.
[[nodiscard]] const Glyph &clearAll();

} // namespace trackerglyphs
