/*
 * Checks the ordered rule cells and the disabled-id cell against the database they write to. A
 * test seeds rows, loads a cell, calls an operation on it and looks at the held list straight
 * away, then drains the pending work to look at the stored rows and the journal of writes. Order
 * is carried by string keys that sort as text, so a held list can differ from the stored order
 * until the rows are read back; tests wait for that with spinUntil. Change counters are attached
 * after such a read-back where it would otherwise be counted.
 */
#include "app/providers/rules.h"
#include "tests/providers/list_cells_test_support.h"

using namespace listtest;

namespace {

class RuleCellsTest : public ListCellsTest
{
protected:
    void SetUp() override
    {
        ListCellsTest::SetUp();
        storeProfile(customProfile(7, QStringLiteral("seven")));
        journal(QStringLiteral("rules"));
        // The second argument picks the column that identifies a row in the journal, so marking
        // rule 1 reads "write disabled_rules 1".
        journal(QStringLiteral("disabled_rules"), QStringLiteral("rule_id"));
    }
    // Profile 7's rule cell once it holds the rules stored under keys.
    ProfileRules &rulesOf7(const QStringList &keys = {})
    {
        // Ids follow the position, from 1: keys {"a5", "a6"} store rule 1 under a5 and rule 2
        // under a6.
        for (qsizetype i = 0; i < keys.size(); ++i)
            storeRule(ruleTo(i + 1, QStringLiteral("r%1").arg(i + 1), keys.at(i)), 7);
        // Loaded after the seeding so that the cell starts with those rows. The journal is then
        // emptied, which leaves a test with the writes of its own operations.
        ProfileRules &cell = loaded(profileRulesProvider(7));
        (void)journalTaken();
        return cell;
    }
    [[nodiscard]] QList<Rule> heldOf7() { return held(profileRulesProvider(7)); }
    [[nodiscard]] QStringList storedKeysOf7() { return keysOf(storedRules(7)); }
};

TEST_F(RuleCellsTest, PutAllKeysTheRulesBelowTheFirstInTheirOrder)
{
    ProfileRules &rules = rulesOf7();
    // The first rule arrives with the key "zz", which must give way to a0; kept, it would sort the
    // rule behind the other two.
    rules.putAll({ruleTo(31, "x", "zz"), ruleTo(32, "y"), ruleTo(33, "z")});
    EXPECT_EQ(idsOf(heldOf7()), (QList<qint64>{31, 32, 33}));
    EXPECT_EQ(keysOf(heldOf7()), (QStringList{"a0", "a1", "a2"})) << "given keys are replaced";
    drain();
    EXPECT_EQ(storedKeysOf7(), (QStringList{"a0", "a1", "a2"}));

    // The list already begins at a0, so the new rule needs a key that sorts below it. Rules 31 to
    // 33 keep theirs, which is why the journal at the end shows one write for each of them.
    rules.putAll({ruleTo(34, "w")});
    EXPECT_EQ(idsOf(heldOf7()), (QList<qint64>{34, 31, 32, 33}));
    EXPECT_LT(heldOf7().first().order, QStringLiteral("a0"));
    rules.putAll({});
    drain();
    EXPECT_EQ(journalTaken(), (QStringList{"write rules 31", "write rules 32", "write rules 33", "write rules 34"}));
}

// One put into a list holding rule 1 under a5 and rule 2 under a6. The ids in shown are those held
// right after the call, before the database has answered.
struct PutCase
{
    const char *name;
    Rule rule;
    QList<qint64> shown;
    // The stored order once the database has answered.
    QList<qint64> stored;
};

class RulePutTest : public RuleCellsTest, public ::testing::WithParamInterface<PutCase>
{
};

TEST_P(RulePutTest, PlacesTheRuleAndWritesOneRow)
{
    const PutCase c = GetParam();
    ProfileRules &rules = rulesOf7({"a5", "a6"});
    rules.put(c.rule);
    EXPECT_EQ(idsOf(heldOf7()), c.shown);
    drain();
    EXPECT_EQ(idsOf(storedRules(7)), c.stored);
    // A single journal line proves that the neighbours were not rekeyed to make room.
    EXPECT_EQ(journalTaken(), QStringList{QStringLiteral("write rules %1").arg(c.rule.id)});
    EXPECT_TRUE(spinUntil([&] { return idsOf(heldOf7()) == c.stored; })) << "the read-back follows the keys";
}

// The shown and stored orders part when the key disagrees with the place: rule 9 with key a7 is
// shown in front as {9, 1, 2}, but a7 sorts after a5 and a6, so the rows read {1, 2, 9}.
INSTANTIATE_TEST_SUITE_P(
    Rules, RulePutTest,
    ::testing::Values(PutCase{"NewWithoutAKeyGoesBeforeTheFirst", ruleTo(9, "n"), {9, 1, 2}, {9, 1, 2}},
                      PutCase{"AnEmptyKeyCountsAsNone", ruleTo(9, "n", ""), {9, 1, 2}, {9, 1, 2}},
                      PutCase{"NewWithAKeyKeepsIt", ruleTo(9, "n", "a7"), {9, 1, 2}, {1, 2, 9}},
                      PutCase{"HeldReplacedInPlace", ruleTo(2, "changed", "a6"), {1, 2}, {1, 2}},
                      // Keyed below the first, yet shown in its place until read back.
                      PutCase{"HeldWithoutAKeyMovesFirstOnceReadBack", ruleTo(2, "changed"), {1, 2}, {2, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RuleCellsTest, PutIntoAnEmptyListKeysA0)
{
    ProfileRules &rules = rulesOf7();
    // There is no neighbour to derive a key from, so the list gets the same starting key that
    // putAll uses.
    rules.put(ruleTo(9, "n"));
    EXPECT_EQ(keysOf(heldOf7()), QStringList{"a0"});
}

// Both positions are indexes, and to counts in the finished list: moving 0 to 2 turns {1, 2, 3}
// into {2, 3, 1}.
struct MoveCase
{
    const char *name;
    qsizetype from;
    qsizetype to;
    QList<qint64> ids;
};

class RuleMoveTest : public RuleCellsTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(RuleMoveTest, KeysTheMovedRuleBetweenItsNeighboursAndWritesOnlyIt)
{
    const MoveCase c = GetParam();
    ProfileRules &rules = rulesOf7({"a1", "a2", "a3"});
    rules.order(c.from, c.to);
    EXPECT_EQ(idsOf(heldOf7()), c.ids);
    const QStringList keys = keysOf(heldOf7());
    EXPECT_TRUE(std::is_sorted(keys.cbegin(), keys.cend())) << keys.join(u' ').toStdString();
    // is_sorted accepts equal neighbours, so duplicates need this separate check; two rules with
    // one key would have no defined order.
    EXPECT_EQ(std::adjacent_find(keys.cbegin(), keys.cend()), keys.cend()) << "strictly ascending";
    drain();
    // The moved rule is found at its target index: for 2 to 0 the ids are {3, 1, 2}, and index 0
    // gives rule 3.
    EXPECT_EQ(journalTaken(), QStringList{QStringLiteral("write rules %1").arg(c.ids.at(c.to))});
    EXPECT_EQ(idsOf(storedRules(7)), c.ids);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleMoveTest,
                         ::testing::Values(MoveCase{"LastToFirst", 2, 0, {3, 1, 2}},
                                           MoveCase{"FirstToLast", 0, 2, {2, 3, 1}},
                                           MoveCase{"InPlaceStillRekeyed", 1, 1, {1, 2, 3}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A bad move or a key that cannot be made fails before anything changes.
TEST_F(RuleCellsTest, FailuresBeforeTheStateChangeReachTheCaller)
{
    ProfileRules &rules = rulesOf7({"a1", "a2"});
    // A reference to a running counter, so later reads see later changes; the copy named before
    // freezes one reading.
    const int &changes = heard(profileRulesProvider(7));
    EXPECT_THROW(rules.order(2, 0), std::out_of_range);
    EXPECT_THROW(rules.order(0, -1), std::out_of_range);
    // Stored past the cell, which learns of it by reading back. As "a" sorts before "a1", rule 3
    // becomes the first of three.
    storeRule(ruleTo(3, "bad", "a"), 7);
    ASSERT_TRUE(spinUntil([&] { return heldOf7().size() == 3; }));
    const int before = changes;
    EXPECT_THROW(rules.insertAfterEach({{3, ruleTo(4, "copy")}}), OrderKeyError) << "the anchor's key is malformed";
    // The same call threw out_of_range while two rules were held. With three, index 2 exists, and
    // the failure now comes from making a key.
    EXPECT_THROW(rules.order(2, 0), OrderKeyError) << "the moved key cannot sit below the first";
    drain();
    EXPECT_EQ(changes, before);
    EXPECT_EQ(journalTaken(), QStringList{"write rules 3"}) << "the stored rule only";
}

TEST_F(RuleCellsTest, InsertAfterEachPlacesCopiesAfterTheirAnchors)
{
    ProfileRules &rules = rulesOf7({"a1", "a2"});
    // Each pair is an anchor id and the rule to place behind it. Rule 11 needs a key between a1
    // and a2, rule 12 one above a2, and rule 13 is dropped because no held rule has id 99.
    rules.insertAfterEach({{1, ruleTo(11, "after 1")}, {2, ruleTo(12, "after last")}, {99, ruleTo(13, "lost")}});
    EXPECT_EQ(idsOf(heldOf7()), (QList<qint64>{1, 11, 2, 12}));
    drain();
    EXPECT_EQ(idsOf(storedRules(7)), (QList<qint64>{1, 11, 2, 12}));
    EXPECT_GT(storedRules(7).last().order, QStringLiteral("a2"));
    // The cell takes the stored rows back after its write: listen once it
    // holds them.
    ASSERT_TRUE(spinUntil([&] { return heldOf7() == storedRules(7); }));

    const int &changes = heard(profileRulesProvider(7));
    // With no anchor found there is neither a notification nor a write, so the journal below holds
    // just the two rows of the first call.
    rules.insertAfterEach({{99, ruleTo(13, "lost")}});
    drain();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(journalTaken(), (QStringList{"write rules 11", "write rules 12"}));
}

TEST_F(RuleCellsTest, DelAllIssuesTheDeleteEvenForIdsNotHeld)
{
    storeRule(ruleTo(50, "global"), std::nullopt);
    ProfileRules &rules = rulesOf7({"a1", "a2"});
    const int &changes = heard(profileRulesProvider(7));
    // Rule 50 is stored without a profile and 98 is not stored at all. The delete reaches the row
    // of 50, while 98 leaves no trace in the journal.
    rules.delAll({50, 98});
    drain();
    EXPECT_EQ(changes, 0) << "the list did not change";
    EXPECT_EQ(journalTaken(), QStringList{"delete rules 50"}) << "by id, in whatever profile";

    // No drain here: the held list loses the rule at once, without waiting for the database.
    rules.delAll({1});
    EXPECT_EQ(idsOf(heldOf7()), QList<qint64>{2});
}

TEST_F(RuleCellsTest, SetAllReplacesTheProfilesRules)
{
    storeRule(ruleTo(50, "other profile"), std::nullopt);
    ProfileRules &rules = rulesOf7({"a1", "a2"});
    // Keys are dealt afresh from a0, whatever the rules bring: "q1" is dropped, and the former
    // rules 1 and 2 disappear from the profile's rows.
    rules.setAll({ruleTo(21, "x", "q1"), ruleTo(22, "y")});
    EXPECT_EQ(keysOf(heldOf7()), (QStringList{"a0", "a1"}));
    drain();
    EXPECT_EQ(idsOf(storedRules(7)), (QList<qint64>{21, 22}));
    EXPECT_EQ(keysOf(storedRules(7)), (QStringList{"a0", "a1"}));

    rules.setAll({});
    drain();
    EXPECT_TRUE(storedRules(7).isEmpty());
    EXPECT_TRUE(spinUntil([&] { return heldOf7().isEmpty(); }));
    EXPECT_EQ(idsOf(storedRules(std::nullopt)), QList<qint64>{50}) << "other rules stay";
}

// Where a rule's row is filed: a profile's cell files it under the
// profile, the global cell under the rule's own profile id.
TEST_F(RuleCellsTest, EachListFilesItsRulesItsOwnWay)
{
    ProfileRules &profileRules = rulesOf7();
    GlobalRules &globalRules = loaded(globalRulesProvider);
    globalRules.put(ruleTo(1, "global"));
    // The rule names profile 99 itself, yet its row has to turn up under 7, the profile of the
    // cell.
    profileRules.put(ruleTo(2, "mine").copyWith([](Rule &r) { r.profileId = 99; }));
    drain();
    EXPECT_EQ(idsOf(storedRules(std::nullopt)), QList<qint64>{1});
    EXPECT_EQ(idsOf(storedRules(7)), QList<qint64>{2});
    EXPECT_TRUE(spinUntil([&] { return idsOf(held(globalRulesProvider)) == QList<qint64>{1}; }));
    EXPECT_FALSE(held(globalRulesProvider).first().profileId.has_value());
}

TEST_F(RuleCellsTest, DisabledIdsKeepMembershipAndWriteTheirMarks)
{
    storeRule(ruleTo(1, "global"), std::nullopt);
    storeRule(ruleTo(2, "global"), std::nullopt);
    ProfileDisabledRuleIds &disabled = loaded(profileDisabledRuleIdsProvider(7));
    (void)journalTaken();
    // A new id goes to the front, so putting 1 and then 2 holds {2, 1}.
    disabled.put(1);
    disabled.put(2);
    EXPECT_EQ(held(profileDisabledRuleIdsProvider(7)), (QList<qint64>{2, 1}));
    drain();
    // The database gives the marks in an order of its own.
    const QList<qint64> stored = awaitTask(RulesDao(db()).queryDisabledRuleIds(7).get());
    // The stored order replaces the held one when it is read back. Listening before that would
    // count the replacement as a change.
    ASSERT_TRUE(spinUntil([&] { return held(profileDisabledRuleIdsProvider(7)) == stored; }));
    const int &changes = heard(profileDisabledRuleIdsProvider(7));
    disabled.put(2);
    disabled.del(5);
    drain();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(journalTaken(), (QStringList{"write disabled_rules 1", "write disabled_rules 2",
                                           "write disabled_rules 2"}))
        << "a held id is written again; an unknown one deletes nothing";

    disabled.del(1);
    drain();
    EXPECT_EQ(held(profileDisabledRuleIdsProvider(7)), QList<qint64>{2});
    EXPECT_EQ(journalTaken(), QStringList{"delete disabled_rules 1"});
}

TEST_F(RuleCellsTest, FamilyMembersAreNamedByTheirProfile)
{
    // A member's name carries its argument in brackets; the family itself, checked next, has the
    // bare name.
    EXPECT_EQ(profileRulesProvider(7).name(), QStringLiteral("profileRulesProvider(7)"));
    EXPECT_EQ(profileDisabledRuleIdsProvider.name(), QStringLiteral("profileDisabledRuleIdsProvider"));
}

} // namespace
