// The rule dialog over a navigator: where it starts, the type list, the
// content and target checks (the comma and line-break mend, the core's
// payload checks), the chips' kept flags, what it answers, and its looks.

#include "app/views/shared/form/rule_dialog.h"

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/selectable_chip.h"
#include "app/widgets/inputs/dropdown_field.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/popups/popup.h"
#include "app/widgets/popups/popup_menu.h"
#include "tests/views/shared/form/form_test_support.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ruledialogtest {

using formtest::FormScene;

// Opens the add-or-edit rule dialog on a navigator, drives it through its fields, chips, buttons
// and keys, and reads back its draft, its messages or its final answer. RuleDialogScene holds the
// form scene, a pointer to the open dialog and the slot that the dialog's task fills. That slot
// has two levels: the outer optional is empty while the dialog is still open, the inner one is
// empty when it was dismissed. Input only counts once the form has settled, so the tests settle
// before they look at a result. The content check is also tried by itself, without a scene.
class RuleDialogScene
{
public:
    explicit RuleDialogScene(std::optional<Rule> edited, QSize size = QSize(400, 760))
        : form(size)
    {
        answer.reset();
        // The result is not there yet when this line ends: `answer` is filled once the dialog's
        // task finishes, on a confirmation, a dismissal or the teardown. `edited` is moved from
        // and must not be read afterwards.
        storeResult(AddOrEditRuleDialog::show(form.navigator->currentRoute()->page(), std::move(edited)), answer);
        form.settle();
        // Searched for after the settle, because the dialog has to be on the current route's page
        // to be found there.
        dialog = testsupport::descendantOf<AddOrEditRuleDialog>(form.navigator->currentRoute()->page());
    }

    // Ends every route, so that the dialog's task finishes while `answer`
    // is there.
    ~RuleDialogScene()
    {
        form.root.reset();
        delete form.navigator;
        // Work left by the ended routes runs here, in the destructor's body, where the members
        // still exist. If it ran later, it could write to an `answer` that is already destroyed.
        form.scene->settle();
        runPosted();
    }

    // Looks only in the current route's page, so it finds what was opened last, such as the type
    // list or the target menu above the dialog. The tests assert that the pointer is not null
    // before they use it.
    template <class D>
    [[nodiscard]] D *top() const
    {
        return testsupport::descendantOf<D>(form.navigator->currentRoute()->page());
    }

    void type(const QString &text)
    {
        dialog->contentField()->lineEditor()->setFocus();
        dialog->contentField()->lineEditor()->selectAll();
        QTest::keyClicks(dialog->contentField()->lineEditor(), text);
        form.settle();
    }

    // Before the scene: the dialog's task writes it when the scene ends.
    std::optional<std::optional<Rule>> answer;
    FormScene form;
    // Becomes null when the dialog is deleted, so testing it shows whether the dialog survived a
    // refused confirmation.
    QPointer<AddOrEditRuleDialog> dialog;
};

// The id 42 and the order key a1 are fixed so that a test can find them again in the answer and
// see that an edit keeps both.
Rule ruleOf(RuleAction type, const QString &content, const QString &target)
{
    return Rule{.id = 42, .ruleAction = type, .content = content, .ruleTarget = target, .order = QStringLiteral("a1")};
}

TEST(AddOrEditRuleDialog, StartsFromTheEditedRuleOrFromDomainAndDirect)
{
    {
        RuleDialogScene s(ruleOf(RuleAction::DOMAIN_SUFFIX, "example.com", "REJECT"));
        ASSERT_NE(s.dialog, nullptr);
        EXPECT_EQ(s.dialog->title(), QStringLiteral("Edit rule"));
        EXPECT_EQ(s.dialog->typeButton()->accessibleName(), QStringLiteral("DOMAIN-SUFFIX"));
        EXPECT_EQ(s.dialog->contentField()->text(), QStringLiteral("example.com"));
        EXPECT_EQ(s.dialog->targetField()->shownText(), QStringLiteral("REJECT"));
        EXPECT_FALSE(s.dialog->chips()->isVisible()) << "DOMAIN-SUFFIX takes no flags";
    }
    {
        // A block of its own, so the scene with the edited rule is torn down before this one is
        // built.
        RuleDialogScene s(std::nullopt);
        ASSERT_NE(s.dialog, nullptr);
        EXPECT_EQ(s.dialog->title(), QStringLiteral("Add rule"));
        EXPECT_EQ(s.dialog->draft().type, RuleAction::DOMAIN);
        EXPECT_EQ(s.dialog->targetField()->shownText(), QStringLiteral("DIRECT"));
        // The last entry is shown by its label, MATCH-TARGET, while the value that goes into the
        // rule is MATCH.
        EXPECT_EQ(s.dialog->targetField()->content().entries.last(), QStringLiteral("MATCH-TARGET"));
    }
}

TEST(AddOrEditRuleDialog, TheTypeListShowsEveryTypeWithTheCurrentOneAndADismissalKeepsIt)
{
    RuleDialogScene s(ruleOf(RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT"));
    s.dialog->typeButton()->click();
    s.form.settle();
    // The list opens as a route above the dialog and is therefore what `top` finds; `s.dialog`
    // still points to the dialog beneath it.
    auto *options = s.top<OptionsDialogBase>();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->title(), QStringLiteral("Rule name"));
    EXPECT_EQ(options->rowCount(), addedRuleActions().size());
    // The rows stand in the order of addedRuleActions(), so an index in that list is also a row
    // number. The selection further down relies on the same match.
    EXPECT_EQ(options->currentIndex(), addedRuleActions().indexOf(RuleAction::IP_CIDR));
    s.form.expectBoth(QStringLiteral("rule-dialog-types"));
    QTest::keyClick(options, Qt::Key_Escape);
    s.form.settle();
    EXPECT_EQ(s.dialog->draft().type, RuleAction::IP_CIDR);

    s.dialog->typeButton()->click();
    s.form.settle();
    // Fetched again because Escape closed the first list, and the old plain pointer must not be
    // used after that.
    options = s.top<OptionsDialogBase>();
    ASSERT_NE(options, nullptr);
    options->select(addedRuleActions().indexOf(RuleAction::PROCESS_NAME));
    s.form.settle();
    EXPECT_EQ(s.dialog->draft().type, RuleAction::PROCESS_NAME);
    EXPECT_EQ(s.dialog->typeButton()->accessibleName(), QStringLiteral("PROCESS-NAME"));
}

TEST(AddOrEditRuleDialog, ContentIsCheckedForEmptinessLineBreaksAndCommasByType)
{
    struct Case
    {
        RuleAction type;
        QString content;
        // Empty when the content is accepted, otherwise the exact message.
        std::optional<QString> error;
    };
    const QString refused = QStringLiteral("Content cannot hold a line break, or a comma for this rule type");
    const QList<Case> cases{
        {RuleAction::DOMAIN, "", QStringLiteral("Content cannot be empty")},
        {RuleAction::DOMAIN, "a.com", std::nullopt},
        {RuleAction::DOMAIN, "a,b", refused},
        {RuleAction::IP_CIDR, "10.0.0.0/8,no-resolve", refused},
        {RuleAction::DOMAIN, "a\nb", refused},
        {RuleAction::DOMAIN_REGEX, "a\rb", refused},
        {RuleAction::AND, "((DOMAIN,a.com),(NETWORK,UDP))", std::nullopt},
        {RuleAction::DOMAIN_REGEX, "a,b", std::nullopt},
        {RuleAction::PROCESS_PATH_REGEX, "x{1,3}", std::nullopt},
        {RuleAction::DST_PORT, "80,443", std::nullopt},
        {RuleAction::UID, "1000,1001", std::nullopt},
        {RuleAction::DST_PORT, "80\n443", refused},
        {RuleAction::NETWORK, "icmp", QStringLiteral("Only tcp or udp is supported")},
        {RuleAction::NETWORK, "udp", std::nullopt},
    };
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    for (const Case &c : cases) {
        SCOPED_TRACE(coreValue(c.type).toStdString() + " " + c.content.toStdString());
        EXPECT_EQ(AddOrEditRuleDialog::checkContent(c.type, c.content), c.error);
    }
    const Rule ports{.ruleAction = RuleAction::DST_PORT, .content = QStringLiteral("80,443"),
                     .ruleTarget = QStringLiteral("DIRECT")};
    EXPECT_EQ(ports.rawValue(), QStringLiteral("DST-PORT,80/443,DIRECT"))
        << "a port list keeps its commas by writing them as slashes";
}

TEST(AddOrEditRuleDialog, AnEmptyContentKeepsTheDialogOpenWithItsMessage)
{
    RuleDialogScene s(std::nullopt, QSize(400, 760));
    // A new draft starts without content, so confirming at once runs into the emptiness check.
    s.dialog->confirmButton()->click();
    s.form.settle();
    EXPECT_FALSE(s.answer.has_value());
    ASSERT_TRUE(s.dialog);
    EXPECT_EQ(s.dialog->contentField()->errorText(), QStringLiteral("Content cannot be empty"));
    s.form.expectBoth(QStringLiteral("rule-dialog-error"));
}

TEST(AddOrEditRuleDialog, HiddenChipsKeepTheirFlagsAndTheAnswerCarriesThem)
{
    RuleDialogScene s(ruleOf(RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT"));
    ASSERT_TRUE(s.dialog->chips()->isVisible());
    s.dialog->noResolveChip()->click();
    s.form.settle();
    EXPECT_TRUE(s.dialog->noResolveChip()->isSelected());
    s.form.expectBoth(QStringLiteral("rule-dialog-edit-chips"));
    // DOMAIN takes no flags, so this hides the chips after no-resolve was switched on. The settle
    // inside `type` covers this change too.
    s.dialog->setType(RuleAction::DOMAIN);
    s.type(QStringLiteral("a.com"));
    EXPECT_FALSE(s.dialog->chips()->isVisible());
    s.dialog->confirmButton()->click();
    s.form.settle();
    ASSERT_TRUE(s.answer.has_value());
    ASSERT_TRUE(s.answer->has_value());
    // The first star opens the outer optional and the second the inner one. Both were asserted
    // above, since reading an empty optional is undefined.
    const Rule &rule = **s.answer;
    EXPECT_TRUE(rule.noResolve) << "the flag is kept while its chip is hidden";
    // The flag is set in the rule but absent from the written line, so keeping it does not change
    // what a DOMAIN rule says.
    EXPECT_EQ(rule.rawValue(), QStringLiteral("DOMAIN,a.com,DIRECT"));
    EXPECT_EQ(rule.id, 42);
    EXPECT_EQ(rule.order, QStringLiteral("a1"));
}

TEST(AddOrEditRuleDialog, EnterSubmitsANewRuleWithAFreshIdAndNoKey)
{
    RuleDialogScene s(std::nullopt);
    s.type(QStringLiteral("localhost"));
    QTest::keyClick(s.dialog->contentField()->lineEditor(), Qt::Key_Return);
    s.form.settle();
    ASSERT_TRUE(s.answer.has_value());
    ASSERT_TRUE(s.answer->has_value());
    EXPECT_NE((*s.answer)->id, 0);
    // Only an edit carries an order key over; an added rule is answered without one.
    EXPECT_FALSE((*s.answer)->order.has_value());
    EXPECT_EQ((*s.answer)->rawValue(), QStringLiteral("DOMAIN,localhost,DIRECT"));
}

TEST(AddOrEditRuleDialog, ADismissalAnswersNoneAndAPasteIsCutAtTheLimit)
{
    RuleDialogScene s(std::nullopt);
    s.dialog->contentField()->lineEditor()->setFocus();
    // Puts all 1100 characters in with one call, as a paste does, instead of key by key. The field
    // keeps the first 1024 and drops the other 76.
    s.dialog->contentField()->lineEditor()->insert(QString(1100, u'x'));
    s.form.settle();
    EXPECT_EQ(s.dialog->contentField()->text().size(), 1024);
    QTest::keyClick(s.dialog->contentField()->lineEditor(), Qt::Key_Escape);
    s.form.settle();
    ASSERT_TRUE(s.answer.has_value());
    EXPECT_FALSE(s.answer->has_value());
}

TEST(AddOrEditRuleDialog, TheTargetIsChosenInTheDropDownWithTheCurrentOneTicked)
{
    RuleDialogScene s(std::nullopt);
    s.dialog->targetField()->setFocus();
    QTest::keyClick(s.dialog->targetField(), Qt::Key_Space);
    s.form.settle();
    auto *menu = s.top<CommonPopupMenu>();
    ASSERT_NE(menu, nullptr);
    // The built-in targets and one more entry for MATCH.
    ASSERT_EQ(menu->items().size(), ruleTargetNames().size() + 1);
    // A new draft targets DIRECT, which is the first entry, so that one is ticked and its
    // neighbour is not.
    EXPECT_EQ(menu->items().at(0).checked, std::optional<bool>(true));
    EXPECT_EQ(menu->items().at(1).checked, std::optional<bool>(false));
    s.form.expectBoth(QStringLiteral("rule-dialog-targets"));
    // The menu lists the built-in targets in the order of ruleTargetNames(), so the index there is
    // the one to activate. The cast narrows Qt's qsizetype to int.
    const int reject = int(ruleTargetNames().indexOf(QStringLiteral("REJECT")));
    menu->activate(reject);
    s.form.settle();
    EXPECT_EQ(s.dialog->draft().target, QStringLiteral("REJECT"));
    EXPECT_EQ(s.dialog->targetField()->shownText(), QStringLiteral("REJECT"));

    // A target that is not built in must be chosen again.
    RuleDialogScene group(ruleOf(RuleAction::DOMAIN, "a.com", "Proxy"));
    group.dialog->confirmButton()->click();
    group.form.settle();
    EXPECT_FALSE(group.answer.has_value());
    // Proxy is not among the entries, so the dialog treats the target as not chosen and shows the
    // message for an empty one.
    EXPECT_EQ(group.dialog->targetField()->content().errorText, QStringLiteral("Rule target cannot be empty"));
}

// The parameter is the width of the scene.
class RuleDialogLooks : public ::testing::TestWithParam<int>
{
};

TEST_P(RuleDialogLooks, AddingLooks)
{
    const int width = GetParam();
    RuleDialogScene s(std::nullopt, QSize(width, 760));
    // The width is part of the picture's name, so the two widths do not share one.
    s.form.expectBoth(QStringLiteral("rule-dialog-add-%1").arg(width));
}

INSTANTIATE_TEST_SUITE_P(Widths, RuleDialogLooks, ::testing::Values(400, 1000));

} // namespace ruledialogtest
