#pragma once

// The glyphs of the proxies page and its settings sheet, on the 24-unit grid.

#include "app/models/glyph.h"

namespace proxiesglyphs {

// A ring with four ticks and a centre dot: scroll to the selected proxy.
[[nodiscard]] const Glyph &crosshair();
// Three rails with a knob each: the settings sheet.
[[nodiscard]] const Glyph &sliders();
// Three stacked layers: the providers sheet.
[[nodiscard]] const Glyph &layers();

} // namespace proxiesglyphs
