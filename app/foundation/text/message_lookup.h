#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

// Localised texts by message key, with the message's arguments (counts for
// plural forms, names). The message catalogue installs its lookup at
// start-up; until then (and in tests that install none) a message reads as
// its key, followed by its arguments in parentheses when it has any, which
// keeps a missing text visible instead of blank.
using MessageLookup = std::function<QString(const QString &key, const QVariantList &args)>;

void installMessageLookup(MessageLookup lookup);
[[nodiscard]] QString lookupMessage(const QString &key, const QVariantList &args = {});

// The form of a message no text serves: its key, then its arguments in
// parentheses when it has any.
[[nodiscard]] QString unresolvedMessage(const QString &key, const QVariantList &args);
