#pragma once

// The native library's script evaluation: `main(config)` of the script over
// the configuration's JSON text, the result as JSON text. It becomes the
// initial `scriptEvaluator` once TenlowLib.init has loaded the library.

#include <QCoroTask>
#include <QString>

// Fails with TenlowFailure carrying the library's text: the script's error,
// a time or memory limit it ran into, or a result that is no object.
[[nodiscard]] QCoro::Task<QString> evaluateScript(QString script, QString config);

// Makes evaluateScript the process's script evaluator, unless one is
// installed already (a test double stays).
void installTenlowScriptEvaluator();
