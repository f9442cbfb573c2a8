/*
 * Checks the functions that turn rules, configurations and scripts into the plain values the
 * extend views show, with no widget or database involved. Each test builds its input with the
 * small helpers below, calls a content function and compares the returned value with a literal, so
 * row order, flags and English wording are all pinned. The two parameterised suites take their
 * cases from tables, and the tests can run in any order because they share nothing but the texts.
 * Rules carry numeric ids while a selection is a set of the same ids as strings, and several tests
 * cross between the two.
 */
#include "app/views/profiles/extend/extend_content.h"
#include "app/views/profiles/extend/rule_editors.h"

#include "app/foundation/text/search_query.h"
#include "app/l10n/l10n.h"

#include <gtest/gtest.h>

namespace extendcontenttest {

using namespace extendview;

const AppLocalizations &texts()
{
    // The initialiser of a local static runs on the first call alone, so the English texts are
    // loaded once, and by whichever test asks first. The expected labels are English literals and
    // would fail under another locale.
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    }();
    (void)loaded;
    return currentAppLocalizations();
}

Rule ruleOf(qint64 id, const QString &line)
{
    // The order key follows the id, so id 3 gets "a3". A list built as 3, 1, 2 therefore disagrees
    // with its own keys, which exposes any code that sorts the rows again.
    return Rule::parse(line, id).copyWith([&](Rule &r) { r.order = QStringLiteral("a%1").arg(id); });
}

// Fills in names and types only, in the order given, since the section tests compare that order.
ClashConfig configWith(QList<std::pair<QString, GroupType>> groups, QList<std::pair<QString, QString>> proxies)
{
    ClashConfig config;
    for (const auto &[name, type] : groups)
        config.proxyGroups.append(ProxyGroup{.name = name, .type = type});
    for (const auto &[name, type] : proxies)
        config.proxies.append(Proxy{.name = name, .type = type});
    return config;
}

// Drops each item's second value, the type, for checks that concern names and their order only.
QStringList textsOf(const SelectionSectionContent &section)
{
    QStringList out;
    for (const SelectionItem &item : section.items)
        out.append(item.text);
    return out;
}

TEST(ExtendTitle, MarksTheCurrentModeAndDescribesIt)
{
    const TitleContent standard = titleContent(texts(), ExtendType::standard);
    // An assertion, not an expectation: the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(standard.cards.size(), 2);
    EXPECT_EQ(standard.cards[0].label, "Standard");
    EXPECT_TRUE(standard.cards[0].selected);
    EXPECT_FALSE(standard.cards[1].selected);
    EXPECT_EQ(standard.description, "Standard mode: adds rules on top of the profile");

    const TitleContent script = titleContent(texts(), ExtendType::script);
    EXPECT_FALSE(script.cards[0].selected);
    EXPECT_TRUE(script.cards[1].selected);
    EXPECT_EQ(script.description, "Script mode: rewrites the whole profile with an extension script");
}

struct HeaderCase
{
    // Becomes the suffix of the test's name, so it has to be unique in its table and made of
    // letters and digits.
    const char *name;
    // Rule ids in decimal. The test lists rules 1 and 2, so "2" counts as selected and "9" does
    // not.
    QSet<QString> selection;
    bool presets;
    QList<HeaderAction> actions;
    bool selecting;
};

class AddedRulesHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(AddedRulesHeader, FollowsTheSelection)
{
    const QList<Rule> rules{ruleOf(1, "DOMAIN,a.com,DIRECT"), ruleOf(2, "DOMAIN,b.com,REJECT")};
    const AddedRulesContent content = addedRulesContent(texts(), rules, GetParam().selection, GetParam().presets);
    EXPECT_EQ(content.actions, GetParam().actions);
    EXPECT_EQ(content.selecting, GetParam().selecting);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddedRulesHeader,
    ::testing::Values(
        HeaderCase{"NoSelectionWithPresets", {}, true, {HeaderAction::quickActions, HeaderAction::add}, false},
        HeaderCase{"NoSelectionWithoutPresets", {}, false, {HeaderAction::add}, false},
        HeaderCase{"OneSelected", {"2"}, true, {HeaderAction::remove, HeaderAction::selectAll}, true},
        // Ids of rules no longer listed do not make a selection.
        HeaderCase{"OnlyGoneIdsSelected", {"9"}, true, {HeaderAction::quickActions, HeaderAction::add}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AddedRules, RowsKeepTheStoredOrderAndShowMatchAsTheMatchTarget)
{
    const QList<Rule> rules{ruleOf(3, "DOMAIN-SUFFIX,c.com,match"), ruleOf(1, "DOMAIN,a.com,DIRECT"),
                            ruleOf(2, "MATCH,Proxy")};
    const AddedRulesContent content = addedRulesContent(texts(), rules, {"1"}, false);
    ASSERT_EQ(content.rows.size(), 3);
    // The target is written in lower case here and still shown as MATCH-TARGET, while the row
    // carries the rule itself unchanged.
    EXPECT_EQ(content.rows[0], (RuleRowContent{3, "DOMAIN-SUFFIX,c.com,MATCH-TARGET", false, rules[0]}));
    EXPECT_EQ(content.rows[1], (RuleRowContent{1, "DOMAIN,a.com,DIRECT", true, rules[1]}));
    EXPECT_EQ(content.rows[2].text, "MATCH,Proxy") << "only a MATCH target is renamed, not the MATCH type";
}

TEST(AddedRules, SelectAllTogglesAndTapsToggleOneRule)
{
    const QList<Rule> rules{ruleOf(1, "DOMAIN,a.com,DIRECT"), ruleOf(2, "DOMAIN,b.com,DIRECT")};
    // A partial selection is completed first; only when every listed rule is selected does the
    // toggle clear it.
    EXPECT_EQ(selectAllToggled(rules, {"1"}), (QSet<QString>{"1", "2"}));
    EXPECT_EQ(selectAllToggled(rules, {"1", "2"}), QSet<QString>());
    // Three selected ids stand against two rules, so comparing the sizes or the whole sets would
    // wrongly select all again.
    EXPECT_EQ(selectAllToggled(rules, {"1", "2", "7"}), QSet<QString>()) << "a stale id does not block clearing";
    EXPECT_EQ(selectAllToggled({}, {}), QSet<QString>());

    EXPECT_EQ(selectionToggled({"1"}, 2), (QSet<QString>{"1", "2"}));
    EXPECT_EQ(selectionToggled({"1", "2"}, 1), (QSet<QString>{"2"}));
    // A set has no order of its own, so the result takes its order from the rules; 7 matches none
    // and is dropped.
    EXPECT_EQ(selectedIds(rules, {"2", "1", "7"}), (QList<qint64>{1, 2})) << "in list order, shown rules only";
}

struct TargetCase
{
    const char *name;
    std::optional<QString> stored;
    // False passes a null configuration, the state before it is read. No target can be called
    // unknown then, so "Old group" shows without the warning it gets once the configuration is
    // there.
    bool configRead;
    MatchTargetContent shown;
};

class MatchTargetRow : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(MatchTargetRow, ShowsTheTargetAndWarnsOfAnUnknownOne)
{
    const ClashConfig config = configWith({{"Proxy", GroupType::Selector}}, {{"node-1", "ss"}});
    const TargetCase &c = GetParam();
    EXPECT_EQ(matchTargetContent(texts(), c.stored, c.configRead ? &config : nullptr), c.shown);
}

// Two spaces count as no target and " node-1 " is trimmed before the lookup, but case is kept:
// "direct" is not DIRECT and warns. GLOBAL passes although the configuration has no group of that
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTargetRow,
    ::testing::Values(TargetCase{"None", std::nullopt, true, {"Follow profile", false}},
                      TargetCase{"Blank", QStringLiteral("  "), true, {"Follow profile", false}},
                      TargetCase{"BuiltIn", QStringLiteral("REJECT-DROP"), true, {"REJECT-DROP", false}},
                      TargetCase{"Global", QStringLiteral("GLOBAL"), true, {"GLOBAL", false}},
                      TargetCase{"Group", QStringLiteral("Proxy"), true, {"Proxy", false}},
                      TargetCase{"ProxyName", QStringLiteral(" node-1 "), true, {"node-1", false}},
                      TargetCase{"Gone", QStringLiteral("Old group"), true, {"Old group", true}},
                      TargetCase{"NotReadYet", QStringLiteral("Old group"), false, {"Old group", false}},
                      TargetCase{"CaseMatters", QStringLiteral("direct"), true, {"direct", true}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MatchTargetSheet, ListsFollowBuiltInsGroupsAndProxiesInOrder)
{
    const ClashConfig config = configWith({{"GLOBAL", GroupType::Selector}, {"Auto", GroupType::URLTest}},
                                          {{"node-b", "vmess"}, {"node-a", "ss"}});
    const QList<SelectionSectionContent> sections = matchTargetSections(texts(), &config);
    ASSERT_EQ(sections.size(), 4);
    // The untitled first section holds one item with empty text, the choice to follow the profile.
    EXPECT_EQ(sections[0], (SelectionSectionContent{std::nullopt, {{QString(), std::nullopt}}}));
    EXPECT_EQ(sections[1].title, "Basic strategies");
    EXPECT_EQ(textsOf(sections[1]), (QStringList{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE"}))
        << "a group named GLOBAL takes the name out of the built-ins";
    EXPECT_EQ(sections[2].title, "Rule target");
    EXPECT_EQ(sections[2].items, (QList<SelectionItem>{{"GLOBAL", "Selector"}, {"Auto", "URLTest"}}));
    EXPECT_EQ(sections[3].title, "Proxies");
    // The proxies keep the configuration's order; sorting by name would put node-a first.
    EXPECT_EQ(sections[3].items, (QList<SelectionItem>{{"node-b", "vmess"}, {"node-a", "ss"}}));

    // Without a configuration the four sections remain, the last two empty, and all seven
    // built-ins are listed because no group claims GLOBAL.
    const QList<SelectionSectionContent> unread = matchTargetSections(texts(), nullptr);
    EXPECT_EQ(textsOf(unread[1]).size(), 7);
    EXPECT_TRUE(unread[2].items.isEmpty());
    EXPECT_TRUE(unread[3].items.isEmpty());
}

TEST(MatchTargetSheet, MarksTheStoredTargetAndStoresNoneForFollowProfile)
{
    // The sheet uses an empty string for "no target", and the pick turns it back into nullopt, so
    // an empty target is not stored.
    EXPECT_EQ(markedMatchTarget(std::nullopt), QString());
    EXPECT_EQ(markedMatchTarget(QStringLiteral("Proxy")), "Proxy");
    EXPECT_EQ(matchTargetOfPick(QString()), std::nullopt);
    EXPECT_EQ(matchTargetOfPick(QStringLiteral("DIRECT")), QStringLiteral("DIRECT"));
}

TEST(GlobalRules, LoadingSwitchesAndSearch)
{
    // One cache serves every call in this test on purpose: the last two checks depend on it having
    // seen rule 1 with its earlier text.
    RuleSearchTexts cache;
    const QList<Rule> rules{ruleOf(1, "DOMAIN-SUFFIX,google.com,Proxy"), ruleOf(2, "IP-CIDR,10.0.0.0/8,DIRECT"),
                            ruleOf(3, "DOMAIN-KEYWORD,ads,REJECT")};
    const QList<qint64> disabled{2};

    // Either list missing means loading, so rules are not shown with a guessed switch state.
    EXPECT_TRUE(globalRulesContent(nullptr, &disabled, SearchQuery(), cache).loading);
    EXPECT_TRUE(globalRulesContent(&rules, nullptr, SearchQuery(), cache).loading);

    const GlobalRulesContent all = globalRulesContent(&rules, &disabled, SearchQuery(), cache);
    EXPECT_FALSE(all.loading);
    EXPECT_FALSE(all.searching);
    ASSERT_EQ(all.rows.size(), 3);
    // The third value is the switch, on for ids absent from the disabled list.
    EXPECT_EQ(all.rows[0], (GlobalRuleRowContent{1, "DOMAIN-SUFFIX,google.com,Proxy", true, rules[0]}));
    EXPECT_FALSE(all.rows[1].enabled);
    EXPECT_TRUE(all.rows[2].enabled);

    // The words match separately and without regard to case: the rule's text has 10.0 before
    // DIRECT, so a search for the whole phrase would find nothing.
    const GlobalRulesContent found = globalRulesContent(&rules, &disabled, SearchQuery("direct 10.0"), cache);
    EXPECT_TRUE(found.searching);
    ASSERT_EQ(found.rows.size(), 1);
    EXPECT_EQ(found.rows[0].id, 2);
    EXPECT_TRUE(globalRulesContent(&rules, &disabled, SearchQuery("nothing"), cache).rows.isEmpty());

    // A rule changed under the same id is searched by its new text.
    const QList<Rule> edited{ruleOf(1, "DOMAIN-SUFFIX,example.org,Proxy")};
    EXPECT_TRUE(globalRulesContent(&edited, &disabled, SearchQuery("google"), cache).rows.isEmpty());
    EXPECT_EQ(globalRulesContent(&edited, &disabled, SearchQuery("example"), cache).rows.size(), 1);
}

TEST(ScriptChoice, MarksTheChosenScriptAndTapsToggleIt)
{
    const QList<Script> scripts{Script{.id = 5, .label = "Rename"}, Script{.id = 6, .label = "Drop ads"}};
    const QList<ScriptOptionContent> options = scriptOptions(scripts, 6);
    EXPECT_EQ(options, (QList<ScriptOptionContent>{{5, "Rename", false}, {6, "Drop ads", true}}));
    EXPECT_TRUE(scriptOptions({}, 6).isEmpty());

    // Tapping the chosen script clears the choice; tapping another replaces it, so at most one is
    // chosen.
    EXPECT_EQ(scriptIdAfterTap(6, 6), std::nullopt);
    EXPECT_EQ(scriptIdAfterTap(6, 5), 5);
    EXPECT_EQ(scriptIdAfterTap(std::nullopt, 5), 5);
}

} // namespace extendcontenttest
