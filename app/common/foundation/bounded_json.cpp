#include "app/common/foundation/bounded_json.h"

#include "app/models/record_kit/format_exception.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace bounded_json_detail {

// The parser's message up to the bytes it quotes ("; last read: '...'"):
// the text may hold secrets, and every caller may log the message.
QString messageWithoutQuote(std::string_view message)
{
    const size_t quote = message.find("; last read:");
    if (quote != std::string_view::npos)
        message = message.substr(0, quote);
    return QString::fromUtf8(message.data(), qsizetype(message.size()));
}

} // namespace bounded_json_detail

Json parseBoundedJson(QByteArrayView text, JsonLimits limits)
{
    using namespace bounded_json_detail;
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
        throw FormatException(messageWithoutQuote(e.what()));
    } catch (const Json::out_of_range &) {
        // A number past a double's range ("1e400"); the parser's own
        // message would quote it.
        throw FormatException(QStringLiteral("The JSON text holds a number out of range"));
    } catch (const Json::exception &e) {
        throw FormatException(QStringLiteral("The JSON text cannot be read (error %1)").arg(e.id));
    }
}
