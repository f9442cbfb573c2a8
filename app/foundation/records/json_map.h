#pragma once

// An immutable JSON object held by a record: a map of plain values whose
// shape the record does not fix (a proxy definition in the core's own keys).
//
// Copies share one tree, so copying the record never copies the map. Keys
// keep their order; equality and hashing ignore it, as for every map of a
// record. Reading the tree needs <nlohmann/json.hpp>; holding one does not.

#include "app/foundation/records/record.h"

#include <memory>
#include <string>

class JsonMap
{
public:
    // The empty map.
    JsonMap();
    // Raises std::invalid_argument when `object` is not a JSON object.
    explicit JsonMap(Json object);

    [[nodiscard]] const Json &json() const { return *_tree; }
    [[nodiscard]] QString toString() const;
    [[nodiscard]] size_t hash(size_t seed) const;

    friend bool operator==(const JsonMap &a, const JsonMap &b);
    friend size_t qHash(const JsonMap &map, size_t seed = 0) { return map.hash(seed); }

private:
    std::shared_ptr<const Json> _tree;
};

namespace rec {

template <class T>
struct Codec;

// Written as the object itself; read from an object only.
template <>
struct Codec<JsonMap>
{
    static Json write(const JsonMap &value);
    // The held value's text, without a copy of it.
    static void append(std::string &out, const JsonMap &value);
    static JsonMap read(const Json &json);
};

} // namespace rec
