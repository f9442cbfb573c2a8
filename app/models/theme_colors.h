#pragma once

// The theme-colour choices as pure steps over the theme section: each takes
// the section and gives the next one, every field it does not name kept.

#include "app/models/appearance_props.h"

namespace themecolors {

// Picks a seed colour (none: the desktop's colours).
[[nodiscard]] ThemeProps selected(const ThemeProps &props, std::optional<qint64> color);
// Appends a colour without selecting it; none when the list already holds it.
[[nodiscard]] std::optional<ThemeProps> added(const ThemeProps &props, qint64 color);
// Removes the first occurrence of a colour. When it was the chosen one the
// default colour takes its place if it is still listed, else none is chosen.
[[nodiscard]] ThemeProps deleted(const ThemeProps &props, qint64 color);
// The chosen colour, the colour list and the variant back at their defaults.
[[nodiscard]] ThemeProps reset(const ThemeProps &props);

} // namespace themecolors
