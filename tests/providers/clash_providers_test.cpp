/*
 * Tests the list cells of clash providers, scripts and icon sets against a database: what a cell
 * shows at once, what it writes and what it holds after the writes have settled. A test stores
 * rows directly through a DAO, loads the cell, calls `put`, `order` or `del`, and runs `drain`
 * before it looks at the stored rows. The journal lists the writes to the chosen tables in order,
 * so it also shows writes that should not happen. The label tests add profiles and rules that
 * refer to a provider by its label.
 */
#include "app/providers/clash_providers.h"
#include "app/providers/icon_sets.h"
#include "app/providers/scripts.h"
#include "tests/providers/list_cells_test_support.h"

using namespace listtest;

namespace {

// Without `order` the provider has no stored position, as in a list that was never moved.
ClashProvider providerLabelled(qint64 id, const QString &label, std::optional<qint64> order = std::nullopt)
{
    return ClashProvider{.id = id, .label = label, .url = QStringLiteral("https://rules.example/%1").arg(id),
                         .order = order};
}

// A fixed time instead of the current one, so two items made with the same arguments are equal.
const QDateTime updated = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);

Script scriptOf(qint64 id, std::optional<qint64> order = std::nullopt)
{
    return Script{.id = id, .label = QStringLiteral("s%1").arg(id), .lastUpdateTime = updated, .order = order};
}

IconSet iconSetOf(qint64 id, std::optional<qint64> order = std::nullopt)
{
    return IconSet{.id = id, .name = QStringLiteral("i%1").arg(id), .lastUpdateTime = updated, .order = order};
}

class ClashProvidersCellTest : public ListCellsTest
{
protected:
    void SetUp() override
    {
        ListCellsTest::SetUp();
        journal(QStringLiteral("clash_providers"));
    }
    // Goes through the DAO and not the cell, so the rows are there without any of the cell's own
    // logic having run.
    void storeProviders(const QList<ClashProvider> &providers)
    {
        QList<ClashProvidersCompanion> rows;
        for (const ClashProvider &p : providers)
            rows.append(toCompanion(p));
        awaitTask(ClashProvidersDao(db()).putAll(rows));
    }
    [[nodiscard]] QList<ClashProvider> storedProviders() { return awaitTask(ClashProvidersDao(db()).query().get()); }
    // Stores first and loads afterwards, so the cell starts with these rows. The journal is then
    // emptied, which leaves only the writes that the test itself causes.
    ClashProviders &providers(const QList<ClashProvider> &stored)
    {
        storeProviders(stored);
        ClashProviders &cell = loaded(clashProvidersProvider);
        (void)journalTaken();
        return cell;
    }
};

TEST_F(ClashProvidersCellTest, MovesWriteTheRowsWhosePositionChanged)
{
    ClashProviders &cell = providers({providerLabelled(1, "a"), providerLabelled(2, "b"), providerLabelled(3, "c")});
    // Moves the first item to the end, so 1, 2, 3 becomes 2, 3, 1. The new order is held before
    // `drain` has let the writes through.
    cell.order(0, 2);
    EXPECT_EQ(idsOf(held(clashProvidersProvider)), (QList<qint64>{2, 3, 1}));
    drain();
    EXPECT_EQ(journalTaken(), (QStringList{"write clash_providers 2", "write clash_providers 3",
                                           "write clash_providers 1"}))
        << "a list never moved is numbered whole";

    // From 2, 3, 1 this gives 3, 2, 1: only 3 and 2 change places, and 1 stays last and is not
    // written. The second call moves an item onto itself and adds no write.
    cell.order(1, 0);
    cell.order(2, 2);
    drain();
    EXPECT_EQ(journalTaken(), (QStringList{"write clash_providers 3", "write clash_providers 2"}));
    EXPECT_EQ(idsOf(storedProviders()), (QList<qint64>{3, 2, 1}));
    // With three items the last valid index is 2.
    EXPECT_THROW(cell.order(3, 0), std::out_of_range);
}

TEST_F(ClashProvidersCellTest, ANewUrlUnderTheSameLabelWritesOnlyTheProvider)
{
    storeProfile(customProfile(10, QStringLiteral("ten")));
    // The rule names provider "a", so the test would notice if a changed URL were handled like a
    // changed label and the rule rewritten.
    storeRule(Rule::parse(u"RULE-SET,a,DIRECT", 1), 10);
    journal(QStringLiteral("rules"));
    journal(QStringLiteral("profiles"));
    ClashProviders &cell = providers({providerLabelled(1, "a")});
    cell.put(providerLabelled(1, "a").copyWith([](ClashProvider &p) { p.url = QStringLiteral("https://new"); }));
    // An id the list does not hold is added at the end.
    cell.put(providerLabelled(2, "new"));
    EXPECT_EQ(idsOf(held(clashProvidersProvider)), (QList<qint64>{1, 2}));
    drain();
    EXPECT_EQ(journalTaken(), (QStringList{"write clash_providers 1", "write clash_providers 2"}));
}

// Provider "A" becomes "B": the rules and overrides of every custom
// profile follow, nested rule sets too; a file profile and the global
// rules keep "A".
class ProviderLabelTest : public ClashProvidersCellTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ClashProvidersCellTest::SetUp();
        // Set up for both values of the parameter; only the label "refused" runs into it, while
        // "B" is written.
        refuseLabels(QStringLiteral("clash_providers"));
        // The label is used in three places: as a key of the name server policy, in the fake IP
        // filter and in the sniffer's skipped domains.
        const Profile custom = customProfile(10, QStringLiteral("ten")).copyWith([](Profile &p) {
            p.overrides.dns.nameserverPolicy = {{QStringLiteral("rule-set:A"), QStringLiteral("1.1.1.1")}};
            p.overrides.dns.fakeIpFilter = {QStringLiteral("rule-set:A")};
            p.overrides.sniffer.skipDomain = {QStringLiteral("rule-set:A")};
        });
        storeProfile(custom);
        storeProfile(Profile{.id = 20, .type = ProfileType::file, .label = QStringLiteral("file"),
                             .autoUpdateDuration = Profile::defaultAutoUpdateDuration});
        storeRule(Rule::parse(u"RULE-SET,A,DIRECT", 1), 10);
        // Here the rule set sits inside a logical rule, so replacing only the content of plain
        // RULE-SET rules would miss it.
        storeRule(Rule::parse(u"AND,((RULE-SET,A),(DOMAIN,x.com)),DIRECT", 2), 10);
        storeRule(Rule::parse(u"RULE-SET,A,DIRECT", 3), 20);
        storeRule(Rule::parse(u"RULE-SET,A,DIRECT", 4), std::nullopt);
    }
    [[nodiscard]] QStringList storedRuleLines(std::optional<qint64> profileId)
    {
        QStringList out;
        for (const Rule &rule : storedRules(profileId))
            out.append(rule.rawValue());
        return out;
    }
    // Joins each of the three places into one string. Only the keys of the policy are taken, since
    // the label stands in the key and not in the server address.
    [[nodiscard]] QStringList overrideLists(const Profile &p)
    {
        return {p.overrides.dns.nameserverPolicy.keys().join(u','), p.overrides.dns.fakeIpFilter.join(u','),
                p.overrides.sniffer.skipDomain.join(u',')};
    }
};

TEST_P(ProviderLabelTest, FollowsInCustomProfilesOnly)
{
    const bool refused = GetParam();
    const QString label = refused ? QStringLiteral("refused") : QStringLiteral("B");
    profileList();
    ClashProviders &cell = providers({providerLabelled(5, "A")});
    // The same id with another label is a rename, not a new provider.
    cell.put(providerLabelled(5, label));
    // A refusal may come back before `put` returns.
    if (!refused) {
        EXPECT_EQ(held(clashProvidersProvider).first().label, label) << "shown at once";
    }
    drain();

    // After a refusal the provider, the rules and the overrides must all still say "A": the rename
    // is undone as a whole, not only for the refused row. Otherwise the first rule reads
    // "RULE-SET,B,DIRECT" and the overrides "rule-set:B".
    const QString expected = refused ? QStringLiteral("A") : label;
    EXPECT_EQ(storedRuleLines(10), (QStringList{"RULE-SET," + expected + ",DIRECT",
                                                "AND,((RULE-SET," + expected + "),(DOMAIN,x.com)),DIRECT"}));
    const QString set = "rule-set:" + expected;
    EXPECT_EQ(overrideLists(storedProfile(10)), (QStringList{set, set, set}));
    EXPECT_EQ(storedRuleLines(20), QStringList{"RULE-SET,A,DIRECT"}) << "not a custom profile";
    EXPECT_EQ(storedRuleLines(std::nullopt), QStringList{"RULE-SET,A,DIRECT"}) << "global rules are not touched";
    EXPECT_EQ(storedProviders().first().label, expected);
    // What the cells hold can follow the stored rows with a delay, so this waits for the value
    // instead of reading it once.
    EXPECT_TRUE(spinUntil([&] { return overrideLists(heldProfile(10)) == QStringList{set, set, set}; }));
    EXPECT_TRUE(spinUntil([&] { return held(clashProvidersProvider).first().label == expected; }));
}

// `Bool()` runs the test with false and true, which the function names "Written" and
// "RolledBackAsOne".
INSTANTIATE_TEST_SUITE_P(ClashProviders, ProviderLabelTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "RolledBackAsOne" : "Written"); });

// While a list has not loaded it holds nothing: a delete of a stored row
// goes through for icon sets only.
TEST_F(ClashProvidersCellTest, OnlyIconSetsDeleteWhatTheyDoNotHold)
{
    storeProviders({providerLabelled(5, "p")});
    awaitTask(ScriptsDao(db()).putAll({toCompanion(scriptOf(5))}));
    awaitTask(IconSetsDao(db()).putAll({toCompanion(iconSetOf(5))}));
    // Listening starts the loading, and the deletes below must come before it finishes. Nothing
    // between here and them may run the event loop, which the ASSERT on `isLoading` guards.
    auto p = cells().listen(clashProvidersProvider, [](const auto &) {});
    auto s = cells().listen(scriptsProvider, [](const auto &) {});
    auto i = cells().listen(iconSetsProvider, [](const auto &) {});
    ASSERT_TRUE(cells().read(iconSetsProvider).isLoading());
    cells().notifier(clashProvidersProvider).del(5);
    cells().notifier(scriptsProvider).del(5);
    cells().notifier(iconSetsProvider).del(5);
    drain();
    EXPECT_EQ(rawCount("clash_providers"), 1);
    EXPECT_EQ(rawCount("scripts"), 1);
    EXPECT_EQ(rawCount("icon_sets"), 0);
    // The script turns up once its list has loaded, so the ignored delete left no trace in the
    // cell either.
    EXPECT_TRUE(spinUntil([&] { return idsOf(held(scriptsProvider)) == QList<qint64>{5}; }));
    // Waits for the loading to end first, because a list that has not loaded is empty as well and
    // would prove nothing.
    EXPECT_TRUE(spinUntil([&] { return !cells().read(iconSetsProvider).isLoading(); }));
    EXPECT_TRUE(held(iconSetsProvider).isEmpty());
}

TEST_F(ClashProvidersCellTest, APutKeepsThePositionItIsGivenAndANewItemStaysLast)
{
    // The positions reverse the ids: 2 has position 0 and 1 has position 1, so the list is 2, 1
    // and `last()` is the item with id 1.
    awaitTask(IconSetsDao(db()).putAll({toCompanion(iconSetOf(1, 1)), toCompanion(iconSetOf(2, 0))}));
    IconSets &sets = loaded(iconSetsProvider);
    const IconSet changed = held(iconSetsProvider).last().copyWith([](IconSet &s) {
        s.icons = {IconSetIcon{.name = QStringLiteral("a"), .url = QStringLiteral("https://i/a.png")}};
    });
    sets.put(changed);
    EXPECT_EQ(held(iconSetsProvider).last(), changed);
    EXPECT_EQ(changed.order, 1);

    awaitTask(ScriptsDao(db()).putAll({toCompanion(scriptOf(1, 1)), toCompanion(scriptOf(2, 0))}));
    Scripts &scripts = loaded(scriptsProvider);
    // Script 9 has no position. It is held after 2 and 1, and the query has to sort a missing
    // position last to give the same order.
    scripts.put(scriptOf(9));
    EXPECT_EQ(idsOf(held(scriptsProvider)), (QList<qint64>{2, 1, 9})) << "appended";
    drain();
    EXPECT_EQ(idsOf(awaitTask(ScriptsDao(db()).query().get())), (QList<qint64>{2, 1, 9})) << "without a position: last";
    EXPECT_EQ(held(iconSetsProvider).last(), changed);
}

} // namespace
