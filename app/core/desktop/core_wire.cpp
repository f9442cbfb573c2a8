#include "app/core/desktop/core_wire.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/records/format_exception.h"

#include <nlohmann/json.hpp>

namespace corewire {

namespace {

// The socket server carries at most 64 MiB in one frame.
constexpr JsonLimits frameLimits{.maxBytes = qsizetype(64) << 20, .maxDepth = 100};

QString textOf(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::optional<QString> readId(const Json &object)
{
    const auto id = object.find("id");
    if (id == object.end() || id->is_null())
        return std::nullopt;
    if (!id->is_string())
        throw FormatException(QStringLiteral("Core transport data has an id that is not text"));
    return textOf(*id);
}

JsonValue valueOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? JsonValue() : JsonValue(*found);
}

// The member moved out of the object, not copied: an answer can be the
// bulk of a frame of many megabytes.
JsonValue takeValue(Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? JsonValue() : JsonValue(std::move(*found));
}

QString requiredText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        throw FormatException(QStringLiteral("Core method error has no text \"%1\"").arg(QLatin1String(key)));
    return textOf(*found);
}

CoreMethodCall readCall(const Json &object)
{
    CoreMethodCall call{.id = readId(object)};
    const Json &method = object.at("method");
    if (!method.is_string())
        throw FormatException(QStringLiteral("Core transport data has a method that is not text"));
    const auto known = enumFromName<CoreMethod>(textOf(method));
    if (!known)
        throw FormatException(QStringLiteral("Core transport data names an unknown method"));
    call.method = *known;
    call.arguments = valueOf(object, "arguments");
    return call;
}

CoreMethodResponse readResponse(Json &object)
{
    CoreMethodResponse response{.id = readId(object), .result = takeValue(object, "result")};
    // Only an object is an error; null, a text or a number count as success.
    if (const auto error = object.find("error"); error != object.end() && error->is_object()) {
        response.error = CoreMethodError{.code = requiredText(*error, "code"),
                                         .message = requiredText(*error, "message"),
                                         .details = valueOf(*error, "details")};
    }
    return response;
}

} // namespace

QByteArray encodeCall(const CoreMethodCall &call)
{
    Json object = Json::object();
    if (call.id)
        object["id"] = call.id->toStdString();
    object["method"] = enumName(call.method).toStdString();
    object["arguments"] = call.arguments.get();
    // The strict handler refuses text that is not valid UTF-8; its message
    // would quote the byte.
    try {
        const std::string text = object.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const Json::type_error &) {
        throw FormatException(QStringLiteral("Core request holds text that is not UTF-8"));
    }
}

CoreFrame readFrame(const QByteArray &frame)
{
    // The parser's failures quote nothing of the frame.
    Json value = parseBoundedJson(QByteArrayView(frame), frameLimits);
    if (!value.is_object())
        throw FormatException(QStringLiteral("Core transport data is not an object"));
    if (value.contains("method"))
        return readCall(value);
    return readResponse(value);
}

std::optional<QString> peekResponseId(const QByteArray &frame)
{
    static constexpr QByteArrayView head = "{\"id\":\"";
    if (!frame.startsWith(head))
        return std::nullopt;
    qsizetype end = head.size();
    while (end < frame.size() && end - head.size() < 20 && frame[end] >= '0' && frame[end] <= '9')
        ++end;
    if (end == head.size())
        return std::nullopt;
    const QByteArrayView rest = QByteArrayView(frame).sliced(end);
    if (!rest.startsWith(QByteArrayView("\",\"result\":")) && !rest.startsWith(QByteArrayView("\",\"error\":")))
        return std::nullopt;
    return QString::fromLatin1(frame.constData() + head.size(), end - head.size());
}

} // namespace corewire
