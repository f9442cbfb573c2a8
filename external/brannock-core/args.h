#pragma once

// Readers of method arguments. Each raises the "invalid_arguments" error with
// a message that names what is wrong.

#include "external/brannock-core/json_types.h"

#include <QString>
#include <QStringList>

namespace brannock::args {

const Json &object(const Json &arguments);
[[nodiscard]] QString text(const Json &arguments);
[[nodiscard]] QString text(const Json &object, const char *key);
[[nodiscard]] QString optionalText(const Json &object, const char *key);
[[nodiscard]] qint64 integer(const Json &value, const char *what);
[[nodiscard]] qint64 integer(const Json &object, const char *key, qint64 fallback);
[[nodiscard]] bool boolean(const Json &value, const char *what);
[[nodiscard]] QStringList texts(const Json &object, const char *key);
const Json &list(const Json &arguments);

} // namespace brannock::args

namespace brannock {

// Conversions between Qt text and JSON text.
[[nodiscard]] QString toText(const Json &value);
[[nodiscard]] Json toJson(const QString &text);
[[nodiscard]] Json toJson(const QStringList &texts);

} // namespace brannock
