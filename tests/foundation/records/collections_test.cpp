/*
 * Checks OrderedMap against the map that numbered() builds, where key "k5" holds 5, so the right
 * value can be worked out from a key's index. The first test takes one map through replacing,
 * removing and inserting again, and each step relies on the state the last one left. The second
 * compares maps and changes copies, then looks back at the source.
 */
#include "app/foundation/records/collections.h"

#include <gtest/gtest.h>

namespace {

QString keyAt(int i)
{
    return QStringLiteral("k%1").arg(i);
}

OrderedMap<QString, int> numbered(int count)
{
    OrderedMap<QString, int> map;
    for (int i = 0; i < count; ++i)
        map.insert(keyAt(i), i);
    return map;
}

// Small maps look their keys up along the list, large ones through an index:
// both keep the order of insertion, replace in place, and stay right after
// removals, which move every later entry up.
TEST(OrderedMap, KeepsOrderAndFindsEveryKeyAtEverySize)
{
    for (const int count : {3, 16, 17, 40}) {
        SCOPED_TRACE(count);
        OrderedMap<QString, int> map = numbered(count);
        // ASSERT rather than EXPECT, because first() and last() below need a map that is not
        // empty.
        ASSERT_EQ(map.size(), count);
        EXPECT_EQ(map.keys().first(), keyAt(0));
        EXPECT_EQ(map.keys().last(), keyAt(count - 1));
        EXPECT_EQ(map.value(QStringLiteral("missing"), -7), -7);
        EXPECT_EQ(map.find(QStringLiteral("missing")), nullptr);

        map.insert(keyAt(1), 100);
        EXPECT_EQ(map.keys().at(1), keyAt(1)) << "a replaced key keeps its place";
        EXPECT_EQ(map.value(keyAt(1)), 100);

        QList<int> kept;
        for (int i = 0; i < count; ++i) {
            // Every third entry goes, starting with the first: with 3 entries k0 goes and k1, k2
            // move to places 0 and 1; with 16, six go and ten stay.
            if (i % 3 == 0)
                EXPECT_TRUE(map.remove(keyAt(i)));
            else
                kept.append(i);
        }
        EXPECT_FALSE(map.remove(keyAt(0)));
        ASSERT_EQ(map.size(), kept.size());
        for (qsizetype at = 0; at < kept.size(); ++at) {
            const int i = kept.at(at);
            EXPECT_EQ(map.keys().at(at), keyAt(i));
            // find() gives a pointer, so a null one must end the test before the next line reads
            // through it.
            ASSERT_TRUE(map.find(keyAt(i)));
            // k1 is never removed, since 1 % 3 is not 0, so it still holds the 100 put in above.
            EXPECT_EQ(*map.find(keyAt(i)), i == 1 ? 100 : i);
            EXPECT_EQ(map.values().at(at), i == 1 ? 100 : i);
        }
        for (int i = 0; i < count; i += 3)
            EXPECT_FALSE(map.contains(keyAt(i)));

        map.insert(keyAt(0), -1);
        EXPECT_EQ(map.keys().last(), keyAt(0)) << "a key inserted again goes last";
        EXPECT_EQ(map.value(keyAt(0)), -1);

        QList<std::pair<QString, int>> visited;
        map.forEach([&](const QString &k, int v) { visited.append({k, v}); });
        ASSERT_EQ(visited.size(), map.size());
        EXPECT_EQ(visited.last(), std::make_pair(keyAt(0), -1));
    }
}

TEST(OrderedMap, EqualityIgnoresOrderAndCopiesAreIndependent)
{
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        const OrderedMap<QString, int> map = numbered(count);
        OrderedMap<QString, int> reversed;
        for (int i = count - 1; i >= 0; --i)
            reversed.insert(keyAt(i), i);
        EXPECT_EQ(map, reversed);
        EXPECT_NE(map, numbered(count - 1));

        OrderedMap<QString, int> changed = map;
        // The key is already there, so size and keys stay equal and a single value tells the two
        // maps apart.
        changed.insert(keyAt(count - 1), -1);
        EXPECT_NE(map, changed);
        EXPECT_EQ(map.value(keyAt(count - 1)), count - 1) << "the copy changed alone";

        OrderedMap<QString, int> other = map;
        other.remove(keyAt(0));
        other.insert(QStringLiteral("new"), 0);
        EXPECT_NE(map, other) << "same size, one key differs";
        EXPECT_TRUE(map.contains(keyAt(0)));
        EXPECT_FALSE(map.contains(QStringLiteral("new")));

        OrderedMap<QString, int> cleared = map;
        cleared.clear();
        EXPECT_TRUE(cleared.isEmpty());
        EXPECT_FALSE(cleared.contains(keyAt(0)));
        EXPECT_EQ(map.size(), count);
    }
}

} // namespace
