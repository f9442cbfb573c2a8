/*
 * Checks a bounded list whose append calls return a new value with a higher version while all
 * values of the chain share one item list, and whose add calls change the value in place. Equality
 * therefore rests on the shared list and the version, not on the items. The last test covers
 * retainTrimmedHead, which joins rows already shown with a newer list that has lost its head.
 */
#include "app/foundation/base/fixed_list.h"

#include <gtest/gtest.h>

namespace {

TEST(FixedList, DropsOldestAndCountsVersions)
{
    FixedList<int> list(3);
    // The chain starts with the empty list at version 0 and holds six values after the loop. Five
    // appends at a bound of 3 leave 3, 4, 5.
    QList<FixedList<int>> chain{list};
    for (int i = 1; i <= 5; ++i)
        chain.append(chain.last().append(i));
    EXPECT_EQ(chain.last().list(), (QList<int>{3, 4, 5}));
    for (qsizetype i = 1; i < chain.size(); ++i)
        EXPECT_EQ(chain[i].version(), chain[i - 1].version() + 1);
    EXPECT_EQ(chain.first().size(), 3) << "older values of a chain share the items";
}

// A batch is one step of the chain and obeys the bound as single appends do.
TEST(FixedList, AppendingABatchIsOneVersion)
{
    FixedList<int> list(4);
    FixedList<int> first = list.appendAll({1, 2});
    EXPECT_EQ(first.version(), 1);
    FixedList<int> second = first.appendAll({3, 4, 5});
    EXPECT_EQ(second.version(), 2);
    EXPECT_EQ(second.list(), (QList<int>{2, 3, 4, 5}));
    // The batch alone is longer than the bound of 4, so nothing of the old list stays and the
    // batch loses its own first two items.
    EXPECT_EQ(second.appendAll({6, 7, 8, 9, 10, 11}).list(), (QList<int>{8, 9, 10, 11}));
    EXPECT_EQ(first.list(), (QList<int>{8, 9, 10, 11})) << "older values see the shared items";

    // Capacity 0 means no bound. addAll works in place and leaves the version at 0, unlike
    // appendAll.
    FixedList<int> unbounded(0);
    unbounded.addAll({1, 2, 3});
    EXPECT_EQ(unbounded.list(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(unbounded.version(), 0);
}

TEST(FixedList, EqualityIsSameListAndVersion)
{
    FixedList<int> a(10);
    FixedList<int> b = a.append(1);
    FixedList<int> c = b;
    EXPECT_EQ(b, c);
    EXPECT_EQ(qHash(b), qHash(c));
    EXPECT_NE(a, b);
    EXPECT_NE(b, b.copyWith()) << "a copy has its own item list";
    EXPECT_EQ(b.copyWith().list(), b.list());
    // Two empty lists made separately differ, as each has its own item list.
    EXPECT_NE(FixedList<int>(10), FixedList<int>(10));
}

TEST(FixedList, CapacityRules)
{
    FixedList<int> unbounded(0);
    for (int i = 0; i < 100; ++i)
        unbounded = unbounded.append(i);
    EXPECT_EQ(unbounded.size(), 100);

    auto items = std::make_shared<QList<int>>(QList<int>{1, 2, 3, 4, 5});
    FixedList<int> shared(2, items);
    EXPECT_EQ(*items, (QList<int>{4, 5})) << "the given list itself is cut";
}

TEST(FixedList, ViewIsCachedUntilTheNextChange)
{
    FixedList<int> list(5);
    list.add(1);
    // The address is compared, not the items, to show that list() hands out the same cached object
    // until add changes the content.
    const QList<int> *first = &list.list();
    EXPECT_EQ(first, &list.list());
    list.add(2);
    EXPECT_EQ(list.list(), (QList<int>{1, 2}));
    list.clear();
    EXPECT_TRUE(list.list().isEmpty());
    EXPECT_EQ(list.version(), 0);
}

TEST(RetainTrimmedHead, KeepsRowsOnScreen)
{
    using Item = std::shared_ptr<QString>;
    const auto make = [](const char *t) { return std::make_shared<QString>(QString::fromLatin1(t)); };
    const Item A = make("A"), B = make("B"), C = make("C"), D = make("D"), E = make("E"), F = make("F"),
               G = make("G"), otherC = make("C");
    const QList<Item> shown{A, B, C, D};
    struct Case
    {
        QList<Item> latest;
        qsizetype cap;
        QList<Item> expected;
    };
    // The first item of latest is looked up in shown, the rows before it are put in front of
    // latest, and the result is cut at its end to cap. With C, D, E that gives A, B, C, D, E, and
    // cap 4 drops E. When the first item is not found, all of shown is kept. Items match by
    // pointer, so otherC is a new row although its text equals C.
    const Case cases[] = {
        {{C, D, E}, 5, {A, B, C, D, E}},
        {{C, D, E}, 4, {A, B, C, D}},
        {{F, G}, 10, {A, B, C, D, F, G}},
        {{A, B}, 10, {A, B}},
        {{otherC, D, E}, 6, {A, B, C, D, otherC, D}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(retainTrimmedHead(shown, c.latest, c.cap), c.expected);
    EXPECT_EQ(retainTrimmedHead({}, QList<Item>{C}, 3), QList<Item>{C});
}

} // namespace
