#include "app/foundation/codec/bounded_json.h"

#include "app/foundation/records/format_exception.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace bounded_json_detail {

namespace dom = simdjson::dom;

// Objects past this size find repeated keys through a hash index.
constexpr size_t indexedObjectSize = 32;

Json valueOf(dom::element element);

// Members in text order; a repeated key keeps its first place and takes the
// later value.
Json objectOf(dom::object object)
{
    Json result = Json::object();
    auto &members = static_cast<Json::object_t::Container &>(result.get_ref<Json::object_t &>());
    members.reserve(object.size());
    std::unordered_map<std::string_view, size_t> index;
    for (const dom::key_value_pair member : object) {
        if (members.size() < indexedObjectSize) {
            const auto same = std::find_if(members.begin(), members.end(),
                                           [&](const auto &entry) { return entry.first == member.key; });
            if (same != members.end()) {
                same->second = valueOf(member.value);
                continue;
            }
        } else {
            if (index.empty()) {
                for (size_t i = 0; i < members.size(); ++i)
                    index.emplace(members[i].first, i);
            }
            // The keys live in the parser's buffer as long as the tree does.
            const auto [it, added] = index.emplace(member.key, members.size());
            if (!added) {
                members[it->second].second = valueOf(member.value);
                continue;
            }
        }
        members.emplace_back(std::string(member.key), valueOf(member.value));
    }
    return result;
}

Json valueOf(dom::element element)
{
    switch (element.type()) {
    case dom::element_type::OBJECT:
        return objectOf(element.get_object().value_unsafe());
    case dom::element_type::ARRAY: {
        const dom::array array = element.get_array().value_unsafe();
        Json result = Json::array();
        auto &items = result.get_ref<Json::array_t &>();
        items.reserve(array.size());
        for (const dom::element item : array)
            items.push_back(valueOf(item));
        return result;
    }
    case dom::element_type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case dom::element_type::INT64:
        return Json(element.get_int64().value_unsafe());
    case dom::element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case dom::element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
}

// Texts of our own: they name the fault and quote nothing of the text. A
// text that is not JSON reads as a parse error, as users know it.
QString messageOf(simdjson::error_code error, const JsonLimits &limits)
{
    switch (error) {
    case simdjson::DEPTH_ERROR:
        return QStringLiteral("The JSON text nests deeper than %1 levels").arg(limits.maxDepth);
    case simdjson::NUMBER_ERROR:
        return QStringLiteral("The JSON text holds a number out of range");
    case simdjson::UTF8_ERROR:
        return QStringLiteral("JSON parse error: the text is not UTF-8");
    case simdjson::STRING_ERROR:
        return QStringLiteral("JSON parse error: a malformed string");
    case simdjson::UNESCAPED_CHARS:
        return QStringLiteral("JSON parse error: a control character inside a string");
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
        return QStringLiteral("JSON parse error: a misspelt literal");
    case simdjson::EMPTY:
        return QStringLiteral("JSON parse error: no value");
    case simdjson::MEMALLOC:
        throw std::bad_alloc();
    default:
        return QStringLiteral("JSON parse error: malformed text (error %1)").arg(int(error));
    }
}

} // namespace bounded_json_detail

Json parseBoundedJson(QByteArrayView text, JsonLimits limits)
{
    using namespace bounded_json_detail;
    if (text.size() > limits.maxBytes)
        throw FormatException(QStringLiteral("The JSON text is larger than %1 bytes").arg(limits.maxBytes));
    // A byte order mark may lead the text.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (text.isEmpty())
        throw FormatException(QStringLiteral("JSON parse error: no value"));
    // A parser of its own per text: its buffers are as large as the text and
    // go with it. The depth counts arrays and objects, the outermost as 1.
    dom::parser parser;
    if (const auto error = parser.allocate(size_t(text.size()), size_t(std::max(limits.maxDepth, 0))))
        throw FormatException(messageOf(error, limits));
    // Copies the text into a padded buffer: the parser reads past the end.
    const auto root = parser.parse(text.data(), size_t(text.size()));
    if (root.error())
        throw FormatException(messageOf(root.error(), limits));
    return valueOf(root.value_unsafe());
}
