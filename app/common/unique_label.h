#pragma once

#include <QString>

#include <functional>
#include <optional>

// The longest label a stored item may carry, in UTF-16 code units.
inline constexpr qsizetype kLabelMaxLength = 64;

// A label that `isTaken` does not reject. The wanted label is trimmed (the
// fallback, trimmed, when it is blank), cut to `kLabelMaxLength` and trimmed
// again; when that is taken, a trailing "(n)" is replaced by the next free
// counter ("Home" -> "Home(1)", "Home(1)" -> "Home(2)"), the head cut so that
// the whole stays within the limit. A cut never splits a surrogate pair.
[[nodiscard]] QString uniqueLabelFor(const std::optional<QString> &label, const QString &fallback,
                                     const std::function<bool(const QString &candidate)> &isTaken);
