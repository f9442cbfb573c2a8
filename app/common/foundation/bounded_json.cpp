#include "app/common/foundation/bounded_json.h"

#include "app/models/record_kit/format_exception.h"

#include <nlohmann/json.hpp>

Json parseBoundedJson(QByteArrayView text, JsonLimits limits)
{
    if (text.size() > limits.maxBytes)
        throw FormatException(QStringLiteral("The JSON text is larger than %1 bytes").arg(limits.maxBytes));
    // The callback sees every array and object as it opens, at its depth
    // (0 for the outermost), before anything below it is built.
    const Json::parser_callback_t guard = [&limits](int depth, Json::parse_event_t event, Json &) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= limits.maxDepth)
            throw FormatException(QStringLiteral("The JSON text nests deeper than %1 levels").arg(limits.maxDepth));
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), guard);
    } catch (const Json::parse_error &e) {
        throw FormatException(QString::fromUtf8(e.what()));
    }
}
