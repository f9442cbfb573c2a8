#pragma once

#include <QStringList>

namespace fonts {

// The family names of the fonts fontconfig knows, one per font (its first,
// main family name), unsorted and with repeats. Loads a configuration of its
// own and shares nothing, so it may run on any thread. Raises
// std::runtime_error when fontconfig cannot load its configuration or list
// the fonts.
[[nodiscard]] QStringList fontconfigFamilyNames();

// Loads fontconfig's default configuration and font list on a thread of its
// own and returns at once, so that the toolkit's first font finds them
// loaded instead of loading them on the UI thread; fontconfig may be used
// from any thread meanwhile. The program's end joins the thread. Only the
// first call starts one.
void loadDefaultConfigurationAhead();

// Returns once the loading `loadDefaultConfigurationAhead` started is done,
// at once when none was started: a second load beside it would only do the
// same work twice.
void waitForDefaultConfiguration();

} // namespace fonts
