/*
 * Exercises the rule queries, renames, reordering and deletes of RulesDao, checking the rows that
 * come back and the counts of rows changed. The fixture stores profiles 7, 8 and 9 first, because
 * rules and disabled marks refer to a profile by foreign key. Each test then stores rules made by
 * the static helpers, calls one or more DAO methods and compares the ids in the order the query
 * gives them. Replacements are collected in a Batch, which has to go through runBatch before the
 * new rows can be read.
 */
#include "app/database/rules_dao.h"
#include "tests/database/database_test_support.h"

using namespace dbtest;

namespace {

class RulesDaoTest : public DatabaseTest
{
protected:
    // Profile 9 gets the type file, so that the provider test has a profile whose rules must not
    // count.
    void SetUp() override
    {
        awaitTask(db().profiles.put(profileRow(7)));
        awaitTask(db().profiles.put(profileRow(8)));
        awaitTask(db().profiles.put(profileRow(9).copyWith([](RawProfile &p) { p.type = ProfileType::file; })));
    }
    // A null profileId makes the rule global. Without an order the rule has no sort key of its
    // own, which the first test uses to see where such a rule lands.
    static Rule rule(qint64 id, std::optional<qint64> profileId, std::optional<QString> order = std::nullopt,
                     RuleAction action = RuleAction::DOMAIN, std::optional<QString> content = QStringLiteral("a.com"))
    {
        return Rule{.id = id, .profileId = profileId, .ruleAction = action, .content = std::move(content),
                    .ruleTarget = QStringLiteral("DIRECT"), .order = std::move(order)};
    }
    // The provider name sits in its own column here and content stays unset, the counterpart to
    // logic(), where the name is buried in the content text.
    static Rule ruleSet(qint64 id, qint64 profileId, const QString &provider)
    {
        return Rule{.id = id, .profileId = profileId, .ruleAction = RuleAction::RULE_SET, .ruleTarget = QStringLiteral("DIRECT"),
                    .ruleProvider = provider};
    }
    static Rule logic(qint64 id, std::optional<qint64> profileId, RuleAction action, const QString &content)
    {
        return rule(id, profileId, std::nullopt, action, content);
    }
    // Keeps the order of the list, so comparing ids also checks the sorting of the query.
    static QList<qint64> idsOf(const QList<Rule> &rules)
    {
        QList<qint64> out;
        for (const Rule &r : rules)
            out.append(r.id);
        return out;
    }
    RulesDao dao() { return RulesDao(db()); }
};

TEST_F(RulesDaoTest, AddedRulesAreOwnFirstThenEnabledGlobals)
{
    RulesDao rules = dao();
    awaitTask(rules.putRule(rule(1, std::nullopt, QStringLiteral("a1"))));
    awaitTask(rules.putRule(rule(2, std::nullopt, QStringLiteral("a2"))));
    awaitTask(rules.putRule(rule(3, 7, QStringLiteral("a0"))));
    awaitTask(rules.putRule(rule(4, 7)));
    awaitTask(rules.putRule(rule(5, 8, QStringLiteral("a0"))));
    awaitTask(rules.putDisabled(7, 2));
    // Rule 3 (a0) and the unkeyed rule 4 are the profile's own and come first. Global rule 1
    // follows, global rule 2 is disabled for profile 7, and rule 5 belongs to profile 8.
    EXPECT_EQ(idsOf(awaitTask(rules.queryAddedRules(7).get())), (QList<qint64>{3, 4, 1}));
    // The mark on rule 2 holds for profile 7 alone, so the global list still shows the rule.
    EXPECT_EQ(idsOf(awaitTask(rules.queryGlobalRules().get())), (QList<qint64>{1, 2}));
    EXPECT_EQ(idsOf(awaitTask(rules.queryProfileRules(7).get())), (QList<qint64>{3, 4}));
    EXPECT_EQ(awaitTask(rules.queryDisabledRuleIds(7).get()), QList<qint64>{2});

    // Deleting a rule takes its marks along.
    awaitTask(rules.delRules({2}));
    EXPECT_EQ(rawCount("disabled_rules"), 0);
    // Zero rows changed, because the mark went with its rule.
    EXPECT_EQ(awaitTask(rules.delDisabled(7, 2)), 0);
}

TEST_F(RulesDaoTest, OrderMovesOneRuleOnly)
{
    RulesDao rules = dao();
    awaitTask(rules.putRule(rule(1, 7, QStringLiteral("a1"))));
    awaitTask(rules.putRule(rule(2, 7, QStringLiteral("a2"))));
    awaitTask(rules.putRule(rule(3, 7, QStringLiteral("a3"))));
    // The result is the count of rows written. Moving rule 1 behind a2 and a3 takes one new key,
    // a5, and the neighbours keep theirs.
    EXPECT_EQ(awaitTask(rules.order(QStringLiteral("a5"), 1)), 1);
    const QList<Rule> after = awaitTask(rules.queryProfileRules(7).get());
    EXPECT_EQ(idsOf(after), (QList<qint64>{2, 3, 1}));
    // Comparing the whole row shows that nothing but the key changed.
    EXPECT_EQ(after.last(), rule(1, 7, QStringLiteral("a5")));
}

TEST_F(RulesDaoTest, SetProfileRulesFilesEveryRuleUnderTheProfileWithFreshKeys)
{
    RulesDao rules = dao();
    awaitTask(rules.putRule(rule(1, 7, QStringLiteral("a1"))));
    awaitTask(rules.putRule(rule(9, 9, QStringLiteral("a1"))));
    Batch batch;
    // Rule 20 arrives with profile 9 and the key zz, rule 21 as a global without a key. Both are
    // stored under profile 7 with keys given by list position, a0 and a1, and the earlier rule 1
    // is replaced.
    rules.setProfileRulesWithBatch(7, batch, {rule(20, 9, QStringLiteral("zz")), rule(21, std::nullopt)});
    awaitTask(db().runBatch(batch));
    const QList<Rule> stored = awaitTask(rules.queryProfileRules(7).get());
    ASSERT_EQ(idsOf(stored), (QList<qint64>{20, 21}));
    EXPECT_EQ(stored.at(0).order, QStringLiteral("a0"));
    EXPECT_EQ(stored.at(1).order, QStringLiteral("a1"));
    // Rule 9 belongs to profile 9 and must survive the replacement for profile 7.
    EXPECT_EQ(idsOf(awaitTask(rules.queryProfileRules(9).get())), QList<qint64>{9});
}

TEST_F(RulesDaoTest, DeletesGoInChunksOfNineHundred)
{
    RulesDao rules = dao();
    QSet<qint64> doomed;
    Batch fill;
    // 1801 ids make two full chunks of 900 and a third with a single id, so the remainder is
    // covered too.
    for (qint64 id = 1; id <= 1801; ++id) {
        fill.add(rules.rules().insertStatement(toCompanion(rule(id, 7))));
        doomed.insert(id);
    }
    awaitTask(db().runBatch(fill));
    Batch batch;
    rules.rules().deleteInChunks(batch, doomed, [](const RulesTable &t, const QList<qint64> &c) { return t.id.isIn(c); });
    // This batch is only measured and not run; the rows are deleted by delRules below.
    EXPECT_EQ(batch.size(), 3);
    awaitTask(rules.delRules(doomed));
    EXPECT_EQ(rawCount("rules"), 0);
}

TEST_F(RulesDaoTest, RenamesReachOnlyTheNamedProfiles)
{
    RulesDao rules = dao();
    // Gives ids such as 71, 72 and 73 for profile 7: the provider column, a name nested in
    // content, and a longer name that merely begins with the old one.
    for (qint64 profile : {7, 8}) {
        awaitTask(rules.putRule(ruleSet(profile * 10 + 1, profile, QStringLiteral("old"))));
        awaitTask(rules.putRule(logic(profile * 10 + 2, profile, RuleAction::AND,
                                      QStringLiteral("((DOMAIN,x.com),(RULE-SET,old))"))));
        awaitTask(rules.putRule(logic(profile * 10 + 3, profile, RuleAction::AND,
                                      QStringLiteral("((DOMAIN,older.com),(RULE-SET,older))"))));
    }
    // The new name is passed before the old one. The count of 2 is made of rules 71 and 72.
    EXPECT_EQ(awaitTask(rules.renameRuleProvider({7}, QStringLiteral("new"), QStringLiteral("old"))), 2);
    // An empty set of profiles means none, not all: profile 8 still uses the old name at this
    // point.
    EXPECT_EQ(awaitTask(rules.renameRuleProvider({}, QStringLiteral("new"), QStringLiteral("old"))), 0);
    const QList<Rule> seven = awaitTask(rules.queryProfileRules(7).get());
    const QList<Rule> eight = awaitTask(rules.queryProfileRules(8).get());
    // The id has to be in the list, since the search result is dereferenced at once.
    const auto byId = [](const QList<Rule> &list, qint64 id) {
        return *std::find_if(list.begin(), list.end(), [id](const Rule &r) { return r.id == id; });
    };
    EXPECT_EQ(byId(seven, 71).ruleProvider, QStringLiteral("new"));
    EXPECT_EQ(byId(seven, 72).content, QStringLiteral("((DOMAIN,x.com),(RULE-SET,new))"));
    // A plain text replacement would have turned older into newer here, so names must match as a
    // whole.
    EXPECT_EQ(byId(seven, 73).content, QStringLiteral("((DOMAIN,older.com),(RULE-SET,older))"));
    EXPECT_EQ(byId(eight, 81).ruleProvider, QStringLiteral("old"));
    EXPECT_EQ(byId(eight, 82).content, QStringLiteral("((DOMAIN,x.com),(RULE-SET,old))"));

    awaitTask(rules.putRule(rule(74, 7).copyWith([](Rule &r) { r.ruleTarget = QStringLiteral("A"); })));
    awaitTask(rules.putRule(rule(75, std::nullopt).copyWith([](Rule &r) { r.ruleTarget = QStringLiteral("A"); })));
    // Rule 74 is renamed; global rule 75 has the same target but no profile and keeps A.
    EXPECT_EQ(awaitTask(rules.renameRuleTarget(7, QStringLiteral("B"), QStringLiteral("A"))), 1);
    EXPECT_EQ(awaitTask(rules.queryGlobalRules().get()).first().ruleTarget, QStringLiteral("A"));
}

TEST_F(RulesDaoTest, ProviderUsersAreCustomProfilesOnly)
{
    RulesDao rules = dao();
    const QString nested = QStringLiteral("((RULE-SET,p),(DOMAIN,x.com))");
    awaitTask(rules.putRule(logic(1, 7, RuleAction::OR, nested)));
    awaitTask(rules.putRule(logic(2, 9, RuleAction::OR, nested)));       // a file profile
    awaitTask(rules.putRule(logic(3, std::nullopt, RuleAction::OR, nested))); // global
    awaitTask(rules.putRule(ruleSet(4, 8, QStringLiteral("p"))));
    awaitTask(rules.putRule(logic(5, 8, RuleAction::OR, QStringLiteral("((RULE-SET,pp))"))));
    // Profile 7 uses p in nested content and profile 8 in the provider column. The file profile
    // and the global rule name it too but add nothing.
    EXPECT_EQ(awaitTask(rules.profileIdsUsingRuleProvider(QStringLiteral("p"))), (QSet<qint64>{7, 8}));
    // Rule 5 alone names pp, so profile 7 with its shorter p does not match.
    EXPECT_EQ(awaitTask(rules.profileIdsUsingRuleProvider(QStringLiteral("pp"))), (QSet<qint64>{8}));
}

TEST_F(RulesDaoTest, TargetsNamingGroupsByProfile)
{
    RulesDao rules = dao();
    qint64 id = 1;
    // Profile 7 names A twice and also C, which is not asked for. The lambda copies target through
    // an init capture, as capturing a structured binding by name is not accepted by every
    // compiler.
    for (auto [profile, target] : {std::pair<std::optional<qint64>, const char *>{7, "A"}, {7, "A"}, {7, "C"}, {8, "B"},
                                   {std::nullopt, "A"}})
        awaitTask(rules.putRule(rule(id++, profile).copyWith([&, target = target](Rule &r) {
            r.ruleTarget = QString::fromUtf8(target);
        })));
    // The repeated A collapses in the set, and the global rule has no profile to be filed under.
    const QHash<qint64, QSet<QString>> expected{{7, {QStringLiteral("A")}}, {8, {QStringLiteral("B")}}};
    EXPECT_EQ(awaitTask(rules.targetsNaming({QStringLiteral("A"), QStringLiteral("B")})), expected);
}

TEST_F(RulesDaoTest, SetAllReplacesRulesAndMarks)
{
    RulesDao rules = dao();
    awaitTask(rules.putRule(rule(1, 7)));
    Batch batch;
    // The mark refers to rule 2 from the same call, so the rule has to be inserted before its mark
    // or the foreign key would fail.
    rules.setAllWithBatch(batch, {rule(2, std::nullopt), rule(3, 8)}, {DisabledRule{.profileId = 7, .ruleId = 2}});
    awaitTask(db().runBatch(batch));
    EXPECT_EQ(ids(db(), QStringLiteral("rules")), (QList<qint64>{2, 3}));
    // Keys run through the whole list: rule 3 is second there and gets a1, although it is the
    // first rule of profile 8.
    EXPECT_EQ(awaitTask(rules.queryProfileRules(8).get()).first().order, QStringLiteral("a1"));
    EXPECT_EQ(awaitTask(rules.queryDisabledRuleIds(7).get()), QList<qint64>{2});
}

} // namespace
