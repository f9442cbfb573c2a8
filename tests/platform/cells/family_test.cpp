/*
 * Checks that a family maps each key to one cell, by the value of the key and not by the provider
 * object that a call such as family(key) returns. The tests call the family afresh for each access
 * and then compare build counts, names, notifier addresses or values. Members must stay apart in
 * their state, and can be overridden together or singly.
 */
#include "tests/platform/cells/cells_test_support.h"

#include "app/foundation/base/log_level.h"

#include <gtest/gtest.h>

namespace {

using cells::ProviderContainer;
using cells::Ref;

// Counts the builds of each member, so that equal keys show as one cell.
template <class K>
void expectOneCellPerEqualKey(const QList<K> &reads, int distinct)
{
    // Only builds tell the cells apart here: two keys that share a cell raise the count once.
    int builds = 0;
    const cells::ProviderFamily<QString, K> family{"family", [&](Ref &, const K &key) {
                                                       ++builds;
                                                       return cells::detail::keyText(key);
                                                   }};
    ProviderContainer container;
    // The subscriptions are held until the end, so no cell is freed and built a second time, which
    // would spoil the count. Listening alone is enough to build a cell; nothing is read.
    std::vector<cells::Subscription> watching;
    for (const K &key : reads)
        watching.push_back(container.listen(family(key), [](const QString &) {}));
    EXPECT_EQ(builds, distinct);
}

TEST(Family, EqualKeysGiveOneCell)
{
    {
        SCOPED_TRACE("numbers");
        expectOneCellPerEqualKey<qint64>({1, 1, 2, 1, 3}, 3);
    }
    {
        SCOPED_TRACE("texts");
        expectOneCellPerEqualKey<QString>({"a", QString("a"), "b", QString::fromLatin1("a")}, 2);
    }
    {
        SCOPED_TRACE("enumerations");
        expectOneCellPerEqualKey<LogLevel>({LogLevel::info, LogLevel::info, LogLevel::error}, 2);
    }
    {
        SCOPED_TRACE("optional keys");
        // An absent key is a key of its own and differs from 0, so the three cells are nullopt, 7
        // and 0.
        expectOneCellPerEqualKey<std::optional<qint64>>({std::nullopt, 7, std::nullopt, 7, 0}, 3);
    }
    {
        SCOPED_TRACE("several arguments");
        using Args = std::tuple<QString, QString>;
        // The position of an argument counts: DIRECT with u and u with DIRECT are two cells, and
        // DIRECT with v is the third.
        expectOneCellPerEqualKey<Args>({{"DIRECT", "u"}, {"DIRECT", "u"}, {"DIRECT", "v"}, {"u", "DIRECT"}}, 3);
    }
}

TEST(Family, AMemberIsNamedByItsFamilyAndKey)
{
    const cells::ProviderFamily<int, qint64> byNumber{"delayProvider", [](Ref &, const qint64 &) { return 0; }};
    const cells::ProviderFamily<int, LogLevel> byLevel{"levelProvider", [](Ref &, const LogLevel &) { return 0; }};
    const cells::ProviderFamily<int, std::optional<qint64>> byOptional{"setupStateProvider",
                                                                       [](Ref &, const std::optional<qint64> &) { return 0; }};
    const cells::ProviderFamily<int, std::tuple<QString, bool>> byPair{"pairProvider",
                                                                       [](Ref &, const std::tuple<QString, bool> &) { return 0; }};
    EXPECT_EQ(byNumber(42).name(), "delayProvider(42)");
    EXPECT_EQ(byLevel(LogLevel::warning).name(), "levelProvider(LogLevel.warning)");
    // An absent optional is written as null, while a tuple lists its parts with a comma and a
    // space between them.
    EXPECT_EQ(byOptional(std::nullopt).name(), "setupStateProvider(null)");
    EXPECT_EQ(byPair({"GLOBAL", true}).name(), "pairProvider(GLOBAL, true)");
}

// Its first value is a list holding just the key it was constructed with, so a test can see which
// member it has.
class Selected : public cells::Notifier<QStringList>
{
public:
    explicit Selected(const QString &key)
        : _key(key)
    {
    }
    QStringList build(Ref &) override { return {_key}; }

private:
    QString _key;
};

TEST(Family, NotifierMembersAreMadeFromTheirKeyAndKeepTheirOwnState)
{
    const cells::NotifierProviderFamily<Selected, QString> itemsProvider{"itemsProvider"};
    ProviderContainer container;
    auto watchA = container.listen(itemsProvider("a"), [](const QStringList &) {});
    auto watchB = container.listen(itemsProvider("b"), [](const QStringList &) {});
    // Comparing addresses shows that a repeated call reaches the same notifier object, not an
    // equal copy.
    EXPECT_EQ(&container.notifier(itemsProvider("a")), &container.notifier(itemsProvider("a")));
    EXPECT_NE(&container.notifier(itemsProvider("a")), &container.notifier(itemsProvider("b")));
    // The function gets the current value and returns the next: member a goes from {a} to {a,
    // more}, and b must not notice.
    container.notifier(itemsProvider("a")).update([](QStringList items) { return items << "more"; });
    EXPECT_EQ(container.read(itemsProvider("a")), (QStringList{"a", "more"}));
    EXPECT_EQ(container.read(itemsProvider("b")), QStringList{"b"});
}

TEST(Family, OverridesOfTheWholeFamilyAndOfOneMember)
{
    const cells::ProviderFamily<QString, int> family{"family", [](Ref &, const int &key) { return QString::number(key); }};
    // Key 2 matches both overrides, and the one for the single member wins over the one for the
    // family. Key 1 matches only the family's, which gets the key and gives "family 1".
    ProviderContainer container({
        family.overrideWith([](Ref &, const int &key) { return QStringLiteral("family %1").arg(key); }),
        family(2).overrideWithValue(QStringLiteral("member")),
    });
    EXPECT_EQ(container.read(family(1)), "family 1");
    EXPECT_EQ(container.read(family(2)), "member");
}

} // namespace
