/*
 * Checks that parseBoundedJson throws FormatException for text that is too long, too deep or not
 * one complete JSON value.
 */
#include "app/common/foundation/bounded_json.h"
#include "app/models/record_kit/format_exception.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Valid JSON at any depth from 1 up, two bytes per level.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

TEST(BoundedJsonTest, LimitsOfSizeAndNesting)
{
    const JsonLimits limits{.maxBytes = 64, .maxDepth = 4};
    // Five levels take just 10 bytes, so depth alone refuses them. Objects and arrays count
    // together, while brackets in a string do not count. The two quotes belong to the size: 62
    // letters make 64 bytes and pass, 63 make 65.
    const struct
    {
        const char *name;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"four levels", nested(4), true},
        {"five levels", nested(5), false},
        {"mixed five levels", R"({"a":[{"b":[{}]}]})", false},
        {"brackets inside a text", R"(["[[[[[[[["])", true},
        {"at the size cap", "\"" + QByteArray(62, 'x') + "\"", true},
        {"over the size cap", "\"" + QByteArray(63, 'x') + "\"", false},
        {"not JSON", "{", false},
        {"trailing data", "{} {}", false},
    };
    for (const auto &c : cases) {
        if (c.accepted)
            EXPECT_NO_THROW((void)parseBoundedJson(c.text, limits)) << c.name;
        else
            EXPECT_THROW((void)parseBoundedJson(c.text, limits), FormatException) << c.name;
    }
    // The default limits take a deep but sane document and refuse a hostile one.
    EXPECT_EQ(parseBoundedJson(nested(50)).dump().size(), 100u);
    EXPECT_THROW((void)parseBoundedJson(nested(100000)), FormatException);
}

} // namespace
