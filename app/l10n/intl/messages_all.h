#pragma once

// The catalogues of the program by locale name, and their set-up in the
// registry. All of them are compiled in: loading reads nothing and never
// waits.

#include <QStringList>

namespace intl {

class MessageLookup;

// The names that can be initialised: "en", "ja", "ru", "zh_CN".
[[nodiscard]] const QStringList &deferredLibraries();

// Matches `localeName` against those names and registers the catalogue of the
// name found; true when a name was found (even if no catalogue of that name
// is built in), false when none was, and then nothing changes.
bool initializeMessages(const QString &localeName);

// The catalogue named exactly `localeName`, built on its first request and
// kept; null for any other name and for a language not built in.
[[nodiscard]] const MessageLookup *findExact(const QString &localeName);

[[nodiscard]] bool messagesExistFor(const QString &localeName);

// The catalogue of the first candidate of `localeName` that has one.
[[nodiscard]] const MessageLookup *findGeneratedMessagesFor(const QString &localeName);

} // namespace intl
