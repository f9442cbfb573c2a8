#pragma once

// The glyphs of the route cards, their sheet and the management page, on
// the 24-unit grid.

#include "app/models/glyph_record.h"

namespace routeglyphs {

// A dot under three arcs.
[[nodiscard]] const Glyph &wifi();
// Three slider tracks, each with its knob in the detail tone.
[[nodiscard]] const Glyph &serviceSliders();

} // namespace routeglyphs
