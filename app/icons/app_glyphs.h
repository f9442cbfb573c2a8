#pragma once

// The glyphs drawn by the application's own screens. Two follow a number
// (each call makes a new glyph); the others are made once.
//
// - playPause(t): the start button's play triangle (0) morphing into the
//   pause bars (1). The morph is t clamped to 0..1; the quarter turn that
//   stands the bars upright is t × π/2 as given.
// - sidebar(p): the sidebar toggle, its inner divider moving from x 8.5
//   (0) to 11.5 (1); mirrored under right-to-left text.

#include "app/models/glyph_record.h"

#include <QPointF>

namespace AppGlyphs {

[[nodiscard]] Glyph playPause(double t);
[[nodiscard]] Glyph sidebar(double p);

// The lightning bolt of delay tests.
[[nodiscard]] const Glyph &lightning();
// A clock face at ten past: a delay test waiting for its turn.
[[nodiscard]] const Glyph &clock();

// The providers sheet: the circular arrow of an update, a pencil, an eye,
// an arrow out of a tray and the usage pie: a ring with its slice drawn
// out in the detail tone.
[[nodiscard]] const Glyph &refresh();
[[nodiscard]] const Glyph &edit();
[[nodiscard]] const Glyph &preview();
[[nodiscard]] const Glyph &upload();
[[nodiscard]] const Glyph &usagePie();

// The vertex at `point` turned by `angle` (clockwise on screen) about the
// grid's centre, with joint radius 1.2.
[[nodiscard]] GlyphVertex turnedVertex(QPointF point, double angle);

} // namespace AppGlyphs
