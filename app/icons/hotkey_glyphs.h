#pragma once

// The glyphs of the hot keys page, on the 24-unit grid: one per action
// (those the other pages draw already are theirs) and the keyboard of the
// introduction.

#include "app/enum/key_enums.h"
#include "app/models/glyph_record.h"

namespace hotkeyglyphs {

// A play triangle beside two pause bars.
[[nodiscard]] const Glyph &playPause();
// An eye: an almond outline round a filled pupil.
[[nodiscard]] const Glyph &eye();
// A fork: one stem splitting in two, each branch ending in an arrow tip.
[[nodiscard]] const Glyph &fork();
// A shield with a keyhole in its middle.
[[nodiscard]] const Glyph &shieldKeyhole();
// A bulleted list: three dots, each with its line.
[[nodiscard]] const Glyph &bulletedList();
// A dot between two arcs opening away from it.
[[nodiscard]] const Glyph &dotBetweenArcs();

// The glyph of each action's row.
[[nodiscard]] const Glyph &of(HotAction action);

} // namespace hotkeyglyphs
