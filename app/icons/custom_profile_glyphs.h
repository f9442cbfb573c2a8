#pragma once

// The glyphs of the custom-profile editor: its overview tiles, its import
// menu and the rows of its More screen, on the 24-unit grid.

#include "app/models/glyph_record.h"

namespace customprofileglyphs {

// A list with three bullets: the rules.
[[nodiscard]] const Glyph &rules();
// Two stacked boxes: the external resources.
[[nodiscard]] const Glyph &providers();
// Two stacked boxes with a dot in each: the DNS servers.
[[nodiscard]] const Glyph &dns();
// Three sliders: the further settings.
[[nodiscard]] const Glyph &more();
// A cloud with an arrow going down into it.
[[nodiscard]] const Glyph &cloudDownload();
// A page with an arrow going up out of it.
[[nodiscard]] const Glyph &fileUpload();
// Two rings joined by a line: a proxy dialling through another.
[[nodiscard]] const Glyph &dialer();
// A clock face.
[[nodiscard]] const Glyph &ntp();
// A magnifier over a line.
[[nodiscard]] const Glyph &sniffer();
// A tunnel's arch over a road.
[[nodiscard]] const Glyph &tun();
// Two overlapping pages: a copy.
[[nodiscard]] const Glyph &copy();

} // namespace customprofileglyphs
