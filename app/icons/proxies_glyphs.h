#pragma once

// The glyphs of the proxies page and its settings sheet, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace proxiesglyphs {

// A ring with four ticks and a centre dot: scroll to the selected proxy.
[[nodiscard]] const Glyph &crosshair();
// Three rails with a knob each: the settings sheet.
[[nodiscard]] const Glyph &settingsSliders();
// Three stacked layers: the providers sheet.
[[nodiscard]] const Glyph &layers();

// The options of the settings sheet.
// Tab: a small bar beside a line over a large box.
[[nodiscard]] const Glyph &tabLayout();
// List: three stacked bars.
[[nodiscard]] const Glyph &listLayout();
// Default order: three lines of falling length.
[[nodiscard]] const Glyph &sortDefault();
// Name order: A over Z beside a downward arrow.
[[nodiscard]] const Glyph &sortName();
// Densities: an empty frame, a frame in two columns, one in three.
[[nodiscard]] const Glyph &layoutLoose();
[[nodiscard]] const Glyph &layoutStandard();
[[nodiscard]] const Glyph &layoutTight();
// Card sizes: a tall card with two lines, a middle one with one, a flat one.
[[nodiscard]] const Glyph &cardExpand();
[[nodiscard]] const Glyph &cardShrink();
[[nodiscard]] const Glyph &cardMin();
// Icon styles: a picture in a rounded box, a bare picture, a crossed-out eye.
[[nodiscard]] const Glyph &iconFilled();
[[nodiscard]] const Glyph &iconPlain();
[[nodiscard]] const Glyph &iconHidden();

} // namespace proxiesglyphs
