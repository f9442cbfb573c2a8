#pragma once

// The font families installed on the system, for the font-family page.

#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

// Produces the sorted list. By default it reads fontconfig's families on a
// one-shot worker (`sortFontFamilies` of them); tests put another in place.
using FontFamiliesReader = std::function<QCoro::Task<QStringList>()>;
FontFamiliesReader &systemFontFamiliesReader();

// The reader's list; on any failure, logged at warning as
// "loadSystemFontFamilies: " and the failure's text, an empty list.
[[nodiscard]] QCoro::Task<QStringList> loadSystemFontFamilies();

// The names trimmed, without empty ones and those beginning with "."
// (hidden families), the first form of each name kept when others differ
// from it only in case, sorted by their lower-case forms.
[[nodiscard]] QStringList sortFontFamilies(const QStringList &names);
