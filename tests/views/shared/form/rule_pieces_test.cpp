// The rule pieces without widgets: how a row marks its rule, the presets'
// rules, and the draft, answer and content check of the rule dialog.

#include "app/views/shared/form/rule_dialog_content.h"
#include "app/views/shared/form/rule_presets.h"
#include "app/views/shared/form/rule_rows.h"

#include "app/l10n/l10n.h"
#include "tests/support/screen_scene.h"

#include "platform/ui/look/look.h"
#include "platform/ui/look/measure.h"

#include <gtest/gtest.h>

namespace rulepiecestest {

// Checks the plain functions behind the rule rows and the rule dialog, without building a widget.
// One table feeds rules, with and without a checker, to ruleMarking and compares the colour role,
// texts and tip it gives. The preset tests turn chosen presets into rules and compare them by
// their written lines. The draft tests follow the dialog's path: ruleDraftOf makes a draft, the
// draft is changed, and ruleOfDraft turns it back into a rule. The last table decides which
// content may be written into a rule line at all.
const AppLocalizations &texts()
{
    return currentAppLocalizations();
}

// The content is fixed to a.com, the payload that the table expects as `domain`.
Rule ruleTo(RuleAction type, const QString &target)
{
    return Rule{.id = 1, .ruleAction = type, .content = QStringLiteral("a.com"), .ruleTarget = target};
}

// Makes a checker that ignores the rule and gives the same answer on each call: nullopt accepts
// the rule, "x" refuses it with x as the tip. The lambda holds its own copy of the problem, so it
// stays valid after this function returns.
RuleChecker answering(std::optional<QString> problem)
{
    return [problem](const Rule &) { return problem; };
}

// The members from `rule` to `checker` go into ruleMarking; those from `role` on are what it must
// return.
struct MarkingCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of characters
    // that GoogleTest allows there, in practice letters and digits.
    const char *name;
    Rule rule;
    bool allowMatchTarget;
    // Left empty when there is no checker. Then a target that is not built in counts as invalid.
    RuleChecker checker;
    RuleColorRole role;
    bool invalid;
    // nullopt means that the row has no payload line, which differs from a line with empty text.
    std::optional<QString> payload;
    std::optional<QString> target;
    // Empty for a valid rule. For an invalid one it is the checker's problem, or the standard
    // message when there is no checker.
    QString tip;
};

class RuleMarkingTest : public ::testing::TestWithParam<MarkingCase>
{
};

TEST_P(RuleMarkingTest, ColoursTheTargetAndFlagsWhatNamesNothing)
{
    const MarkingCase &c = GetParam();
    const RuleMarking marking = ruleMarking(c.rule, c.allowMatchTarget, c.checker, texts());
    EXPECT_EQ(marking.role, c.role);
    EXPECT_EQ(marking.invalid, c.invalid);
    EXPECT_EQ(marking.payload, c.payload);
    EXPECT_EQ(marking.target, c.target);
    EXPECT_EQ(marking.tip, c.tip);
    // Follows from the rule in each case, so the table has no column for it.
    EXPECT_EQ(marking.typeName, enumName(c.rule.ruleAction));
}

// Points to its goal through `subRule` and leaves `ruleTarget` unset, so the marking must show
// sub1 as the target.
const Rule subRule{.id = 1,
                   .ruleAction = RuleAction::SUB_RULE,
                   .content = QStringLiteral("(DOMAIN,a.com)"),
                   .subRule = QStringLiteral("sub1")};
// Has no content; the provider's name, ads, takes the place of the payload.
const Rule ruleSet{.id = 1,
                   .ruleAction = RuleAction::RULE_SET,
                   .ruleTarget = QStringLiteral("REJECT"),
                   .ruleProvider = QStringLiteral("ads")};
const Rule match{.id = 1, .ruleAction = RuleAction::MATCH, .ruleTarget = QStringLiteral("DIRECT")};
const QString domain = QStringLiteral("a.com");

// The order of the decisions shows in pairs of rows. DIRECT is valid by itself, yet a checker's
// problem turns it into an error. Proxy is an error without a checker and valid once a checker
// accepts it. The word match is shown as MATCH-TARGET only where that target is allowed; elsewhere
// it stays as written and is invalid. The name compatible is recognised in lower case and also
// shown as written.
INSTANTIATE_TEST_SUITE_P(
    Marking, RuleMarkingTest,
    ::testing::Values(
        MarkingCase{"Direct", ruleTo(RuleAction::DOMAIN, "DIRECT"), false, {}, RuleColorRole::success, false, domain,
                    "DIRECT", ""},
        MarkingCase{"CompatibleInAnyCase", ruleTo(RuleAction::DOMAIN, "compatible"), false, {},
                    RuleColorRole::success, false, domain, "compatible", ""},
        MarkingCase{"Reject", ruleTo(RuleAction::DOMAIN, "REJECT"), false, {}, RuleColorRole::warning, false, domain,
                    "REJECT", ""},
        MarkingCase{"RejectDrop", ruleTo(RuleAction::DOMAIN, "REJECT-DROP"), false, {}, RuleColorRole::warning, false,
                    domain, "REJECT-DROP", ""},
        MarkingCase{"Pass", ruleTo(RuleAction::DOMAIN, "PASS"), false, {}, RuleColorRole::tertiary, false, domain,
                    "PASS", ""},
        MarkingCase{"PassRule", ruleTo(RuleAction::DOMAIN, "PASS-RULE"), false, {}, RuleColorRole::tertiary, false,
                    domain, "PASS-RULE", ""},
        MarkingCase{"Global", ruleTo(RuleAction::DOMAIN, "GLOBAL"), false, {}, RuleColorRole::tertiary, false, domain,
                    "GLOBAL", ""},
        MarkingCase{"MatchAllowed", ruleTo(RuleAction::DOMAIN, "match"), true, {}, RuleColorRole::tertiary, false,
                    domain, "MATCH-TARGET", ""},
        MarkingCase{"MatchNotAllowed", ruleTo(RuleAction::DOMAIN, "match"), false, {}, RuleColorRole::error, true,
                    domain, "match", "match is an invalid policy"},
        MarkingCase{"GroupWithoutChecker", ruleTo(RuleAction::DOMAIN, "Proxy"), false, {}, RuleColorRole::error, true,
                    domain, "Proxy", "Proxy is an invalid policy"},
        MarkingCase{"GroupTheCheckerKnows", ruleTo(RuleAction::DOMAIN, "Proxy"), false, answering(std::nullopt),
                    RuleColorRole::tertiary, false, domain, "Proxy", ""},
        MarkingCase{"GroupTheCheckerRefuses", ruleTo(RuleAction::DOMAIN, "Proxy"), false, answering("x"),
                    RuleColorRole::error, true, domain, "Proxy", "x"},
        MarkingCase{"ACheckerProblemOverridesABuiltInTarget", ruleTo(RuleAction::DOMAIN, "DIRECT"), false,
                    answering("x"), RuleColorRole::error, true, domain, "DIRECT", "x"},
        MarkingCase{"SubRuleWithoutChecker", subRule, false, {}, RuleColorRole::error, true, "(DOMAIN,a.com)", "sub1",
                    "sub1 is an invalid SUB_RULE"},
        MarkingCase{"RuleSetShowsItsProvider", ruleSet, false, {}, RuleColorRole::warning, false, "ads", "REJECT", ""},
        MarkingCase{"MatchRuleHasNoPayloadLine", match, false, {}, RuleColorRole::success, false, std::nullopt,
                    "DIRECT", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RuleItemHeightTest, FollowsTheTextScale)
{
    const auto theme = ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light);
    const ui::Look plain(theme, 1.0);
    const ui::Look large(theme, 1.4);
    EXPECT_GT(ruleItemHeight(large), ruleItemHeight(plain));
    // Pins the formula itself: one title line, one subtitle line and a fixed 14. The widget tests
    // compare their rows with ruleItemHeight and would not notice if the function changed.
    EXPECT_DOUBLE_EQ(ruleItemHeight(plain),
                     plain.measure().listTitleHeight() + plain.measure().listSubtitleHeight() + 14);
}

// Rules are compared by their written lines because each has its own id, which would make equal
// presets look different.
QStringList linesOf(const QList<Rule> &rules)
{
    QStringList out;
    for (const Rule &rule : rules)
        out.append(rule.rawValue());
    return out;
}

TEST(RulePresetTest, ChosenPresetsGiveTheirRulesInDeclaredOrder)
{
    // Chosen BitTorrent first: Block QUIC still comes first.
    const QList<Rule> rules = rulePresetRules({RulePreset::bittorrentDirect, RulePreset::blockQuic});
    ASSERT_EQ(linesOf(rules), QStringList{rulePresetLines(RulePreset::blockQuic)}
                                  + rulePresetLines(RulePreset::bittorrentDirect));
    EXPECT_EQ(rules.at(0).ruleAction, RuleAction::AND);
    // The whole line is AND,((NETWORK,UDP),(DST-PORT,443)),REJECT-DROP. The commas within the
    // brackets belong to the content, so cutting the line at each comma would give wrong parts.
    EXPECT_EQ(rules.at(0).content, QStringLiteral("((NETWORK,UDP),(DST-PORT,443))"));
    EXPECT_EQ(rules.at(0).ruleTarget, QStringLiteral("REJECT-DROP"));
    EXPECT_EQ(rules.at(3).ruleAction, RuleAction::PROCESS_NAME_REGEX);
    EXPECT_EQ(rules.at(3).content,
              QStringLiteral("(?i)^(qbittorrent|transmission.*|deluge.*|aria2c|motrix|utorrent|bitcomet)(\\.exe)?$"));
    EXPECT_EQ(rules.at(3).ruleTarget, QStringLiteral("DIRECT"));
}

TEST(RulePresetTest, LoopbackRulesSkipResolvingAndEndWithTheTunRule)
{
    const QList<Rule> rules = rulePresetRules({RulePreset::blockLoopback});
    ASSERT_EQ(rules.size(), 5);
    // The first four rules carry no-resolve; the fifth is the logical TUN rule and is checked by
    // itself below.
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_TRUE(rules.at(i).noResolve) << i;
    EXPECT_EQ(rules.at(4).ruleAction, RuleAction::AND);
    EXPECT_EQ(rules.at(4).ruleTarget, QStringLiteral("REJECT"));

    const QList<Rule> dot = rulePresetRules({RulePreset::blockLoopback, RulePreset::blockDot});
    // Gathers the lines that mention 853 out of both presets' rules, to show that there are
    // exactly two: the plain port rule first, then the one bound to TUN.
    QStringList port853;
    for (const QString &line : linesOf(dot)) {
        if (line.contains(u"853"))
            port853.append(line);
    }
    // The extra brackets keep the preprocessor from taking the comma in the braced list for one
    // between macro arguments.
    EXPECT_EQ(port853, (QStringList{"DST-PORT,853,REJECT", "AND,((IN-TYPE,TUN),(DST-PORT,853)),REJECT"}));
}

TEST(RulePresetTest, ChoosingAgainGivesNewIdsAndEveryPresetHasALabel)
{
    const QList<Rule> first = rulePresetRules({RulePreset::lanDirect});
    const QList<Rule> second = rulePresetRules({RulePreset::lanDirect});
    EXPECT_EQ(linesOf(first), linesOf(second));
    // The lines are equal but the ids are not, so rules from a preset chosen twice can be told
    // apart.
    EXPECT_NE(first.at(0).id, second.at(0).id);
    EXPECT_EQ(label(RulePreset::blockQuic, texts()), QStringLiteral("Block QUIC"));
    EXPECT_EQ(label(RulePreset::bittorrentDirect, texts()), QStringLiteral("BitTorrent direct"));
}

TEST(RuleDraftTest, AddingStartsAtDomainDirectAndAnswersANewIdWithoutKey)
{
    const RuleDraft draft = ruleDraftOf(std::nullopt);
    EXPECT_EQ(draft, (RuleDraft{.type = RuleAction::DOMAIN, .target = "DIRECT"}));
    // The empty second argument means that no rule is being edited, so the answer gets a new id
    // and no order key.
    const Rule a = ruleOfDraft(RuleDraft{.type = RuleAction::DOMAIN, .content = " a.com", .target = "MATCH"}, {});
    // This draft has no content and still becomes a rule: ruleOfDraft does not check it, so the
    // content check has to come before it.
    const Rule b = ruleOfDraft(draft, {});
    EXPECT_NE(a.id, 0);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.order, std::nullopt);
    EXPECT_EQ(a.content, QStringLiteral(" a.com")) << "kept as typed";
    EXPECT_EQ(a.ruleTarget, QStringLiteral("MATCH"));
}

TEST(RuleDraftTest, EditingKeepsIdAndKeyAndHiddenFlags)
{
    const Rule edited{.id = 42,
                      .ruleAction = RuleAction::IP_CIDR,
                      .content = QStringLiteral("10.0.0.0/8"),
                      .ruleTarget = QStringLiteral("REJECT"),
                      .noResolve = true,
                      .order = QStringLiteral("a5")};
    RuleDraft draft = ruleDraftOf(edited);
    EXPECT_EQ(draft, (RuleDraft{.type = RuleAction::IP_CIDR, .content = "10.0.0.0/8", .target = "REJECT",
                                .noResolve = true}));
    // Moves to a type without flags and leaves `noResolve` as it was, which is what happens when
    // the dialog hides its chips.
    draft.type = RuleAction::DOMAIN;
    draft.content = QStringLiteral("a.com");
    draft.target = QStringLiteral("DIRECT");
    // The edited rule is passed in again because the answer takes its id 42 and its key a5 from
    // there, while type, content, target and flag come from the draft.
    const Rule answer = ruleOfDraft(draft, edited);
    EXPECT_EQ(answer.id, 42);
    EXPECT_EQ(answer.order, QStringLiteral("a5"));
    EXPECT_TRUE(answer.noResolve) << "the flag survives while the chips are hidden";
    EXPECT_EQ(answer.rawValue(), QStringLiteral("DOMAIN,a.com,DIRECT"));
}

TEST(RuleDraftTest, TargetEntriesAreTheBuiltInsThenMatch)
{
    const QList<RuleTargetEntry> entries = ruleTargetEntries(texts());
    QStringList values;
    for (const RuleTargetEntry &entry : entries)
        values.append(entry.value);
    // The values are what a rule stores. The label can differ, as MATCH and MATCH-TARGET do, so a
    // label must not be written into a rule.
    EXPECT_EQ(values, ruleTargetNames() + QStringList{"MATCH"});
    EXPECT_EQ(ruleTargetLabel(entries, "MATCH"), QStringLiteral("MATCH-TARGET"));
    EXPECT_EQ(ruleTargetLabel(entries, "REJECT"), QStringLiteral("REJECT"));
    EXPECT_EQ(ruleTargetLabel(entries, "Proxy"), QStringLiteral("Proxy")) << "an unknown value shows itself";
}

// `writable` is the expected verdict on this content for this type.
struct ContentCase
{
    RuleAction type;
    const char *content;
    bool writable;
};

class RuleContentTest : public ::testing::TestWithParam<ContentCase>
{
};

TEST_P(RuleContentTest, RefusesContentThatWouldSplitTheLine)
{
    const ContentCase &c = GetParam();
    EXPECT_EQ(ruleContentWritable(c.type, QString::fromUtf8(c.content)), c.writable)
        << enumName(c.type).toStdString() << " " << c.content;
}

// The same text can get two verdicts: a,b is refused for DOMAIN and accepted for DOMAIN_REGEX. A
// line feed is refused for both. Emptiness is not tried here, since the dialog's own check reports
// it with a separate message.
INSTANTIATE_TEST_SUITE_P(
    Mend, RuleContentTest,
    ::testing::Values(ContentCase{RuleAction::DOMAIN, "a.com", true}, ContentCase{RuleAction::DOMAIN, "a,b", false},
                      ContentCase{RuleAction::DOMAIN, "a\nb", false}, ContentCase{RuleAction::DOMAIN, "a\rb", false},
                      ContentCase{RuleAction::DOMAIN_REGEX, "a,b", true},
                      ContentCase{RuleAction::DOMAIN_REGEX, "a\nb", false},
                      ContentCase{RuleAction::AND, "((DOMAIN,a),(NETWORK,UDP))", true},
                      ContentCase{RuleAction::PROCESS_PATH_REGEX, "a,b", true},
                      ContentCase{RuleAction::DST_PORT, "80,443", true}, ContentCase{RuleAction::UID, "1,2", true},
                      ContentCase{RuleAction::DST_PORT, "80\n443", false},
                      ContentCase{RuleAction::IP_CIDR, "10.0.0.0/8,x", false}));

TEST(RuleContentTest, PortListsAreWrittenWithSlashes)
{
    // Shows why a port list may hold a comma: 80,443 is written as 80/443, so the line still has
    // three parts, namely type, content and target.
    const Rule rule = ruleOfDraft(RuleDraft{.type = RuleAction::DST_PORT, .content = "80,443", .target = "DIRECT"}, {});
    EXPECT_EQ(rule.rawValue(), QStringLiteral("DST-PORT,80/443,DIRECT"));
}

} // namespace rulepiecestest
