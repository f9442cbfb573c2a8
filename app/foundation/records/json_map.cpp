/*
 * Keeps a JSON object behind a shared pointer to const, leaving text, equality and hashing to the
 * rec helpers.
 */
#include "app/foundation/records/json_map.h"

#include "app/foundation/records/record_json.h"

// Allocates an empty object because the other methods dereference the pointer unchecked.
JsonMap::JsonMap()
    : _tree(std::make_shared<const Json>(Json::object()))
{
}

JsonMap::JsonMap(Json object)
{
    if (!object.is_object())
        throw std::invalid_argument("JsonMap holds a JSON object, not a " + rec::jsonTypeName(object).toStdString());
    _tree = std::make_shared<const Json>(std::move(object));
}

QString JsonMap::toString() const
{
    return rec::textOf(*_tree);
}

bool operator==(const JsonMap &a, const JsonMap &b)
{
    // Equal pointers settle it for copies; separately built trees need the full comparison.
    return a._tree == b._tree || rec::jsonEquals(*a._tree, *b._tree);
}

size_t JsonMap::hash(size_t seed) const
{
    return rec::jsonHash(*_tree, seed);
}

namespace rec {

Json Codec<JsonMap>::write(const JsonMap &value)
{
    return value.json();
}

void Codec<JsonMap>::append(std::string &out, const JsonMap &value)
{
    appendDump(out, value.json());
}

JsonMap Codec<JsonMap>::read(const Json &json)
{
    // Tested before the constructor runs, so a wrong document is reported through failType(), not
    // as std::invalid_argument.
    if (!json.is_object())
        failType(json, "map");
    return JsonMap(json);
}

} // namespace rec
