#pragma once

// Running a profile's script over its configuration before the final build.
//
// The evaluator itself lives outside the application (the native support
// library installs it at start); the application only hands it the script
// text and the configuration as JSON text and takes a configuration back as
// JSON text.

#include "app/foundation/records/json.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

using ScriptEvaluator = std::function<QCoro::Task<QString>(QString script, QString config)>;

// The process-wide evaluator, replaceable (tests install a double). Empty
// until one is installed. Read and replaced on the event loop only.
ScriptEvaluator &scriptEvaluator();

// The configuration the script makes of `config`. The script always sees a
// "proxy-providers" map (an empty one when the profile has none). Raises
// MessageException with the evaluator's failure text, or "script did not
// return a configuration object" when the result is JSON but not a map, and
// FormatException when it is not JSON at all.
[[nodiscard]] QCoro::Task<Json> handleEvaluate(QString script, Json config);
