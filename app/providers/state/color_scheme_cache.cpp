/*
 * Finds a scheme by its key in a vector kept in order of use, moving a hit to the back and
 * dropping the front entry once a new one exceeds the capacity.
 */
#include "app/providers/state/color_scheme_cache.h"

#include <algorithm>

colour::ColorScheme ColorSchemeCache::get(const ColorSchemeCacheKey &key,
                                          const std::function<colour::ColorScheme()> &make)
{
    const auto found = std::find_if(_entries.begin(), _entries.end(), [&key](const auto &e) { return e.first == key; });
    if (found != _entries.end()) {
        // With A, B, C held, a hit on A leaves B, C, A, so B is the next to go.
        std::rotate(found, found + 1, _entries.end());
        return _entries.back().second;
    }
    // Derived before the entry is added, so a `make` that throws leaves the cache as it was.
    colour::ColorScheme made = make();
    _entries.emplace_back(key, made);
    if (_entries.size() > _capacity)
        _entries.erase(_entries.begin());
    return made;
}
