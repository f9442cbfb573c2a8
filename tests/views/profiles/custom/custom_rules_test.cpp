// A custom profile's rules: the checks a rule passes before it is stored,
// the quick edit's reading of the text, and the rules list over the real
// store (copies below their sources, presets on top, the asked delete, a
// stored move, search and the problems of the rows).

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/views/shared/form/list_editor_content.h"
#include "app/views/shared/form/rule_item.h"
#include "app/actions/custom_rules_action.h"
#include "app/actions/rule_checks.h"
#include "app/views/profiles/custom/custom_rules_view.h"
#include "app/enum/rule_enums.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/popups/popup_box.h"

namespace customrulestest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

// Tests a custom profile's rules at three levels. Two functions are called with tables of input:
// one gives the reason a rule cannot be stored, the other reads the quick edit's text into rules
// or throws with the line's number. The fixture then stores a profile, shows its rules page and
// changes the rules through the page or the action. After a change settles, the tests compare the
// rows in the store with the rows on the page.
constexpr qint64 kProfile = 81;

// Keeps an absent content apart from an empty one, since the checks treat them differently: MATCH
// may have none, while DOMAIN with an empty one is refused. With no order key given, the rule
// keeps its default.
Rule rule(qint64 id, RuleAction type, std::optional<QString> content, std::optional<QString> target,
          const QString &order = QString())
{
    Rule r{.id = id, .ruleAction = type, .content = std::move(content), .ruleTarget = std::move(target)};
    if (!order.isEmpty())
        r.order = order;
    return r;
}

// A table of rules with the reason expected for each; no reason means that the rule may be stored.
// Several pairs sit on both sides of a limit, such as a comma refused in DOMAIN but kept in
// DOMAIN_REGEX.
TEST(RuleSaveError, RefusesARuleThatCannotWorkWithItsReason)
{
    (void)english();
    const QString direct = QStringLiteral("DIRECT");
    const QString ports = QStringLiteral("Enter numbers or ranges such as 80 or 8000-9000, separated by /");
    const QString notWritable = QStringLiteral("Content cannot hold a line break, or a comma for this rule type");
    struct Case
    {
        const char *what;
        Rule rule;
        std::optional<QString> error;
    };
    // Has a target but names no rule set, so the reason must be about the rule set. The sub-rule
    // below is the mirror case, with a content but no sub-rule.
    Rule ruleSet = rule(-1, RuleAction::RULE_SET, std::nullopt, direct);
    Rule subRule = rule(-1, RuleAction::SUB_RULE, QStringLiteral("(DOMAIN,a.com)"), std::nullopt);
    const QList<Case> cases = {
        {"MATCH to DIRECT needs no payload", rule(-1, RuleAction::MATCH, std::nullopt, direct), std::nullopt},
        {"MATCH without a target", rule(-1, RuleAction::MATCH, std::nullopt, std::nullopt),
         QStringLiteral("Split strategy cannot be empty")},
        {"RULE_SET without a rule set", ruleSet, QStringLiteral("Proxy providers cannot be empty")},
        {"SUB_RULE without a sub-rule", subRule, QStringLiteral("Sub-rule cannot be empty")},
        {"a port list", rule(-1, RuleAction::DST_PORT, QStringLiteral("80/443"), direct), std::nullopt},
        {"a port that is no number", rule(-1, RuleAction::DST_PORT, QStringLiteral("abc"), direct), ports},
        {"a port by name", rule(-1, RuleAction::DST_PORT, QStringLiteral("http"), direct), ports},
        {"a DSCP mark too high", rule(-1, RuleAction::DSCP, QStringLiteral("64"), direct),
         QStringLiteral("A DSCP mark cannot exceed 63")},
        {"a network in capitals", rule(-1, RuleAction::NETWORK, QStringLiteral("TCP"), direct), std::nullopt},
        {"a network the core does not match", rule(-1, RuleAction::NETWORK, QStringLiteral("icmp"), direct),
         QStringLiteral("Only tcp or udp is supported")},
        {"an empty content", rule(-1, RuleAction::DOMAIN, QString(), direct), QStringLiteral("Content cannot be empty")},
        {"blanks are a content (only the payload check trims)", rule(-1, RuleAction::DOMAIN, QStringLiteral("   "), direct),
         std::nullopt},
        {"a comma would move the target", rule(-1, RuleAction::DOMAIN, QStringLiteral("a,b"), direct), notWritable},
        {"a line break would split the line", rule(-1, RuleAction::DOMAIN, QStringLiteral("a\nb"), direct),
         notWritable},
        {"a regular expression keeps its commas", rule(-1, RuleAction::DOMAIN_REGEX, QStringLiteral("a,b"), direct),
         std::nullopt},
        {"a port list is written with slashes", rule(-1, RuleAction::DST_PORT, QStringLiteral("80,443"), direct),
         std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ruleSaveError(c.rule), c.error) << c.what;
}

TEST(QuickEditRules, RefusesTheFirstBadLineByItsNumber)
{
    (void)english();
    struct Case
    {
        const char *what;
        QString text;
        QString message;
    };
    const QList<Case> cases = {
        {"an unknown type", QStringLiteral("- DOMAIN,a.com,DIRECT\n- FOO,bar,DIRECT"),
         QStringLiteral("Line 2: The rule must start with a supported type, such as DOMAIN,example.com,DIRECT")},
        {"a line the save refuses", QStringLiteral("- DOMAIN,,DIRECT"), QStringLiteral("Line 1: Content cannot be empty")},
        {"a line written otherwise than read", QStringLiteral("- OR,,,"),
         QStringLiteral("Line 1: The rule reads differently once written; check its commas")},
        {"the line count skips nothing", QStringLiteral("# rules\n\n- DOMAIN,a.com,DIRECT\n- NETWORK,icmp,DIRECT"),
         QStringLiteral("Line 4: Only tcp or udp is supported")},
    };
    for (const Case &c : cases) {
        // Caught by hand rather than with EXPECT_THROW because the message is what is compared.
        // The failure after the call is reached only when the text was accepted.
        try {
            (void)quickEditRules(c.text, {});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const MessageException &e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST(QuickEditRules, KeepsTextOrderAndTheIdsOfUnchangedLines)
{
    // Held under id 5 and written in the text as the second rule, after one that is new. The new
    // line must come first, and only the unchanged one may take over the id.
    const QList<Rule> held = {rule(5, RuleAction::DOMAIN, QStringLiteral("a.com"), QStringLiteral("DIRECT"))};
    const QList<Rule> read = quickEditRules(
        QStringLiteral("# mine\n- DOMAIN-SUFFIX,b.com,REJECT\n\n- DOMAIN,a.com,DIRECT\n"), held);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).ruleAction, RuleAction::DOMAIN_SUFFIX);
    EXPECT_NE(read.at(0).id, 5);
    EXPECT_EQ(read.at(1).id, 5) << "an unchanged line keeps its rule";
}

// Shows the rules page over the store. Tests change rules, settle, and then read stored() for the
// database and shownKeys() for the page, as the two can be wrong independently.
class CustomRulesTest : public CustomProfileTest
{
protected:
    // The profile and its rules are stored before the page is made. The wait ends when the page
    // has a body to show, be it rows or the empty text, so it works for a profile without rules
    // too.
    void open(const CustomParts &parts, QSize size = QSize(400, 800), qint64 profileId = kProfile)
    {
        storeCustom(customProfile(profileId, QStringLiteral("Rules")), parts);
        openScene(size, [](Routes &table) { fillCustomRulesRoutes(table); });
        page = makeScreen<CustomRulesView>(profileId, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        settleUntil([&] { return page->content().body != form::ListEditorBody::nothing; });
    }
    // The order keys a0, a1 and a2 sort as the ids do, so the list starts as 1, 2, 3 and a move or
    // copy shows as a change of that sequence.
    [[nodiscard]] CustomParts three() const
    {
        return {.rules = {rule(1, RuleAction::DOMAIN, QStringLiteral("one.com"), QStringLiteral("DIRECT"), u"a0"_s),
                          rule(2, RuleAction::DOMAIN_SUFFIX, QStringLiteral("example.com"), QStringLiteral("REJECT"),
                               u"a1"_s),
                          rule(3, RuleAction::DOMAIN, QStringLiteral("three.com"), QStringLiteral("DIRECT"), u"a2"_s)}};
    }
    // Read from the scene's own container, so that a change made here reaches the page on show.
    [[nodiscard]] std::shared_ptr<CustomRulesAction> rules() const
    {
        return scene->container().read(customRulesActionProvider);
    }
    // The stored rules as "id:content" (or the type), in list order.
    [[nodiscard]] QStringList stored()
    {
        // Drained first so that the rows read next include writes still under way.
        drain();
        QStringList out;
        // A rule without content, such as MATCH, is named by its type so that it still shows in
        // the comparison.
        for (const Rule &r : storedRules(kProfile))
            out.append(QStringLiteral("%1:%2").arg(r.id).arg(r.content.value_or(coreValue(r.ruleAction))));
        return out;
    }
    // The keys are rule ids as text, in the order of the rows on the page.
    [[nodiscard]] QStringList shownKeys() const
    {
        QStringList out;
        for (const form::ListEditorRowContent &row : page->content().rows)
            out.append(row.key);
        return out;
    }

    QPointer<CustomRulesView> page;
};

TEST_F(CustomRulesTest, CopiesPresetsAndQuickEditLandWhereTheListSays)
{
    open(three());
    page->duplicate(2);
    settle();
    // The list is now 1, 2, the copy, 3. The copy sits at index 2 with the content of rule 2 but
    // an id of its own, and rule 3 has moved down to index 3.
    QList<Rule> held = storedRules(kProfile);
    ASSERT_EQ(held.size(), 4);
    EXPECT_EQ(held.at(2).content, QStringLiteral("example.com")) << "the copy lies right below its source";
    EXPECT_NE(held.at(2).id, 2);
    EXPECT_EQ(held.at(3).id, 3);

    // Presets go on top as a block, giving 90, 91 and then the four held rules. Rule 92, added
    // next, goes above them, so the first three are 92, 90, 91.
    rules()->putRules(kProfile, {rule(90, RuleAction::DOMAIN, QStringLiteral("p1"), QStringLiteral("DIRECT")),
                                 rule(91, RuleAction::DOMAIN, QStringLiteral("p2"), QStringLiteral("DIRECT"))});
    rules()->putRule(kProfile, rule(92, RuleAction::DOMAIN, QStringLiteral("new"), QStringLiteral("DIRECT")));
    settle();
    EXPECT_EQ(stored().mid(0, 3), (QStringList{u"92:new"_s, u"90:p1"_s, u"91:p2"_s}))
        << "a new rule comes first, the presets above the held rules in their order";

    // The text replaces the whole list: seven rules go in and two come out. The line for three.com
    // matches held rule 3 and keeps its id; fresh.com matches none and gets a new one.
    rules()->applyQuickEdit(kProfile, QStringLiteral("- DOMAIN,three.com,DIRECT\n- DOMAIN,fresh.com,DIRECT"));
    settle();
    const QStringList after = stored();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.at(0), u"3:three.com"_s) << "an unchanged line keeps its id";
    EXPECT_TRUE(after.at(1).endsWith(u":fresh.com"_s));
    // The new rule's id is not known beforehand, so it is cut from the stored "id:content" text,
    // up to the first colon.
    EXPECT_EQ(shownKeys(), (QStringList{u"3"_s, after.at(1).section(u':', 0, 0)})) << "the list follows the text";

    // The unknown type makes the reading throw. The store is compared with the list from before,
    // so a text applied in part would show.
    EXPECT_THROW(rules()->applyQuickEdit(kProfile, QStringLiteral("- FOO,bar,DIRECT")), MessageException);
    settle();
    EXPECT_EQ(stored(), after) << "a refused text changes nothing";
}

TEST_F(CustomRulesTest, DeleteFromTheMenuAsksOnceAndCancelKeepsTheRule)
{
    open(three());
    // False is Cancel. The recorder replies by itself, so awaiting the delete does not hang on an
    // open question.
    answers->answers = {false};
    awaitTask(page->confirmDelete(2));
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().first().text, QStringLiteral("Are you sure you want to delete this Rule?"));
    EXPECT_EQ(stored().size(), 3);

    answers->answers = {true};
    awaitTask(page->confirmDelete(2));
    // The recorder keeps adding up, so two in all means one question for the cancelled delete and
    // one for the confirmed delete.
    EXPECT_EQ(answers->asked().size(), 2);
    EXPECT_EQ(stored(), (QStringList{u"1:one.com"_s, u"3:three.com"_s}));
}

TEST_F(CustomRulesTest, AMoveIsStoredAndSearchFindsTypeAndText)
{
    open(three());
    // The 2 and 0 are positions, not ids: the rule at index 2, which is rule 3, goes to the top
    // and the others move down one.
    rules()->moveRule(kProfile, 2, 0);
    settle();
    EXPECT_EQ(stored(), (QStringList{u"3:three.com"_s, u"1:one.com"_s, u"2:example.com"_s}))
        << "the new order is in the store, so it holds after a restart";

    // One query is the type as the enum spells it, the other the content. Rules 1 and 3 are of
    // type DOMAIN with other contents, so either query leaves rule 2 alone.
    for (const QString &query : {QStringLiteral("DOMAIN_SUFFIX"), QStringLiteral("example.com")}) {
        page->setQuery(query);
        settle();
        EXPECT_EQ(shownKeys(), QStringList{u"2"_s}) << query.toStdString();
    }
}

TEST_F(CustomRulesTest, ShowsTheEmptyTextWithoutRules)
{
    open({});
    EXPECT_EQ(page->content().body, form::ListEditorBody::empty);
    auto *empty = descendantOf<NullStatus>(page);
    ASSERT_NE(empty, nullptr);
}

// Golden images of the list, light and dark, narrow and wide: with the
// problems of a missing rule set and a deleted group, in selection, with
// the add menu open, and empty.
TEST_F(CustomRulesTest, TheListLooksRight)
{
    // Rules 12 and 13 carry the problems: the first names a rule set that these parts lack, the
    // second a group other than Choice. Rules 11 and 14 point to the existing group and stay
    // plain.
    const CustomParts parts{
        .groups = {selectGroup(1, QStringLiteral("Choice"), {QStringLiteral("DIRECT")})},
        .rules = {Rule::parse(QStringLiteral("DOMAIN-SUFFIX,example.com,Choice"), 11),
                  Rule::parse(QStringLiteral("RULE-SET,missing-ads,REJECT"), 12),
                  Rule::parse(QStringLiteral("DOMAIN,old.example.com,Gone"), 13),
                  Rule::parse(QStringLiteral("MATCH,Choice"), 14)}};
    for (const int width : {400, 1000}) {
        const QString suffix = u'-' + QString::number(width);
        open(parts, QSize(width, 720));
        settle();
        expectBoth(u"rules-problems"_s + suffix);
        // Selects by row key, which is the rule's id as text. The selection is cleared before the
        // add menu is opened, so that image shows the normal state.
        page->toggle(u"12"_s);
        settle();
        expectBoth(u"rules-selecting"_s + suffix);
        page->clearSelection();
        settle();
        // Stops the test before the box is used if the page offers no add action, or one that is
        // not a menu.
        ASSERT_NE(page->addAction(), nullptr);
        ASSERT_TRUE(page->addAction()->isMenu());
        page->addAction()->box()->open();
        settle();
        expectBoth(u"rules-add-menu"_s + suffix);
        closeScene();
        // Needs a profile other than the one just stored with rules. Adding the width gives 481
        // and 1081, so each round also has an id of its own.
        open({}, QSize(width, 720), kProfile + width);
        expectBoth(u"rules-empty"_s + suffix);
        closeScene();
    }
}

} // namespace customrulestest
