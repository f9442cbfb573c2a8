#pragma once

#include <QString>

#include <functional>

// The longest label that profiles and scripts take.
inline constexpr qsizetype kMaxLabelLength = 64;

// A label that `taken` does not refuse: `label` trimmed (`fallback` trimmed
// when it is blank), cut to 64 characters and trimmed again; while taken, a
// counter "(n)" replaces a trailing counter or is appended, counting up from
// the old counter plus one (or from 1), the head cut so the whole stays
// within 64 characters. "Home" gives "Home(1)", "Home (2)" gives "Home (3)".
[[nodiscard]] QString uniqueLabelFor(const QString &label, const QString &fallback,
                                     const std::function<bool(const QString &candidate)> &taken);
