/*
 * Checks the generator of order keys: strings that sort by plain comparison and leave room for
 * another key between two neighbours. A key is an integer part, whose first letter fixes its
 * length, and an optional fraction. Fixed tables cover single keys, the ends of the integer range,
 * bulk generation and error texts, then a long random run checks that generated keys can serve
 * again as bounds. A missing bound is nullopt and means that side is open.
 */
#include "app/foundation/base/indexing.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Indexing::Key;

// The lowest integer part there is. It is refused as a key of its own, because nothing could be
// placed before it.
const QString smallest = QStringLiteral("A") + QString(26, u'0');

Key k(const char *text)
{
    // A null pointer gives an open bound, while "" gives a present but empty key, which the
    // failure table expects to be refused.
    return text ? Key(QString::fromLatin1(text)) : std::nullopt;
}

TEST(Indexing, KeyBetween)
{
    struct Case
    {
        const char *a;
        const char *b;
        const char *expected;
    };
    // Digits run 0-9, A-Z, a-z, 62 in all, in the order of their character codes. An open side
    // steps the integer, so az is followed by the longer b00. Between neighbouring integers a
    // fraction is halved: V is digit 31, the middle of 62, and G is 16, the middle of 0 and 31
    // rounded up. If an integer fits between the bounds, it is taken without a fraction, as a1
    // between a0 and b00.
    const Case cases[] = {
        {nullptr, nullptr, "a0"}, {"a0", nullptr, "a1"},  {nullptr, "a0", "Zz"},  {"az", nullptr, "b00"},
        {"Zz", nullptr, "a0"},    {"a0", "a1", "a0V"},    {"a0", "a0V", "a0G"},   {"a0V", "a1", "a0l"},
        {nullptr, "b00", "az"},   {nullptr, "Z0", "Yzz"}, {"Yzz", nullptr, "Z0"}, {nullptr, "a0V", "a0"},
        {"a0", "b00", "a1"},      {"a0z", "a1", "a0zV"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Indexing::generateKeyBetween(k(c.a), k(c.b)), QLatin1String(c.expected))
            << (c.a ? c.a : "null") << " .. " << (c.b ? c.b : "null");
    }
}

TEST(Indexing, KeysAtTheEndsOfTheIntegers)
{
    const QString largest = QStringLiteral("z") + QString(26, u'z');
    const QString aboveSmallest = QStringLiteral("A") + QString(25, u'0') + u'1';
    struct Case
    {
        Key a;
        Key b;
        QString expected;
    };
    const Case cases[] = {
        // No larger integer: the key grows a fraction.
        {largest, std::nullopt, largest + u'V'},
        {largest + u'z', std::nullopt, largest + QStringLiteral("zV")},
        // Below the smallest integer the keys grow fractions, never the
        // reserved integer alone.
        {std::nullopt, smallest + u'1', smallest + QStringLiteral("0V")},
        {std::nullopt, aboveSmallest, smallest + u'V'},
    };
    for (const auto &c : cases) {
        const QString key = Indexing::generateKeyBetween(c.a, c.b);
        EXPECT_EQ(key, c.expected);
        // A result is also a valid bound for the next call, which matters most here, where a
        // reserved or zero-ended key could come out.
        EXPECT_NO_THROW(Indexing::validateOrderKey(key)) << key.toStdString();
    }
}

TEST(Indexing, NKeys)
{
    const auto list = [](std::initializer_list<const char *> texts) {
        QList<QString> out;
        for (const char *t : texts)
            out.append(QLatin1String(t));
        return out;
    };
    EXPECT_EQ(Indexing::generateNKeys(3), list({"a0", "a1", "a2"}));
    // Between two bounds the keys come from halving downwards: a0V lies between a0 and a1, a0G
    // between a0 and a0V, a08 between a0 and a0G. They are returned in ascending order.
    EXPECT_EQ(Indexing::generateNKeysBetween(k("a0"), k("a1"), 3), list({"a08", "a0G", "a0V"}));
    EXPECT_EQ(Indexing::generateNKeysBetween(std::nullopt, k("a0"), 3), list({"Zx", "Zy", "Zz"}));
    EXPECT_EQ(Indexing::generateNKeysBetween(k("a0"), std::nullopt, 2), list({"a1", "a2"}));
    EXPECT_TRUE(Indexing::generateNKeys(0).isEmpty());
    EXPECT_EQ(Indexing::generateNKeys(1), list({"a0"}));
    // a0 to az are 62 keys, so the 63rd is the first with two digits after its letter.
    EXPECT_EQ(Indexing::generateNKeys(63).last(), QStringLiteral("b00")) << "the integer part widens after az";
}

TEST(Indexing, Failures)
{
    struct Case
    {
        Key a;
        Key b;
        QString message;
    };
    // Equal bounds fail like reversed ones. The letter a needs one digit after it and b needs two,
    // so a and b0 are too short; a00 and a0V0 end in a zero fraction digit, which is refused so
    // that each position has one spelling.
    const Case cases[] = {
        {k("a1"), k("a0"), QStringLiteral("Second order key must be greater than the first: a1, a0")},
        {k("a0"), k("a0"), QStringLiteral("Second order key must be greater than the first: a0, a0")},
        {k("a"), std::nullopt, QStringLiteral("Invalid order key: a")},
        {k("a00"), std::nullopt, QStringLiteral("Invalid order key: a00")},
        {std::nullopt, k("b0"), QStringLiteral("Invalid order key: b0")},
        {smallest, std::nullopt, QStringLiteral("Invalid order key: ") + smallest},
        {k("!x"), std::nullopt, QStringLiteral("Invalid order key head: !")},
        {k(""), std::nullopt, QStringLiteral("Invalid order key: ")},
        {k("a0-"), std::nullopt, QStringLiteral("Invalid order key: a0-")},
        {k("a0"), k("a0V0"), QStringLiteral("Invalid order key: a0V0")},
    };
    for (const auto &c : cases) {
        try {
            (void)Indexing::generateKeyBetween(c.a, c.b);
            // Reached only when no exception came, so an accepted bad key cannot pass unnoticed.
            ADD_FAILURE() << "accepted " << c.message.toStdString();
        } catch (const OrderKeyError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// Random inserts between neighbours, at the ends and in bulk, keep the list
// strictly ordered, and every key made is valid (no trailing zeros).
TEST(Indexing, RandomInsertsKeepStrictOrder)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(20240101);
    QList<QString> keys = Indexing::generateNKeys(4);
    for (int round = 0; round < 3000; ++round) {
        // The position may equal the size: 0 inserts before the first key with no lower bound, the
        // size appends with no upper one.
        const auto at = qsizetype(std::uniform_int_distribution<int>(0, int(keys.size()))(random));
        const Key lower = at > 0 ? Key(keys.at(at - 1)) : std::nullopt;
        const Key upper = at < keys.size() ? Key(keys.at(at)) : std::nullopt;
        const int count = round % 10 == 0 ? 3 : 1;
        const QList<QString> made = Indexing::generateNKeysBetween(lower, upper, count);
        ASSERT_EQ(made.size(), count);
        for (const QString &key : made) {
            ASSERT_NO_THROW(Indexing::validateOrderKey(key)) << key.toStdString();
            ASSERT_FALSE(key.endsWith(u'0') && key.size() > 2) << key.toStdString();
            ASSERT_TRUE(!lower || *lower < key) << lower->toStdString() << " !< " << key.toStdString();
            ASSERT_TRUE(!upper || key < *upper) << key.toStdString() << " !< " << upper->toStdString();
        }
        // The made keys are already ascending, so each goes one place after the one before it.
        for (qsizetype i = 0; i < made.size(); ++i)
            keys.insert(at + i, made.at(i));
    }
    for (qsizetype i = 1; i < keys.size(); ++i)
        ASSERT_LT(keys.at(i - 1), keys.at(i)) << i;
}

} // namespace
