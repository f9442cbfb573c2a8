#pragma once

// The most recently used colour schemes, so that theme switches and
// repeated previews reuse what was derived once.

#include "platform/colour/color_scheme.h"

#include <functional>
#include <utility>
#include <vector>

struct ColorSchemeCacheKey
{
    colour::Argb seed = 0;
    colour::Brightness brightness = colour::Brightness::light;
    colour::SchemeVariant variant = colour::SchemeVariant::tonalSpot;
    bool pureBlack = false;

    friend bool operator==(const ColorSchemeCacheKey &, const ColorSchemeCacheKey &) = default;
};

class ColorSchemeCache
{
public:
    explicit ColorSchemeCache(size_t capacity)
        : _capacity(capacity)
    {
    }

    // The scheme for `key`, now the most recently used; `make` derives it
    // when it is not held, and the least recently used one goes when the
    // cache is over capacity.
    [[nodiscard]] colour::ColorScheme get(const ColorSchemeCacheKey &key,
                                          const std::function<colour::ColorScheme()> &make);

    [[nodiscard]] size_t size() const { return _entries.size(); }

private:
    size_t _capacity;
    // Least recently used first; a few dozen entries, so a scan beats a map.
    std::vector<std::pair<ColorSchemeCacheKey, colour::ColorScheme>> _entries;
};
