/*
 * Passes a script and its configuration to the native library as text and awaits the text it
 * returns. The installer puts this function behind the process-wide evaluator hook.
 */
#include "packages/tenlow/evaluate_script.h"

#include "app/common/core_config/script_evaluator.h"
#include "packages/tenlow/tenlow_arguments.h"
#include "packages/tenlow/tenlow_bridge.h"

QCoro::Task<QString> evaluateScript(QString script, QString config)
{
    tenlow::Bridge &bridge = tenlow::Bridge::current();
    const QByteArray envelope =
        co_await bridge.callAsync(tenlow::FunctionId::evaluateScript, tenlow::arguments::evaluateScript(script, config));
    co_return tenlow::decodeEnvelope(envelope, tenlow::FailureValue::text,
                                     [](tenlow::WireReader &reader) { return reader.readText(); });
}

void installTenlowScriptEvaluator()
{
    ScriptEvaluator &evaluator = scriptEvaluator();
    // Only an empty hook is filled, so a second call changes nothing. The lambda moves both
    // strings into the coroutine, which owns them while it waits.
    if (!evaluator)
        evaluator = [](QString script, QString config) { return evaluateScript(std::move(script), std::move(config)); };
}
