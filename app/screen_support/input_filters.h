#pragma once

// The input limits of text fields.

#include <QList>
#include <QString>

#include <functional>

// One input filter of a text field: takes the edited text and gives what
// the field keeps.
using TextInputFilter = std::function<QString(const QString &text)>;

namespace TextInputLimits {

// At most `n` characters (user-perceived characters: an emoji with its
// modifiers counts once and is never cut).
[[nodiscard]] QList<TextInputFilter> limit(int n);
// Digits only, then at most `n` characters.
[[nodiscard]] QList<TextInputFilter> digitsOnly(int n);
// Commas removed, then at most `n` characters: proxy and group names, which
// rule lines separate with commas.
[[nodiscard]] QList<TextInputFilter> policyName(int n);

} // namespace TextInputLimits

// The text after every filter in order.
[[nodiscard]] QString applyInputFilters(const QList<TextInputFilter> &filters, QString text);
