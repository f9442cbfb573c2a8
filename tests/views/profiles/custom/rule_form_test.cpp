// The rule form of a custom profile: the rows each rule shows and the
// pickers' choices as pure content, and the form in its nested sheet over
// the real store: the save with its refusals in "Can't save", Delete, the
// question on leaving, the content limit, the problems of a target, the
// pickers in the sheet and the golden images.

#include "tests/views/profiles/custom/custom_profile_test_support.h"
#include "tests/views/profiles/posted_barrier.h"

#include "app/enum/rule_enums.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/actions/rule_form_action.h"
#include "app/providers/editor_cells.h"
#include "app/providers/state/custom_issues.h"
#include "app/ui_services/dialog_service.h"
#include "app/views/profiles/custom/custom_rules_view.h"
#include "app/views/profiles/custom/rule_form_view.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/form_row_value.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/lists/settings_rows.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace ruleformtest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;
using Kind = RuleFormRowKind;

// Checks the rule form on two levels. The RuleFormRows and RuleFormChoices tests call plain
// functions that turn a rule, its validity or the profile's data into rows and choices, with no
// window involved. The RuleFormTest cases store profiles, open a scene and then the form, change
// the working rule held in the sheet's scope, and compare it with what the store holds after a
// save or delete. That order matters: the scene must exist before a form can open, and pending
// writes are drained before stored rules are read.
constexpr qint64 kProfile = 91;

// Builds on Rule::init(), so the result keeps id -1 and counts as new until a test assigns an id.
// The fields not passed here, such as the rule provider, the sub-rule and the two switches, stay
// at their initial values.
Rule ruleOf(RuleAction type, std::optional<QString> content, std::optional<QString> target)
{
    Rule r = Rule::init();
    r.ruleAction = type;
    r.content = std::move(content);
    r.ruleTarget = std::move(target);
    return r;
}

// The form as "section: kind kind …" lines.
QStringList layoutOf(const RuleFormContent &content)
{
    // A kind missing from this table would come out as an empty word, so a new row kind needs an
    // entry here for the layouts to stay readable.
    static const QHash<Kind, QString> names{{Kind::type, u"type"_s},       {Kind::content, u"content"_s},
                                            {Kind::ruleSet, u"ruleSet"_s}, {Kind::target, u"target"_s},
                                            {Kind::subRule, u"subRule"_s}, {Kind::noResolve, u"noResolve"_s},
                                            {Kind::src, u"src"_s},         {Kind::remove, u"delete"_s}};
    QStringList out;
    for (const RuleFormSection &section : content.sections) {
        QStringList kinds;
        for (const RuleFormRow &row : section.rows)
            kinds.append(names.value(row.kind));
        // One line per section, for example "Basic info: type target" for MATCH, so a wrong row, a
        // wrong order or an extra section all fail the same comparison.
        out.append(section.title + u": "_s + kinds.join(u' '));
    }
    return out;
}

// Returns the first row of the kind, or null when the rule does not show it. The pointer leads
// into content, so the caller has to keep that object alive and unchanged while using the row.
const RuleFormRow *rowOf(const RuleFormContent &content, Kind kind)
{
    for (const RuleFormSection &section : content.sections)
        for (const RuleFormRow &row : section.rows)
            if (row.kind == kind)
                return &row;
    return nullptr;
}

TEST(RuleFormRows, EachTypeShowsItsFieldsAndAStoredRuleItsDelete)
{
    const AppLocalizations &texts = english();
    struct Case
    {
        const char *what;
        Rule rule;
        QStringList layout;
    };
    // An id other than -1 is what makes a rule a stored one; this alone adds the Action section
    // with its delete row.
    Rule stored = ruleOf(RuleAction::DOMAIN, u"a.com"_s, u"DIRECT"_s);
    stored.id = 7;
    Rule subRule = ruleOf(RuleAction::SUB_RULE, u"(DOMAIN,a.com)"_s, std::nullopt);
    subRule.id = 8;
    const QList<Case> cases = {
        {"a new rule", Rule::init(), {u"Basic info: type content target"_s}},
        {"MATCH has no payload", ruleOf(RuleAction::MATCH, u"typed"_s, u"DIRECT"_s),
         {u"Basic info: type target"_s}},
        {"RULE_SET names a rule set and takes the switches", ruleOf(RuleAction::RULE_SET, u"typed"_s, u"DIRECT"_s),
         {u"Basic info: type ruleSet target"_s, u"Additional parameters: noResolve src"_s}},
        {"GEOIP takes both switches", ruleOf(RuleAction::GEOIP, u"CN"_s, u"DIRECT"_s),
         {u"Basic info: type content target"_s, u"Additional parameters: noResolve src"_s}},
        {"a stored rule can be deleted", stored, {u"Basic info: type content target"_s, u"Action: delete"_s}},
        {"an imported SUB_RULE points at a sub-rule", subRule,
         {u"Basic info: type content subRule"_s, u"Action: delete"_s}},
    };
    for (const Case &c : cases) {
        const RuleFormContent content = ruleFormRows(texts, c.rule, {});
        EXPECT_EQ(layoutOf(content), c.layout) << c.what;
        EXPECT_EQ(content.title, c.rule.id == -1 ? u"Add rule"_s : u"Edit rule"_s) << c.what;
        // MATCH and RULE_SET show no content row, yet the text "typed" must survive in
        // contentText, so changing the type does not throw away what the user entered.
        EXPECT_EQ(content.contentText, c.rule.content.value_or(QString())) << c.what << ": the typed content stays";
    }
    // A new rule already shows a type and a target, so in the sheet only its content is left to
    // fill in before it can be saved.
    const RuleFormContent fresh = ruleFormRows(texts, Rule::init(), {});
    EXPECT_EQ(rowOf(fresh, Kind::type)->value, u"DOMAIN"_s);
    EXPECT_EQ(rowOf(fresh, Kind::target)->value, u"DIRECT"_s);
}

TEST(RuleFormRows, ProblemsMarkTheirRowWithTheirText)
{
    const AppLocalizations &texts = english();
    struct Case
    {
        const char *what;
        Rule rule;
        RuleFormValidity validity;
        Kind kind;
        std::optional<QString> info;
        bool invalid;
        QString value;
    };
    // Two RULE_SET rules that differ only in the provider: one names a set that the validity
    // reports as gone, the other names none. The same ruleSet = false must mark the first and
    // leave the second unmarked.
    Rule ruleSet = ruleOf(RuleAction::RULE_SET, std::nullopt, u"DIRECT"_s);
    ruleSet.ruleProvider = u"ads"_s;
    Rule noRuleSet = ruleOf(RuleAction::RULE_SET, std::nullopt, u"DIRECT"_s);
    // The info text and the invalid flag are separate results. A missing target is invalid without
    // any info, since the row's value already asks for a selection, while a missing rule set is
    // not even flagged. Content problems come from the rule itself and need no validity passed in.
    const QList<Case> cases = {
        {"a port word", ruleOf(RuleAction::DST_PORT, u"http"_s, u"DIRECT"_s), {}, Kind::content,
         u"Enter numbers or ranges such as 80 or 8000-9000, separated by /"_s, true, u"http"_s},
        {"a DSCP mark too high", ruleOf(RuleAction::DSCP, u"64"_s, u"DIRECT"_s), {}, Kind::content,
         u"A DSCP mark cannot exceed 63"_s, true, u"64"_s},
        {"two ports", ruleOf(RuleAction::DST_PORT, u"80/443"_s, u"DIRECT"_s), {}, Kind::content, std::nullopt, false,
         u"80/443"_s},
        {"tcp in capitals", ruleOf(RuleAction::NETWORK, u"TCP"_s, u"DIRECT"_s), {}, Kind::content, std::nullopt,
         false, u"TCP"_s},
        {"a comma the line cannot hold", ruleOf(RuleAction::DOMAIN, u"a,b"_s, u"DIRECT"_s), {}, Kind::content,
         u"Content cannot hold a line break, or a comma for this rule type"_s, true, u"a,b"_s},
        {"a deleted group", ruleOf(RuleAction::DOMAIN, u"a.com"_s, u"Proxy"_s), {.target = false, .ruleSet = true},
         Kind::target, u"Proxy is an invalid policy"_s, true, u"Proxy"_s},
        {"no target at all", ruleOf(RuleAction::DOMAIN, u"a.com"_s, std::nullopt), {.target = false, .ruleSet = true},
         Kind::target, std::nullopt, true, u"Please select a split strategy"_s},
        {"a rule set that is gone", ruleSet, {.target = true, .ruleSet = false}, Kind::ruleSet,
         u"ads is an invalid rule set"_s, true, u"ads"_s},
        {"no rule set yet is no problem of the row", noRuleSet, {.target = true, .ruleSet = false}, Kind::ruleSet,
         std::nullopt, false, u"Please select a rule set"_s},
    };
    for (const Case &c : cases) {
        const RuleFormContent content = ruleFormRows(texts, c.rule, c.validity);
        const RuleFormRow *row = rowOf(content, c.kind);
        // Stops here when the row is absent, because the checks below dereference it.
        ASSERT_TRUE(row) << c.what;
        EXPECT_EQ(row->info, c.info) << c.what;
        EXPECT_EQ(row->invalid, c.invalid) << c.what;
        EXPECT_EQ(row->value, c.value) << c.what;
        // The content row is left out because its value is an editable field; for the other kinds
        // the error colour must go together with the invalid flag.
        if (c.kind != Kind::content)
            EXPECT_EQ(row->inError, c.invalid) << c.what << ": the value in the error colour";
    }
}

TEST(RuleFormRows, MatchingTheSourceShowsNoResolveOnAndFixed)
{
    const AppLocalizations &texts = english();
    struct Case
    {
        bool noResolve;
        bool src;
        bool shownOn;
        bool enabled;
    };
    // All four combinations of the switches. The row shows on when either is set and can be
    // changed only while src is off: with noResolve false and src true it reads on and disabled,
    // with noResolve true and src false it reads on and enabled.
    for (const Case &c : {Case{false, true, true, false}, Case{true, true, true, false}, Case{true, false, true, true},
                          Case{false, false, false, true}}) {
        // IP_CIDR is one of the types that show both switches; with a DOMAIN rule there would be
        // no noResolve row to look at.
        Rule rule = ruleOf(RuleAction::IP_CIDR, u"10.0.0.0/8"_s, u"DIRECT"_s);
        rule.noResolve = c.noResolve;
        rule.src = c.src;
        const RuleFormContent content = ruleFormRows(texts, rule, {});
        const RuleFormRow *noResolve = rowOf(content, Kind::noResolve);
        ASSERT_TRUE(noResolve);
        EXPECT_EQ(noResolve->on, c.shownOn) << c.noResolve << c.src;
        EXPECT_EQ(noResolve->enabled, c.enabled) << c.noResolve << c.src;
        EXPECT_EQ(rowOf(content, Kind::src)->on, c.src);
    }
}

TEST(RuleFormChoices, TypesLeaveOutTheSubRuleAndDescribeEachOne)
{
    (void)english();
    const QList<RuleChoiceSection> sections = ruleTypeChoices();
    ASSERT_EQ(sections.size(), 1);
    QStringList names;
    for (const RuleChoice &choice : sections.first().choices) {
        names.append(choice.value);
        // The name is turned back into its type to fetch the description, so every offered name
        // must be one that ruleTypeOfName can parse; otherwise the dereference has no value to
        // read.
        EXPECT_EQ(choice.subtitle, getDesc(*ruleTypeOfName(choice.value))) << choice.value.toStdString();
    }
    // Counts the offered types without SUB_RULE. The picker test further down expects the same 36,
    // so adding a rule type means changing both numbers.
    EXPECT_EQ(names.size(), 36);
    EXPECT_FALSE(names.contains(u"SUB_RULE"_s));
    EXPECT_EQ(names.first(), u"DOMAIN"_s);
    EXPECT_EQ(names.last(), u"MATCH"_s);
    EXPECT_EQ(sections.first().choices.at(1).subtitle, u"Match a domain suffix"_s);
}

TEST(RuleFormChoices, AGroupNamedLikeABuiltInTargetTakesItsPlace)
{
    const AppLocalizations &texts = english();
    // Only Home is named by a group below. Unused exists in the profile all the same, which is
    // what shows that the third section filters by use.
    const QList<CustomProxy> proxies = {httpProxy(1, u"Unused"_s), httpProxy(2, u"Home"_s)};
    ProxyGroup urlTest = selectGroup(2, u"Auto"_s, {u"Home"_s});
    // The type is changed after construction so that the two groups carry different subtitles,
    // Selector and URLTest.
    urlTest.type = GroupType::URLTest;
    const CustomProfileData data = CustomProfileData::build(
        {selectGroup(1, u"DIRECT"_s, {u"REJECT"_s}), urlTest}, {}, {}, proxies, {});
    const QList<RuleChoiceSection> sections = ruleTargetChoices(texts, data, proxies);
    ASSERT_EQ(sections.size(), 3);
    // Joins value and subtitle with a bar, so a choice without a subtitle ends in a bare bar, as
    // in "REJECT|".
    const auto valuesOf = [](const RuleChoiceSection &section) {
        QStringList out;
        for (const RuleChoice &choice : section.choices)
            out.append(choice.value + u'|' + choice.subtitle.value_or(QString()));
        return out;
    };
    EXPECT_EQ(sections.at(0).title, u"Basic strategies"_s);
    // DIRECT is absent here because the group of that name appears in the next section; listing
    // both would offer the same target name twice.
    EXPECT_EQ(valuesOf(sections.at(0)), (QStringList{u"REJECT|"_s, u"REJECT-DROP|"_s, u"PASS|"_s, u"PASS-RULE|"_s,
                                                     u"COMPATIBLE|"_s, u"GLOBAL|"_s}));
    EXPECT_EQ(sections.at(1).title, u"Rule target"_s);
    EXPECT_EQ(valuesOf(sections.at(1)), (QStringList{u"DIRECT|Selector"_s, u"Auto|URLTest"_s}));
    EXPECT_EQ(sections.at(2).title, u"Local proxies"_s);
    EXPECT_EQ(valuesOf(sections.at(2)), (QStringList{u"Home|http"_s})) << "only the proxies a group names";
    // Without profile data no group can displace a built-in name, so the first section holds the
    // full list of target names and the second is empty.
    const QList<RuleChoiceSection> none = ruleTargetChoices(texts, std::nullopt, proxies);
    EXPECT_EQ(none.at(0).choices.size(), ruleTargetNames().size());
    EXPECT_TRUE(none.at(1).choices.isEmpty());
}

// Fixture for the form in its sheet. A test calls store, openRulesScene and openForm in that
// order; openForm fills form and sheet, on which edit, pressSave and working rely. Both are
// QPointers, so they turn null when the widgets are destroyed and isOpen can be asked after the
// form has closed itself.
class RuleFormTest : public CustomProfileTest
{
protected:
    void store(qint64 profileId, const CustomParts &parts = {})
    {
        storeCustom(customProfile(profileId, u"Rules %1"_s.arg(profileId)), parts);
    }
    void openRulesScene(QSize size = QSize(400, 800))
    {
        openScene(size, [](Routes &table) {
            fillCustomRulesRoutes(table);
            fillRuleFormRoute(table);
        });
    }
    // The form of `rule` (none: a new one) for the profile, open and settled.
    void openForm(std::optional<Rule> rule = std::nullopt, qint64 profileId = kProfile)
    {
        cells::spawn(routeTable().customProfile.ruleForm(home, profileId, std::move(rule)), u"rule form"_s);
        settleUntil([&] { return descendantOf<RuleFormView>(&scene->window()) != nullptr; });
        // Looked up again on each opening, since a test may open several forms in turn and the
        // earlier widgets are gone by then.
        form = descendantOf<RuleFormView>(&scene->window());
        sheet = descendantOf<form::NestedFormSheetBase>(&scene->window());
        settle();
    }
    void edit(const std::function<Rule(Rule)> &change)
    {
        // Goes straight to the action in the sheet's scope and not through the widgets, so a test
        // can set combinations the rows would not let a user type. The function receives the
        // current working rule and returns its replacement.
        sheet->scope().read(ruleFormActionProvider)->update(change);
        settle();
    }
    // Save, run to its end (its questions answered as `answers` says).
    void pressSave() { awaitTask(form->save()); }
    [[nodiscard]] Rule working() const { return sheet->scope().read(ruleProvider); }
    [[nodiscard]] bool isOpen() const { return sheet && sheet->isVisible(); }
    void closeForm()
    {
        // The sheet may already have closed after a successful save, in which case only the wait
        // below remains to be done.
        if (sheet) {
            sheet->close();
            settle();
        }
        // The next openForm takes the first form it finds under the window, so the old one must be
        // gone or it would be picked up again.
        settleUntil([&] { return descendantOf<RuleFormView>(&scene->window()) == nullptr; });
    }
    [[nodiscard]] QStringList dialogTexts() const
    {
        // Holds the texts of all questions so far in the order they were asked; the list grows
        // over a test and is not reset between steps.
        QStringList out;
        for (const testsupport::DialogAnswers::Asked &m : answers->asked())
            out.append(m.text);
        return out;
    }

    QPointer<RuleFormView> form;
    QPointer<form::NestedFormSheetBase> sheet;
};

// Each save over the real store: a refusal shows its reason in "Can't
// save" with only Confirm and keeps the form and the new rule's id -1; a
// passing rule is stored and the form closes.
TEST_F(RuleFormTest, SaveStoresWhatCanWorkAndSaysWhyNotOtherwise)
{
    struct Case
    {
        const char *what;
        Rule rule;
        std::optional<QString> refusal;
    };
    const QString ports = u"Enter numbers or ranges such as 80 or 8000-9000, separated by /"_s;
    const QString notWritable = u"Content cannot hold a line break, or a comma for this rule type"_s;
    Rule subRule = ruleOf(RuleAction::SUB_RULE, u"(DOMAIN,a.com)"_s, std::nullopt);
    // Neighbouring cases mark the borders of each check. Content "" is refused while three blanks
    // pass, so blanks count as content. A comma is refused for DOMAIN but accepted for
    // DOMAIN_REGEX and DST_PORT, and 80/443 passes where the word http does not.
    const QList<Case> cases = {
        {"MATCH to DIRECT", ruleOf(RuleAction::MATCH, std::nullopt, u"DIRECT"_s), std::nullopt},
        {"MATCH without a target", ruleOf(RuleAction::MATCH, std::nullopt, std::nullopt),
         u"Split strategy cannot be empty"_s},
        {"RULE_SET without a rule set", ruleOf(RuleAction::RULE_SET, std::nullopt, u"DIRECT"_s),
         u"Proxy providers cannot be empty"_s},
        {"SUB_RULE without a sub-rule", subRule, u"Sub-rule cannot be empty"_s},
        {"two ports", ruleOf(RuleAction::DST_PORT, u"80/443"_s, u"DIRECT"_s), std::nullopt},
        {"a port word", ruleOf(RuleAction::DST_PORT, u"abc"_s, u"DIRECT"_s), ports},
        {"a port name", ruleOf(RuleAction::DST_PORT, u"http"_s, u"DIRECT"_s), ports},
        {"DSCP 64", ruleOf(RuleAction::DSCP, u"64"_s, u"DIRECT"_s), u"A DSCP mark cannot exceed 63"_s},
        {"TCP", ruleOf(RuleAction::NETWORK, u"TCP"_s, u"DIRECT"_s), std::nullopt},
        {"icmp", ruleOf(RuleAction::NETWORK, u"icmp"_s, u"DIRECT"_s), u"Only tcp or udp is supported"_s},
        {"an empty content", ruleOf(RuleAction::DOMAIN, u""_s, u"DIRECT"_s), u"Content cannot be empty"_s},
        {"blanks", ruleOf(RuleAction::DOMAIN, u"   "_s, u"DIRECT"_s), std::nullopt},
        {"a comma", ruleOf(RuleAction::DOMAIN, u"a,b"_s, u"DIRECT"_s), notWritable},
        {"a line break", ruleOf(RuleAction::DOMAIN, u"a\nb"_s, u"DIRECT"_s), notWritable},
        {"a regular expression's comma", ruleOf(RuleAction::DOMAIN_REGEX, u"a,b"_s, u"DIRECT"_s), std::nullopt},
        {"ports with a comma", ruleOf(RuleAction::DST_PORT, u"80,443"_s, u"DIRECT"_s), std::nullopt},
    };
    // Each case gets a profile of its own, ids 91 to 106 for the sixteen cases, so a rule stored
    // by one cannot show up in the count of another. They are all in the store before the scene
    // opens.
    for (qsizetype i = 0; i < cases.size(); ++i)
        store(kProfile + i);
    openRulesScene();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.what);
        const qint64 profileId = kProfile + i;
        openForm(std::nullopt, profileId);
        ASSERT_TRUE(form);
        // Replaces the whole working rule and ignores the one the form started with; the id stays
        // -1 because the cases are built by ruleOf.
        edit([&](Rule) { return c.rule; });
        // The record of questions runs through the whole loop, so each case compares against the
        // count at its own start.
        const qsizetype asked = answers->asked().size();
        // A refusal is read and closed with its one button.
        if (c.refusal)
            answers->answers = {true};
        pressSave();
        // Lets pending database work finish first; without it the check that a refused rule left
        // nothing behind could pass merely by looking too early.
        drain();
        const QList<Rule> stored = storedRules(profileId);
        if (c.refusal) {
            ASSERT_EQ(answers->asked().size(), asked + 1);
            const testsupport::DialogAnswers::Asked &blocked = answers->asked().last();
            EXPECT_EQ(blocked.title, u"Can't save"_s);
            EXPECT_EQ(blocked.text, *c.refusal);
            EXPECT_EQ(blocked.buttons, QStringList{QStringLiteral("Confirm")}) << "only Confirm";
            EXPECT_TRUE(isOpen()) << "the form stays";
            EXPECT_EQ(working(), c.rule) << "the rule is unchanged, a new one keeps id -1";
            EXPECT_TRUE(stored.isEmpty());
            closeForm();
        } else {
            EXPECT_EQ(answers->asked().size(), asked) << "nothing asked";
            EXPECT_EQ(answers->open(), nullptr);
            ASSERT_EQ(stored.size(), 1);
            // The store assigns a real id in place of -1, which is why the stored rule is compared
            // field by field and not as a whole.
            EXPECT_NE(stored.first().id, -1);
            EXPECT_EQ(stored.first().ruleAction, c.rule.ruleAction);
            EXPECT_EQ(stored.first().content, c.rule.content);
            settleUntil([&] { return !isOpen(); });
        }
    }
}

TEST_F(RuleFormTest, ADoubleSaveStoresOnceAndAnEditReplacesTheRuleInPlace)
{
    Rule second = ruleOf(RuleAction::DOMAIN, u"two.com"_s, u"DIRECT"_s);
    second.id = 2;
    second.order = u"a1"_s;
    Rule first = ruleOf(RuleAction::DOMAIN, u"one.com"_s, u"DIRECT"_s);
    first.id = 1;
    first.order = u"a0"_s;
    // Handed over in the reverse of their order keys: a0 sorts before a1, so one.com has to come
    // back ahead of two.com whatever the order of insertion.
    store(kProfile, {.rules = {first, second}});
    openRulesScene();
    openForm();
    edit([](Rule r) {
        r.content = u"new.com"_s;
        return r;
    });
    // Both saves are started before either is awaited, as with a quick double click. The second
    // must not add another rule, so three contents are expected below and not four.
    QCoro::Task<> saving = form->save();
    QCoro::Task<> again = form->save();
    awaitTask(std::move(saving));
    awaitTask(std::move(again));
    drain();
    QStringList contents;
    for (const Rule &r : storedRules(kProfile))
        contents.append(r.content.value_or(QString()));
    EXPECT_EQ(contents, (QStringList{u"new.com"_s, u"one.com"_s, u"two.com"_s})) << "stored once, first";
    settleUntil([&] { return !isOpen(); });

    // Opened with id 2, which the save must match to the stored rule. The count then stays at
    // three and the rule remains at index 2, behind new.com and one.com.
    openForm(second);
    EXPECT_EQ(form->content().title, u"Edit rule"_s);
    edit([](Rule r) {
        r.ruleTarget = u"REJECT"_s;
        return r;
    });
    pressSave();
    drain();
    const QList<Rule> stored = storedRules(kProfile);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(2).id, 2) << "in its place";
    EXPECT_EQ(stored.at(2).ruleTarget, u"REJECT"_s);
}

TEST_F(RuleFormTest, LeavingAnEditAsksButDeleteClosesWithoutAsking)
{
    Rule held = ruleOf(RuleAction::DOMAIN, u"a.com"_s, u"DIRECT"_s);
    held.id = 5;
    held.order = u"a0"_s;
    store(kProfile, {.rules = {held}});
    openRulesScene();
    openForm(held);
    edit([](Rule r) {
        r.content = u"b.com"_s;
        return r;
    });
    // An empty std::any stands for a dialog dismissed without a choice, as distinct from false,
    // which is an explicit no.
    answers->answers = {std::any()};
    // Leaves by way of the sheet's pop handling, the path that asks about unsaved changes.
    sheet->sheet()->handlePop();
    settleUntil([&] { return answers->asked().size() == 1; });
    // The sheet has resumed from the dismissal.
    ASSERT_TRUE(profilestest::deliverPosted());
    settle();
    EXPECT_EQ(dialogTexts(), (QStringList{u"Save the changes?"_s}));
    ASSERT_TRUE(isOpen()) << "a dismissal stays";

    answers->answers = {false};
    // The delete row exists only because the rule has a stored id; a new rule would have none.
    ASSERT_NE(form->row(Kind::remove), nullptr);
    awaitTask(form->confirmDelete());
    EXPECT_EQ(dialogTexts().last(), u"Are you sure you want to delete this Rule?"_s);
    settle();
    EXPECT_TRUE(isOpen()) << "Cancel keeps the form";
    drain();
    EXPECT_EQ(storedRules(kProfile).size(), 1);

    answers->answers = {true};
    cells::spawn(form->confirmDelete(), u"delete"_s);
    settleUntil([&] { return !isOpen(); });
    // Three in all: the question on leaving, the delete that was cancelled and the delete that was
    // confirmed. The working rule still differs from the stored one at this point, so a fourth
    // would mean that closing after a delete had asked about saving.
    EXPECT_EQ(answers->asked().size(), 3) << "no question about the unsaved edit";
    drain();
    EXPECT_TRUE(storedRules(kProfile).isEmpty());
}

TEST_F(RuleFormTest, TheContentFieldWritesTheRuleAndCutsAt1024)
{
    store(kProfile);
    openRulesScene();
    openForm();
    auto *field = descendantOf<InlineTextField>(form.data());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QString()) << "a new rule's content is empty";
    EXPECT_GT(field->editor()->height(), 0) << "the row gives the field its line";
    EXPECT_EQ(field->editor()->placeholderText(), u"Enter the rule content"_s);
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), u"a.com"_s);
    settle();
    EXPECT_EQ(working().content, u"a.com"_s);

    // Selects the typed a.com so that the paste replaces it; otherwise the result would start with
    // those five characters and not be 1024 times x.
    field->editor()->selectAll();
    QApplication::clipboard()->setText(QString(2000, u'x'));
    field->editor()->paste();
    settle();
    EXPECT_EQ(working().content, QString(1024, u'x')) << "a paste is cut";
    EXPECT_EQ(field->text().size(), 1024);
    // Puts the cursor at the end without selecting anything, so the two keys would append. A
    // selection would be replaced, and the limit would not be put to the test.
    field->editor()->end(false);
    QTest::keyClicks(field->editor(), u"yz"_s);
    settle();
    EXPECT_EQ(working().content, QString(1024, u'x')) << "typing beyond is cut";
}

TEST_F(RuleFormTest, TheListOpensTheFormWhereADeletedGroupMarksTheTargetAsOnTheRow)
{
    Rule held = ruleOf(RuleAction::DOMAIN, u"a.com"_s, u"Proxy"_s);
    held.id = 5;
    held.order = u"a0"_s;
    // The only group is Choice, and Proxy is not a built-in target either, so the rule's target
    // leads nowhere, just as if its group had been deleted.
    store(kProfile, {.groups = {selectGroup(1, u"Choice"_s, {u"DIRECT"_s})}, .rules = {held}});
    openRulesScene();
    QPointer<CustomRulesView> list = makeScreen<CustomRulesView>(kProfile, navigator);
    navigator->pushRoute(std::make_unique<ui::PageRoute>(list.data()));
    // The issues are worked out after the profile has loaded, so the test waits until rule 5 has
    // an entry before reading its message.
    settleUntil([&] {
        return scene->container().read(customProfileIssuesProvider(kProfile)).rules.contains(5);
    });
    const CustomProfileIssues issues = scene->container().read(customProfileIssuesProvider(kProfile));
    EXPECT_EQ(customIssuesMessage(english(), issues.rules.value(5)), u"Proxy is an invalid policy"_s)
        << "the list row's problem";

    // Goes through the list's own handler and not openForm, to cover the way a row press reaches
    // the form. That is why form and sheet are assigned by hand afterwards.
    cells::spawn(list->addOrUpdate(held), u"row press"_s);
    settleUntil([&] { return descendantOf<RuleFormView>(&scene->window()) != nullptr; });
    form = descendantOf<RuleFormView>(&scene->window());
    sheet = descendantOf<form::NestedFormSheetBase>(&scene->window());
    // The form can be on screen before the target has been checked, so its presence alone does not
    // mean that the mark is there.
    settleUntil([&] { return form->row(Kind::target)->content().invalid; });
    EXPECT_EQ(form->content().title, u"Edit rule"_s);
    auto *info = descendantOf<InfoMessageButton>(form->row(Kind::target));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisibleTo(form));
    EXPECT_EQ(info->message(), u"Proxy is an invalid policy"_s) << "the same problem on the form";
    // The value inside the row has an error state of its own besides the row's invalid flag, and
    // both have to be set.
    EXPECT_TRUE(descendantOf<FormRowValue>(form->row(Kind::target))->content().error);
    closeForm();

    // No rule means a new one, as seen from the title the form then shows.
    cells::spawn(list->addOrUpdate(std::nullopt), u"add"_s);
    settleUntil([&] { return descendantOf<RuleFormView>(&scene->window()) != nullptr; });
    EXPECT_EQ(descendantOf<RuleFormView>(&scene->window())->content().title, u"Add rule"_s);
}

TEST_F(RuleFormTest, ThePickersArePagesOfTheSheetAndWriteTheRule)
{
    Rule imported = ruleOf(RuleAction::SUB_RULE, u"(DOMAIN,a.com)"_s, std::nullopt);
    imported.id = 9;
    imported.subRule = std::nullopt;
    imported.order = u"a0"_s;
    store(kProfile, {.groups = {selectGroup(1, u"Choice"_s, {u"DIRECT"_s})}, .rules = {imported}});
    openRulesScene();
    openForm(imported);
    // The sub-rule row is reached only through a stored SUB_RULE, because the type picker does not
    // offer that type.
    EXPECT_TRUE(form->row(Kind::subRule)->isVisibleTo(form));
    cells::spawn(form->pickSubRule(), u"sub-rule picker"_s);
    settle();
    auto *picker = descendantOf<form::SelectionSheetBase>(&scene->window());
    ASSERT_TRUE(picker);
    // The profile has no sub-rules, so the picker shows a text in place of a list.
    EXPECT_EQ(picker->content().body, form::SelectionBody::emptyText);
    // Pops the picker and leaves the form beneath it, which closeForm then closes separately.
    sheet->sheet()->handlePop();
    settleUntil([&] { return descendantOf<form::SelectionSheetBase>(&scene->window()) == nullptr; });
    closeForm();

    openForm();
    ASSERT_TRUE(isOpen());
    // From the keyboard: the type row takes the focus and Return opens it.
    QWidget *typeTile = form->row(Kind::type)->item()->card();
    ASSERT_TRUE(typeTile);
    EXPECT_EQ(form->row(Kind::type)->accessibleName(), u"Proxy type"_s);
    // Focus goes to the card inside the row, since that is the widget that takes the Return key.
    typeTile->setFocus();
    QTest::keyClick(typeTile, Qt::Key_Return);
    settle();
    // Looked up anew, because the pointer from the first picker went stale when that one was
    // popped.
    picker = descendantOf<form::SelectionSheetBase>(&scene->window());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->content().offerSearch);
    EXPECT_EQ(picker->content().count, 36);
    picker->take(u"GEOIP"_s);
    settle();
    ASSERT_TRUE(isOpen()) << "a pick closes only the picker";
    // The picked type reaches the working rule through the waiting task, so the value is awaited.
    // GEOIP takes both switches, hence the src row that appears next.
    settleUntil([&] { return working().ruleAction == RuleAction::GEOIP; });
    EXPECT_TRUE(form->row(Kind::src)->isVisibleTo(form));

    cells::spawn(form->pickTarget(), u"target picker"_s);
    settle();
    picker = descendantOf<form::SelectionSheetBase>(&scene->window());
    ASSERT_TRUE(picker);
    picker->take(u"Choice"_s);
    settleUntil([&] { return working().ruleTarget == u"Choice"_s; });
    // Picking changes only the working copy: after two picks the rule still has the id of a new
    // one.
    EXPECT_EQ(working().id, -1);
}

// The form as the user sees it, light and dark, narrow and wide: a new
// rule, a RULE_SET rule with its switches, a target naming a deleted group,
// the type and split-strategy pickers and the "Can't save" dialog.
TEST_F(RuleFormTest, TheFormLooksRight)
{
    // The fixture puts the dialogs it found back when the test ends.
    (void)installDialogs(std::make_shared<DialogService>());
    Rule ruleSet = ruleOf(RuleAction::RULE_SET, std::nullopt, u"Choice"_s);
    ruleSet.id = 21;
    ruleSet.ruleProvider = u"ads"_s;
    ruleSet.noResolve = true;
    ruleSet.order = u"a0"_s;
    Rule gone = ruleOf(RuleAction::DOMAIN_SUFFIX, u"example.com"_s, u"Proxy"_s);
    gone.id = 22;
    gone.order = u"a1"_s;
    // The group makes Choice a valid target and names Home, so Home appears among the local
    // proxies of the target picker. The provider ads makes the first rule valid. Nothing is called
    // Proxy, so the second rule shows the mark.
    store(kProfile, {.groups = {selectGroup(1, u"Choice"_s, {u"Home"_s})},
                     .rules = {ruleSet, gone},
                     .proxies = {httpProxy(3, u"Home"_s)},
                     .ruleProviders = {ClashProvider{.id = 4, .label = u"ads"_s}}});
    // The scene is built anew for each width, while the stored profile is shared by both rounds;
    // nothing in the loop completes a save or a delete, so both start from the same rules.
    for (const int width : {400, 1000}) {
        // Becomes "-400" or "-1000", which keeps the images of the two widths apart.
        const QString suffix = u'-' + QString::number(width);
        openRulesScene(QSize(width, 760));
        openForm();
        expectBoth(u"rule-form-new"_s + suffix);
        // Left open, unanswered, for its picture.
        cells::spawn(form->save(), u"save"_s);
        // A new rule has no content yet, so this save is refused and the dialog appears without
        // further setup.
        settleUntil([&] { return descendantOf<CommonDialog>(&scene->window()) != nullptr; });
        ASSERT_TRUE(descendantOf<CommonDialog>(&scene->window()));
        expectBoth(u"rule-form-cant-save"_s + suffix);
        // The dialog has to go before the pickers open, or it would lie over them in the images
        // that follow.
        QTest::keyClick(descendantOf<CommonDialog>(&scene->window()), Qt::Key_Escape);
        settle();
        cells::spawn(form->pickType(), u"type picker"_s);
        settle();
        expectBoth(u"rule-form-type-picker"_s + suffix);
        sheet->sheet()->handlePop();
        settle();
        cells::spawn(form->pickTarget(), u"target picker"_s);
        settle();
        expectBoth(u"rule-form-target-picker"_s + suffix);
        sheet->sheet()->handlePop();
        settle();
        closeForm();
        openForm(ruleSet);
        expectBoth(u"rule-form-rule-set"_s + suffix);
        closeForm();
        openForm(gone);
        expectBoth(u"rule-form-invalid-target"_s + suffix);
        closeForm();
        // Ends this scene so that the next round can open one of a different size.
        closeScene();
    }
}

} // namespace ruleformtest

