#pragma once

// The message formatter behind every accessor of AppLocalizations: the
// process-wide current locale name, the matching of locale names, the plural
// rules, and the lookup of a key in the catalogue of the current locale.
// Process-wide state without locks: everything here runs on the UI thread.

#include "app/l10n/generated/message_key.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <span>

namespace intl {

// The name every lookup and plural choice uses; "en_US" while no load has
// set one.
[[nodiscard]] const QString &currentLocaleName();
void setCurrentLocaleName(const QString &name);

// en-us gives en_US; a name of four characters or fewer, zh_Hans_CN and
// names without a separator after their language stay as they are.
[[nodiscard]] QString canonicalizedLocale(const QString &name);

// The first candidate of `name` (none: the current locale name) that
// `isAvailable` accepts: the name, its canonical form, the language and
// region without a script (zh_Hans_CN gives zh_CN), the language alone.
[[nodiscard]] std::optional<QString> verifiedLocale(const std::optional<QString> &name,
                                                    const std::function<bool(const QString &)> &isAvailable);

enum class PluralCategory { zero, one, two, few, many, other };

// The category of `count` by the plural rule of `localeName`, matched as
// above against the rules of en, ru, ja and zh; every count of any other
// language is `other`.
[[nodiscard]] PluralCategory pluralCategory(double count, const QString &localeName);

// The same under the current locale name.
[[nodiscard]] PluralCategory pluralCategory(double count);

// The category that chooses between an accessor's own English forms when no
// catalogue answers: `one` for the count 1 alone, whatever the locale's rule
// says (the one-form is a fixed "1 …" text).
[[nodiscard]] PluralCategory carriedCategory(double count);

// The text form of an argument: a text unchanged, a whole number in decimal
// digits without grouping, any other value in its ordinary text form.
[[nodiscard]] QString argumentText(const QVariant &argument);

// The text of `key` applied to `args` (as many as the key takes, in order):
// from the catalogue of the current locale name, else the accessor's own
// English text.
[[nodiscard]] QString message(MessageKey key, std::span<const QVariant> args = {});

} // namespace intl
