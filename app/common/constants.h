#pragma once

// Constants shared across subsystems: where the app and the core talk, the
// local deadline of a core call, and the input limits of text fields.

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

// The Unix socket of the app and the core: "BrannockSocket_<n>.sock", n
// drawn once per process from 0 to 9999, inside a folder only this user
// can enter (the user's runtime folder, else a private folder made under
// the temporary folder), so no other user can take or replace the path.
[[nodiscard]] const QString &unixSocketPath();

// The local deadline of a core call that carries the core-side limit
// `timeoutMs`: timeoutMs * budgetFactor milliseconds plus 5 seconds.
[[nodiscard]] constexpr std::chrono::milliseconds coreGuardFor(qint64 timeoutMs, int budgetFactor = 2)
{
    return std::chrono::milliseconds(timeoutMs * budgetFactor + 5000);
}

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
