#pragma once

#include <QStringList>

namespace fonts {

// The family names of the fonts fontconfig knows, one per font (its first,
// main family name), unsorted and with repeats. Loads a configuration of its
// own and shares nothing, so it may run on any thread. Raises
// std::runtime_error when fontconfig cannot load its configuration or list
// the fonts.
[[nodiscard]] QStringList fontconfigFamilyNames();

} // namespace fonts
