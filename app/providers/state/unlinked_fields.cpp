/*
 * Carries stored proxy fields that a share link cannot express into the definition decoded from an
 * edited link. The old link's decoding shows which fields those are.
 */
#include "app/providers/state/unlinked_fields.h"

#include <nlohmann/json.hpp>

namespace unlinked_fields_detail {

Json mergedUnlinked(Json copy, const Json &linked, const Json &current)
{
    for (auto it = current.begin(); it != current.end(); ++it) {
        const auto inLinked = linked.find(it.key());
        if (inLinked == linked.end()) {
            if (!copy.contains(it.key()))
                copy[it.key()] = it.value();
            // The link can express this key, so its absence from `copy` is a removal and the
            // stored value must not return.
            continue;
        }
        const auto inCopy = copy.find(it.key());
        if (inCopy != copy.end() && inCopy->is_object() && inLinked->is_object() && it->is_object())
            *inCopy = mergedUnlinked(*inCopy, *inLinked, *it);
    }
    return copy;
}

Json typeOf(const Json &map)
{
    const auto it = map.find("type");
    // Two maps that both lack a type compare equal as null.
    return it == map.end() ? Json() : *it;
}

} // namespace unlinked_fields_detail

using namespace unlinked_fields_detail;

JsonMap withUnlinkedFields(const JsonMap &fresh, const std::optional<JsonMap> &linked, const JsonMap &current)
{
    if (!linked || typeOf(fresh.json()) != typeOf(current.json()))
        return fresh;
    return JsonMap(mergedUnlinked(fresh.json(), linked->json(), current.json()));
}
