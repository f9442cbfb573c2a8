#pragma once

// The glyphs of the dashboard: its buttons, app-bar actions and cards, on
// the 24-unit grid.

#include "app/models/glyph_record.h"

namespace dashboardglyphs {

// A signal (a dot under two arcs) struck through by a diagonal line.
[[nodiscard]] const Glyph &signalOff();
[[nodiscard]] const Glyph &check();
// A circular arrow.
[[nodiscard]] const Glyph &restart();

// A dial with its needle.
[[nodiscard]] const Glyph &speedometer();
// The traffic pie: a ring with one slice pulled out, all in lines.
[[nodiscard]] const Glyph &trafficPie();
[[nodiscard]] const Glyph &arrowUp();
[[nodiscard]] const Glyph &arrowDown();
// A clock with a circular arrow round it.
[[nodiscard]] const Glyph &runTime();
// A monitor with a small device beside it.
[[nodiscard]] const Glyph &monitor();
[[nodiscard]] const Glyph &shield();
// Two arrows crossing.
[[nodiscard]] const Glyph &crossingArrows();
[[nodiscard]] const Glyph &pencil();
[[nodiscard]] const Glyph &plusCircle();
[[nodiscard]] const Glyph &floppy();

} // namespace dashboardglyphs
