#pragma once

// The glyphs of the backup page and its WebDAV account form, on the 24-unit
// grid.

#include "app/models/glyph_record.h"

namespace backupglyphs {

// A head over shoulders: an account.
[[nodiscard]] const Glyph &account();
// Three dots in a rounded box: a hidden password.
[[nodiscard]] const Glyph &password();

} // namespace backupglyphs
