/*
 * Checks that filter text splits at backticks into patterns and that joining the patterns gives
 * the text back, with absent text and the empty list standing for each other.
 */
#include "app/models/clash_config/filter_parts.h"

#include <gtest/gtest.h>

namespace {

TEST(FilterParts, SplitsAtBackticksAndDropsEmptyParts)
{
    EXPECT_EQ(filterParts(QStringLiteral("a``b`")), (QStringList{"a", "b"}));
    EXPECT_EQ(filterParts(QStringLiteral("`")), QStringList{});
    EXPECT_EQ(filterParts(QString()), QStringList{});
    EXPECT_EQ(filterParts(std::nullopt), QStringList{});
    // Patterns are kept as written: no trimming, no unescaping.
    EXPECT_EQ(filterParts(QStringLiteral(" (?i)hk `\\d+")), (QStringList{" (?i)hk ", "\\d+"}));
}

TEST(FilterParts, JoinIsTheInverseOfSplitUpToEmptyParts)
{
    EXPECT_EQ(joinFilterParts({}), std::nullopt);
    EXPECT_EQ(joinFilterParts(filterParts(QStringLiteral("a`b"))), QStringLiteral("a`b"));
    // The split already dropped the empty parts, so the outer and doubled backticks do not return.
    EXPECT_EQ(joinFilterParts(filterParts(QStringLiteral("`a``b`"))), QStringLiteral("a`b"));
    EXPECT_EQ(joinFilterParts({QStringLiteral("x")}), QStringLiteral("x"));
}

} // namespace
