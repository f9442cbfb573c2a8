#pragma once

// A JSON value held inside a record without the full JSON library in the
// record's header: the payload of a core event, a proxy's description object.
// It is shared and never changes, so copying a record that holds one is cheap.

#include "app/foundation/records/record.h"

#include <memory>
#include <string>

class JsonValue
{
public:
    // JSON null.
    JsonValue() = default;
    // Implicit, so that a record field takes plain JSON.
    JsonValue(Json value);

    // The held value; JSON null when none was given.
    [[nodiscard]] const Json &get() const;
    [[nodiscard]] bool isNull() const;

    // Deep, with objects compared without regard to key order.
    friend bool operator==(const JsonValue &a, const JsonValue &b);
    friend size_t qHash(const JsonValue &value, size_t seed = 0) { return value.hash(seed); }
    // The record text form of the value: {key: value, ...}.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] size_t hash(size_t seed) const;

private:
    std::shared_ptr<const Json> _value;
};

namespace rec {

template <class T>
struct Codec;

template <>
struct Codec<JsonValue>
{
    static Json write(const JsonValue &value);
    // The held value's text, without a copy of it.
    static void append(std::string &out, const JsonValue &value);
    static JsonValue read(const Json &json);
};

} // namespace rec
