#pragma once

// The glyphs of the account portal's screens, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace accountglyphs {

// An account circle: a ring holding a head and the shoulders below it.
[[nodiscard]] const Glyph &accountCircle();
// A closed envelope: the e-mail field.
[[nodiscard]] const Glyph &envelope();
// A padlock: the password field.
[[nodiscard]] const Glyph &padlock();
// A shield holding a check: the two-step code field.
[[nodiscard]] const Glyph &shieldCheck();
// A headset with its microphone: the support link.
[[nodiscard]] const Glyph &headset();
// A person's head and shoulders.
[[nodiscard]] const Glyph &person();
// An exclamation mark in a ring: the error line.
[[nodiscard]] const Glyph &exclamationCircle();

} // namespace accountglyphs
