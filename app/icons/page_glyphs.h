#pragma once

// The glyphs of the top-level pages, on the 24-unit grid: what the sidebar,
// the dock and the More rows draw for each page.

#include "app/enum/ui_enums.h"
#include "app/models/glyph_record.h"

namespace pageglyphs {

[[nodiscard]] const Glyph &dashboard();
[[nodiscard]] const Glyph &proxies();
[[nodiscard]] const Glyph &profiles();
[[nodiscard]] const Glyph &requests();
[[nodiscard]] const Glyph &connections();
[[nodiscard]] const Glyph &dns();
[[nodiscard]] const Glyph &resources();
[[nodiscard]] const Glyph &logs();
[[nodiscard]] const Glyph &tools();

[[nodiscard]] const Glyph &of(PageLabel label);

} // namespace pageglyphs
