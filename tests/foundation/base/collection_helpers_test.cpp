/*
 * Checks the list, iterable, map and set helpers on small literal cases, mainly at the edges: an
 * index past the end, no match, empty input, a limit of zero. Helpers that change their argument
 * are called several times on one variable, so later checks there depend on the earlier calls.
 */
#include "app/foundation/base/collection_helpers.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

namespace {

TEST(CollectionHelpers, Lists)
{
    const QList<QString> abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // The target index counts after the item is taken out: removing A leaves [B, C], and 2 is its
    // end. Index 3 lies beyond that, hence the throw below.
    EXPECT_EQ(ListExt::copyAndReorder(abc, 0, 2),
              (QList<QString>{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(ListExt::copyAndReorder(abc, 2, 0),
              (QList<QString>{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_THROW((void)ListExt::copyAndReorder(abc, 0, 3), std::out_of_range);

    const auto isB = [](const QString &s) { return s == QLatin1String("B"); };
    EXPECT_EQ(ListExt::copyAndPut(abc, QStringLiteral("X"), isB),
              (QList<QString>{QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("C")}));
    // With no match the new item goes to the front.
    EXPECT_EQ(ListExt::copyAndPut(QList<QString>{QStringLiteral("A")}, QStringLiteral("X"), isB),
              (QList<QString>{QStringLiteral("X"), QStringLiteral("A")}));

    QList<int> numbers{1, 2, 3, 4, 5};
    ListExt::truncate(numbers, 0);
    EXPECT_EQ(numbers.size(), 5);
    // Items are cut from the front, so the last two stay; the limit 0 above cuts nothing.
    ListExt::truncate(numbers, 2);
    EXPECT_EQ(numbers, (QList<int>{4, 5}));
    EXPECT_EQ(ListExt::safeLast(QList<int>{}), 0);
    EXPECT_EQ(ListExt::safeLast(numbers), 5);
}

TEST(CollectionHelpers, Iterables)
{
    const QList<int> five{1, 2, 3, 4, 5};
    EXPECT_EQ(IterableExt::chunks(five, 2), (QList<QList<int>>{{1, 2}, {3, 4}, {5}}));
    EXPECT_TRUE(IterableExt::chunks(QList<int>{}, 2).isEmpty());
    EXPECT_EQ(IterableExt::separated(QList<int>{1, 2, 3}, 0), (QList<int>{1, 0, 2, 0, 3}));
    // The generator gets the position in the result: two items exist, so it is asked for 2 and 3.
    EXPECT_EQ(IterableExt::fill(QList<int>{7, 8}, 4, [](qsizetype i) { return int(i) * 10; }),
              (QList<int>{7, 8, 20, 30}));
    EXPECT_EQ(IterableExt::fill(five, 2, [](qsizetype) { return 0; }), (QList<int>{1, 2}));
}

TEST(CollectionHelpers, MapsAndSets)
{
    // A key stored with nullopt counts as not computed yet. Reading "empty" computes 10, the first
    // read of "new" computes 20, and the second finds that 20 stored, so four reads compute twice.
    QHash<QString, std::optional<int>> cache{{QStringLiteral("empty"), std::nullopt}, {QStringLiteral("set"), 1}};
    int computed = 0;
    const auto compute = [&] { return std::optional<int>(++computed * 10); };
    EXPECT_EQ(MapExt::updateCacheValue(cache, QStringLiteral("set"), compute), 1);
    EXPECT_EQ(MapExt::updateCacheValue(cache, QStringLiteral("empty"), compute), 10);
    EXPECT_EQ(MapExt::updateCacheValue(cache, QStringLiteral("new"), compute), 20);
    EXPECT_EQ(MapExt::updateCacheValue(cache, QStringLiteral("new"), compute), 20);
    EXPECT_EQ(computed, 2);

    QSet<int> set{1};
    SetExt::addOrRemove(set, 1);
    SetExt::addOrRemove(set, 2);
    EXPECT_EQ(set, QSet<int>{2});
}

} // namespace
