#pragma once

// What the font family page shows: Default, then the installed families.

#include "app/views/shared/form/selection_sheet.h"

#include <QStringList>

#include <optional>

namespace cells {
class Ref;
}

// A row of the page: none is Default (the platform's font).
struct FontChoice
{
    std::optional<QString> family;
    friend bool operator==(const FontChoice &, const FontChoice &) = default;
};

// Default alone, then "Installed fonts" only when `families` is not empty.
[[nodiscard]] QList<form::SelectionSection<FontChoice>> fontFamilySections(const QStringList &families);
[[nodiscard]] QString fontChoiceLabel(const FontChoice &choice);
// The stored family as a choice; a family that is not installed matches no row.
[[nodiscard]] std::optional<FontChoice> selectedFontChoice(cells::Ref &ref);
