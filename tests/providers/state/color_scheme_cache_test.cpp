/*
 * Fills a cache of 64 schemes past its limit and counts calls to `make` to tell a hit from a miss.
 */
#include "app/providers/state/color_scheme_cache.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorSchemeCache, KeepsTheMostRecentlyUsedSchemes)
{
    int made = 0;
    const auto make = [&made] {
        ++made;
        return colour::ColorScheme{};
    };
    const auto key = [](int i) { return ColorSchemeCacheKey{.seed = colour::Argb(0xFF000000u + i)}; };

    ColorSchemeCache cache(64);
    for (int i = 0; i < 65; ++i)
        (void)cache.get(key(i), make);
    EXPECT_EQ(made, 65);
    EXPECT_EQ(cache.size(), 64u);
    (void)cache.get(key(0), make);
    EXPECT_EQ(made, 66) << "the first was dropped for the 65th and is made anew";

    (void)cache.get(key(2), make);
    (void)cache.get(key(66), make);
    (void)cache.get(key(2), make);
    // Remaking 0 dropped 1, and the hit on 2 left 3 as the oldest, so 66 pushed out 3. That is why
    // 2 is still held here while 3 is made again next.
    EXPECT_EQ(made, 67) << "a use keeps a scheme: the oldest unused one went instead";
    (void)cache.get(key(3), make);
    EXPECT_EQ(made, 68);

    const ColorSchemeCacheKey dark{.seed = 0xFF000001u, .brightness = colour::Brightness::dark};
    (void)cache.get(dark, make);
    EXPECT_EQ(made, 69) << "every part of the key tells schemes apart";
}

} // namespace
