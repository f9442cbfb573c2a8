/*
 * Keeps JSON null as an empty pointer; get() turns that back into a JSON null, and comparison,
 * hashing, text and writing all read through it.
 */
#include "app/foundation/records/json_value.h"

#include "app/foundation/records/record_json.h"

JsonValue::JsonValue(Json value)
{
    if (!value.is_null())
        _value = std::make_shared<const Json>(std::move(value));
}

const Json &JsonValue::get() const
{
    // Static because get() returns a reference, which must outlive the call.
    static const Json null;
    return _value ? *_value : null;
}

bool JsonValue::isNull() const
{
    return !_value;
}

bool operator==(const JsonValue &a, const JsonValue &b)
{
    // One shared tree, or two nulls, compares equal without a walk through the contents.
    return a._value == b._value || rec::jsonEquals(a.get(), b.get());
}

size_t JsonValue::hash(size_t seed) const
{
    return rec::jsonHash(get(), seed);
}

QString JsonValue::toString() const
{
    return rec::textOf(get());
}

namespace rec {

Json Codec<JsonValue>::write(const JsonValue &value)
{
    return value.get();
}

void Codec<JsonValue>::append(std::string &out, const JsonValue &value)
{
    appendDump(out, value.get());
}

JsonValue Codec<JsonValue>::read(const Json &json)
{
    return JsonValue(json);
}

} // namespace rec
