/*
 * Carries a configuration to the installed evaluator and back: the map is completed and written as
 * JSON text, and the reply is parsed under size and depth limits. A reply that is not a map is
 * refused.
 */
#include "app/common/core_config/script_evaluator.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"

#include <nlohmann/json.hpp>

namespace script_evaluator_detail {

// A profile's configuration can be large; the depth cap is what keeps the
// later walks over it safe.
constexpr JsonLimits scriptResultLimits{.maxBytes = qsizetype(512) << 20, .maxDepth = 100};

} // namespace script_evaluator_detail

ScriptEvaluator &scriptEvaluator()
{
    static ScriptEvaluator evaluator;
    return evaluator;
}

QCoro::Task<Json> handleEvaluate(QString script, Json config)
{
    using namespace script_evaluator_detail;
    if (config.is_object()) {
        const auto providers = config.find("proxy-providers");
        if (providers == config.end() || providers->is_null())
            config["proxy-providers"] = Json::object();
    }
    // The copy keeps the callable alive across the co_await, even if the global evaluator is
    // replaced meanwhile.
    const ScriptEvaluator evaluator = scriptEvaluator();
    if (!evaluator)
        throw MessageException(QStringLiteral("No script evaluator is installed"));
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw.
    const QString configText = QString::fromStdString(config.dump(-1, ' ', false, Json::error_handler_t::replace));
    QString resultText;
    try {
        resultText = co_await evaluator(std::move(script), configText);
    } catch (...) {
        throw MessageException(compactError(std::current_exception()));
    }
    Json result = parseBoundedJson(resultText.toUtf8(), scriptResultLimits);
    if (!result.is_object())
        throw MessageException(QStringLiteral("script did not return a configuration object"));
    co_return result;
}
