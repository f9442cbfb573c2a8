#include "app/core/desktop/core_wire.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/records/format_exception.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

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

namespace {

// Text that compact JSON writes as it stands, between quotes: printable
// ASCII without a quote or a backslash.
bool standsAsIs(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'"' && c != u'\\';
    });
}

void appendText(QByteArray &out, const QString &text)
{
    if (standsAsIs(text)) {
        out += '"';
        for (const QChar c : text)
            out += char(c.unicode());
        out += '"';
    } else {
        const std::string quoted = Json(text.toStdString()).dump();
        out.append(quoted.data(), qsizetype(quoted.size()));
    }
}

// The common answer, with a result of null, a boolean or an integer and no
// error, read without building a tree: `{"id":"<digits>","result":<value>,
// "error":null}`, exactly as the core writes it. None for any other frame,
// which is read in full; the full read gives the same for these.
std::optional<CoreMethodResponse> readPlainAnswer(QByteArrayView frame)
{
    static constexpr QByteArrayView head = "{\"id\":\"";
    static constexpr QByteArrayView middle = "\",\"result\":";
    static constexpr QByteArrayView tail = ",\"error\":null}";
    if (frame.size() > 96 || !frame.startsWith(head) || !frame.endsWith(tail))
        return std::nullopt;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    qsizetype at = head.size();
    while (at < frame.size() && isDigit(frame[at]))
        ++at;
    const QByteArrayView id = frame.sliced(head.size(), at - head.size());
    if (id.isEmpty() || !frame.sliced(at).startsWith(middle))
        return std::nullopt;
    const QByteArrayView value = frame.sliced(at + middle.size()).chopped(tail.size());
    CoreMethodResponse response{.id = QString::fromLatin1(id)};
    if (value == "null")
        return response;
    if (value == "true" || value == "false") {
        response.result = Json(value == "true");
        return response;
    }
    // An integer of at most 18 digits, no leading zero, not "-0": one that
    // fits 64 bits and reads as an integer in full too.
    const QByteArrayView digits = value.startsWith('-') ? value.sliced(1) : value;
    if (digits.isEmpty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), isDigit) ||
        (digits[0] == '0' && (digits.size() > 1 || value.size() > 1)))
        return std::nullopt;
    response.result = Json(std::stoll(std::string(value.data(), size_t(value.size()))));
    return response;
}

} // namespace

QByteArray encodeCall(const CoreMethodCall &call)
{
    // Written out directly, as the compact dump of the object would be;
    // only the arguments go through the JSON writer.
    std::string arguments = "null";
    if (!call.arguments.isNull()) {
        // The strict handler refuses text that is not valid UTF-8; its
        // message would quote the byte.
        try {
            arguments = call.arguments.get().dump();
        } catch (const Json::type_error &) {
            throw FormatException(QStringLiteral("Core request holds text that is not UTF-8"));
        }
    }
    QByteArray out;
    out.reserve(qsizetype(arguments.size()) + 64);
    out += '{';
    if (call.id) {
        out += "\"id\":";
        appendText(out, *call.id);
        out += ',';
    }
    out += "\"method\":";
    appendText(out, enumName(call.method));
    out += ",\"arguments\":";
    out.append(arguments.data(), qsizetype(arguments.size()));
    out += '}';
    return out;
}

CoreFrame readFrame(const QByteArray &frame)
{
    if (std::optional<CoreMethodResponse> answer = readPlainAnswer(frame))
        return std::move(*answer);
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
