#pragma once

// The glyphs of the profiles page, its card menu and the add-profile rows,
// on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace profileglyphs {

// An I-beam beside a short line: a new name.
[[nodiscard]] const Glyph &rename();
// A page with a bracket and a line going out of it.
[[nodiscard]] const Glyph &finalConfig();
// A box with a plus at its corner.
[[nodiscard]] const Glyph &extend();
// Three dots in a row.
[[nodiscard]] const Glyph &more();
// Two links of a chain.
[[nodiscard]] const Glyph &link();
// An arrow down onto a tray.
[[nodiscard]] const Glyph &exportFile();
// Bars over bars: a new order.
[[nodiscard]] const Glyph &sort();
// Three square finders of a QR code and a few dots.
[[nodiscard]] const Glyph &qrcode();
// A sheet of paper with a folded corner.
[[nodiscard]] const Glyph &file();
// Three blocks and a plus: a profile put together.
[[nodiscard]] const Glyph &custom();

} // namespace profileglyphs
