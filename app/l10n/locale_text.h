#pragma once

// A locale from its stored text ("zh_Hans_CN") and the name of a locale as
// the language picker shows it.

#include "app/l10n/locale.h"

#include <QString>

#include <optional>

// Pieces between "_": language; language and country; language, script and
// country. None for an absent text and for four pieces or more.
[[nodiscard]] std::optional<Locale> getLocaleForString(const std::optional<QString> &text);

// The localised name of a locale the app has a catalogue for (en, ja, ru,
// zh_CN); any other locale shows its language and country joined by "_".
[[nodiscard]] QString label(const Locale &locale);
