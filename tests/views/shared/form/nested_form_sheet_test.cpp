// The nested form sheet over a scope with the rule under edit: what each
// way of leaving asks and does, by whether the record changed and whether
// an inner page is open; the bound save; the scope and profile id.

#include "app/views/shared/form/nested_form_sheet.h"

#include "app/widgets/dialogs/dialog.h"
#include "app/screen_support/page_scopes.h"
#include "app/providers/editor_cells.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/scaffold/scaffold.h"
#include "tests/views/shared/form/form_test_support.h"
#include "platform/cells/task.h"
#include "platform/ui/route/ui_navigation.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/log_capture.h"

#include <QTest>
#include <QVBoxLayout>

namespace nestedformsheettest {

using namespace formtest;
using form::NestedFormSheetBase;
using testsupport::descendantOf;

// Asked when the record is unchanged but an inner page is open. A changed record leads to kSave
// instead, with or without an inner page.
const QString kExit = QStringLiteral("Are you sure you want to exit the current window?");
const QString kSave = QStringLiteral("Save the changes?");

// The form's root page: it binds a save that counts, may fail, and closes
// the sheet by itself when it succeeds.
class RuleForm : public Screen
{
public:
    // Takes pointers to the fixture's counter and flag so that a test can switch failure on or off
    // after the form is built. Both must outlive the form.
    RuleForm(QWidget *parent, int *saves, bool *failing)
        : Screen(parent)
    {
        auto *body = new QWidget;
        auto *rows = new QVBoxLayout(body);
        rows->addWidget(new FormRow({.title = QStringLiteral("Target")}));
        rows->addStretch(1);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new BaseScaffold(nullptr, QStringLiteral("Rule"), new AppBarClearance(nullptr, body)));
        setMinimumHeight(360);
        // Runs again whenever the rule changes, so `shown` follows what edit() writes. The
        // provider is resolved from the form's place in the tree, which gives the sheet's scope
        // and not the scene's container.
        watch().part([this](cells::Ref &ref) { shown = ref.watch(ruleProvider); });
        NestedFormSheetBase::bindSave(this, [this, saves, failing]() -> QCoro::Task<> {
            // Counted before the failure check, so a save that throws is counted too.
            ++*saves;
            // The exception leaves through the task to whoever awaits it, and the pop below is
            // skipped, so the sheet stays open.
            if (*failing)
                throw std::runtime_error("store failed");
            ui::safeNestedPop(this);
            co_return;
        });
    }
    Rule shown;
};

class NestedFormSheetTest : public ::testing::Test
{
protected:
    // A sheet left open is closed, so the task that opened it ends.
    void TearDown() override
    {
        if (sheet) {
            // Closes the sheet directly and not through handleDismiss or handlePop, which could
            // ask a question that nobody answers here.
            sheet->close();
            scene.settle();
        }
    }
    // Opens a new sheet over kRule; a test may call it again once the earlier sheet has gone. The
    // assertion at the end returns only from this helper, not from the calling test.
    void open()
    {
        QWidget *context = scene.navigator->currentRoute()->page();
        // Spawned and not awaited, because the task ends only when the sheet closes. The first
        // callback reads the record that is checked for changes, the second builds the root page,
        // the override places kRule in the sheet's scope, and 42 is the profile id.
        cells::spawn(form::showNestedFormSheet<Rule>(
                         context, [](cells::Ref &ref) { return ref.watch(ruleProvider); },
                         [this](QWidget *parent, ScrollController *) -> QWidget * {
                             form = makeScreen<RuleForm>(parent, &saves, &failing);
                             return form;
                         },
                         {ruleProvider.overrideWithValue(kRule)}, 42),
                     QStringLiteral("open"));
        scene.settle();
        sheet = descendantOf<NestedFormSheetBase>(&scene.scene->window());
        ASSERT_TRUE(sheet);
    }
    void edit(std::optional<QString> target)
    {
        // Always starts from kRule and not from the current record, so edits do not add up.
        // Passing "DIRECT" gives a record equal to kRule again, which counts as unchanged.
        sheet->scope().notifier(ruleProvider).setValue(kRule.copyWith([&](Rule &r) { r.ruleTarget = target; }));
        scene.settle();
    }
    void pushInner()
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->addWidget(new FormRow({.title = QStringLiteral("DIRECT")}));
        column->addWidget(new FormRow({.title = QStringLiteral("REJECT")}));
        column->addStretch(1);
        auto *inner = new BaseScaffold(nullptr, QStringLiteral("Target"), new AppBarClearance(nullptr, body));
        inner->setMinimumHeight(360);
        // Pushed on the sheet's own navigator, not the scene's, so it counts as an inner page of
        // the sheet.
        sheet->sheet()->navigator().pushRoute(std::make_unique<ui::PageRoute>(inner));
        scene.settle();
        ASSERT_TRUE(sheet->sheet()->hasPushedPages());
    }
    // The texts of the questions answered so far.
    [[nodiscard]] QStringList asked() const
    {
        // Covers the whole test and not just the latest request: a second question is added after
        // the first, as in {kSave, kExit}.
        QStringList out;
        for (const testsupport::DialogAnswers::Asked &question : answers.asked())
            out.append(question.text);
        return out;
    }
    [[nodiscard]] bool isOpen() { return sheet && sheet->isVisible(); }
    // A request to leave; it returns once the question it asks, if any, is
    // answered and what the answer starts is done.
    void dismiss()
    {
        // Asks to leave the whole sheet, even from an inner page. back() differs in that it pops
        // an open inner page first.
        sheet->sheet()->handleDismiss();
        settleRequest();
    }
    void back()
    {
        sheet->sheet()->handlePop();
        settleRequest();
    }
    void settleRequest()
    {
        // The sheet may be destroyed while this waits, so a null pointer also counts as done. If a
        // question comes up with no answer queued, the sheet stays busy and the wait fails.
        EXPECT_TRUE(spinUntil([&] { return !sheet || !sheet->isBusy(); })) << "a question is left unanswered";
        scene.settle();
    }
    // Requests while a question stays open: each returns at once.
    void dismissHeld()
    {
        // Does not wait for the sheet to become idle, since it stays busy for as long as the
        // question is open.
        sheet->sheet()->handleDismiss();
        scene.settle();
    }
    void backHeld()
    {
        sheet->sheet()->handlePop();
        scene.settle();
    }
    // The question held open, once it is on top.
    [[nodiscard]] CommonDialog *heldQuestion()
    {
        // Callers queue no answer beforehand, so the question stays up until answerOpen or a key
        // press ends it. The result is null if none appears in time, which callers assert against.
        EXPECT_TRUE(spinUntil([&] { return answers.open() != nullptr; }));
        return answers.open();
    }

    // The record each sheet starts from, and the one it is compared with to tell whether anything
    // changed.
    const Rule kRule{.id = 5, .content = QStringLiteral("a.com"), .ruleTarget = QStringLiteral("DIRECT")};
    FormScene scene;
    // Answers the sheet's questions, which open over the scene's navigator.
    testsupport::DialogAnswers answers{scene.navigator};
    // A QPointer turns null when its widget is destroyed, so isOpen() and TearDown can check it
    // after the sheet has closed.
    QPointer<NestedFormSheetBase> sheet;
    QPointer<RuleForm> form;
    // Not reset when a test opens a second sheet, so later checks include the earlier saves.
    int saves = 0;
    bool failing = false;
};

TEST_F(NestedFormSheetTest, UnchangedAtTheRootADismissalClosesWithoutAQuestion)
{
    open();
    // No answer is queued, so an unexpected question would also make the wait in dismiss() fail.
    dismiss();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, UnchangedWithAnInnerPageADismissalAsksToExit)
{
    open();
    pushInner();
    answers.answers = {false};
    dismiss();
    EXPECT_EQ(asked(), QStringList{kExit});
    ASSERT_TRUE(isOpen()) << "Cancel keeps the sheet";
    EXPECT_TRUE(sheet->sheet()->hasPushedPages()) << "with its inner page";

    answers.answers = {true};
    dismiss();
    EXPECT_FALSE(isOpen()) << "Confirm closes the whole sheet";
    // Confirming the exit question only leaves; the bound save belongs to the other question.
    EXPECT_EQ(saves, 0);
}

TEST_F(NestedFormSheetTest, ChangedWithAnInnerPageGoesStraightToSave)
{
    open();
    edit(QStringLiteral("REJECT"));
    pushInner();
    // An empty any stands for closing the question without a choice. Only kSave is asked: the open
    // inner page does not add the exit question before it.
    answers.answers = {std::any()};
    dismiss();
    EXPECT_EQ(asked(), QStringList{kSave});
    EXPECT_TRUE(isOpen()) << "dismissing the question keeps the sheet";
}

TEST_F(NestedFormSheetTest, ChangedAtTheRootBackAsksToSaveConfirmSavesCancelCloses)
{
    open();
    edit(QStringLiteral("REJECT"));
    answers.answers = {true};
    back();
    EXPECT_EQ(asked(), QStringList{kSave});
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(isOpen()) << "the bound save closes the sheet";

    // The first sheet has closed, so this is a new one that starts from kRule again and has to be
    // edited anew.
    open();
    edit(QStringLiteral("REJECT"));
    answers.answers = {false};
    back();
    EXPECT_EQ(saves, 1) << "Cancel drops the changes";
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, EditedBackCountsAsUnchangedAndBackWithAnInnerPagePopsIt)
{
    open();
    edit(QStringLiteral("REJECT"));
    EXPECT_TRUE(sheet->isChanged());
    // Changed is judged by comparing values, not by a flag set at the first edit, so restoring the
    // target is enough to undo it.
    edit(QStringLiteral("DIRECT"));
    EXPECT_FALSE(sheet->isChanged());
    pushInner();
    back();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_TRUE(isOpen());
    EXPECT_FALSE(sheet->sheet()->hasPushedPages()) << "back pops only the inner page";
}

TEST_F(NestedFormSheetTest, AFailedSaveKeepsTheSheetAndTheNextRequestAsksAgain)
{
    LogCapture log;
    open();
    edit(QStringLiteral("REJECT"));
    failing = true;
    answers.answers = {true};
    back();
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(isOpen());
    // Busy has to end after a failure too, because a busy sheet ignores further requests and could
    // then no longer be left through them.
    EXPECT_FALSE(sheet->isBusy());
    failing = false;
    answers.answers = {true};
    back();
    EXPECT_EQ(asked(), (QStringList{kSave, kSave}));
    EXPECT_EQ(saves, 2);
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, AClosedByTheFormItselfAsksNothing)
{
    open();
    edit(QStringLiteral("REJECT"));
    // The form leaves by the same call its save uses. This does not pass through the sheet's
    // request handling, so even a changed record brings up no question.
    ui::safeNestedPop(form);
    scene.settle();
    EXPECT_FALSE(answers.open());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, BindSaveOutsideDoesNothingAndALaterOneReplaces)
{
    QWidget outside;
    // This widget has no sheet above it. The call must simply return, and must not affect the
    // sheet opened afterwards.
    NestedFormSheetBase::bindSave(&outside, []() -> QCoro::Task<> { co_return; });
    open();
    int later = 0;
    // Replaces the save that RuleForm bound in its constructor; only the latest one runs, so
    // `saves` stays at 0. This one does not pop the sheet, and TearDown closes it if it is still
    // open.
    NestedFormSheetBase::bindSave(form, [&later]() -> QCoro::Task<> {
        ++later;
        co_return;
    });
    edit(QStringLiteral("REJECT"));
    answers.answers = {true};
    back();
    EXPECT_EQ(later, 1);
    EXPECT_EQ(saves, 0);
}

TEST_F(NestedFormSheetTest, TheFormReadsItsScopeAndProfileId)
{
    open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->shown, kRule);
    ASSERT_TRUE(ProfileIdProvider::of(form));
    EXPECT_EQ(ProfileIdProvider::of(form)->profileId(), 42);
    // The override lives only in the sheet's scope. Reading the rule from the scene's container
    // must throw, and ADD_FAILURE catches the case where it returns a value instead.
    try {
        (void)scene.scene->container().read(ruleProvider);
        ADD_FAILURE() << "the rule is read outside the sheet";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("ruleProvider must be overridden before it is read"));
    }
}

TEST_F(NestedFormSheetTest, ARequestWhileAQuestionIsOpenAsksNothingMore)
{
    open();
    edit(QStringLiteral("REJECT"));
    dismissHeld();
    CommonDialog *question = heldQuestion();
    ASSERT_TRUE(question);
    // Taken while the question is already open, so an equal count later means that no further
    // route was pushed over it.
    const std::size_t routes = scene.routeCount();
    // Each request returns at once: a second question would be on top now.
    dismissHeld();
    backHeld();
    EXPECT_EQ(answers.open(), question) << "the open question is the only one";
    EXPECT_EQ(scene.routeCount(), routes);
    EXPECT_TRUE(isOpen());
    // The answer must end in a single save, although three requests were made before it.
    ASSERT_TRUE(answers.answerOpen(true));
    settleRequest();
    EXPECT_EQ(asked(), QStringList{kSave});
    EXPECT_EQ(saves, 1) << "one answer, one save";
    EXPECT_FALSE(isOpen());

    // The same check for the exit question, this time with Cancel, which leaves the sheet open and
    // ready for another request.
    open();
    pushInner();
    dismissHeld();
    question = heldQuestion();
    ASSERT_TRUE(question);
    dismissHeld();
    EXPECT_EQ(answers.open(), question);
    ASSERT_TRUE(answers.answerOpen(false));
    settleRequest();
    EXPECT_EQ(asked(), (QStringList{kSave, kExit}));
    EXPECT_TRUE(isOpen()) << "Cancel keeps the sheet";
    EXPECT_FALSE(sheet->isBusy()) << "and the next request may ask again";
}

TEST_F(NestedFormSheetTest, AnInnerPageAndTheSaveQuestionLook)
{
    open();
    edit(QStringLiteral("REJECT"));
    pushInner();
    scene.expectBoth(QStringLiteral("nested-form-inner-narrow"));
}

TEST_F(NestedFormSheetTest, TheSheetAndItsInnerPageLookWide)
{
    // Resized before the sheet opens, so it is laid out for the wide window from the start.
    scene.scene->resize(QSize(1000, 700));
    open();
    edit(QStringLiteral("REJECT"));
    scene.expectBoth(QStringLiteral("nested-form-wide"));
    pushInner();
    scene.expectBoth(QStringLiteral("nested-form-inner-wide"));
}

// The question as the kit's message dialog shows it over the sheet; Escape
// answers nothing and keeps the sheet.
TEST_F(NestedFormSheetTest, TheSaveQuestionLooks)
{
    // Both sizes share the fixture's scene, so each round has to close its sheet before the next
    // one opens another.
    for (const auto &[size, name] : {std::pair{QSize(400, 760), "nested-form-save-question-narrow"},
                                     std::pair{QSize(1000, 700), "nested-form-save-question-wide"}}) {
        SCOPED_TRACE(name);
        scene.scene->resize(size);
        open();
        edit(QStringLiteral("REJECT"));
        backHeld();
        auto *question = heldQuestion();
        ASSERT_TRUE(question);
        scene.expectBoth(QString::fromLatin1(name));
        // Escape goes to the dialog and ends it without an answer, so the sheet keeps its unsaved
        // edit.
        QTest::keyClick(question, Qt::Key_Escape);
        settleRequest();
        EXPECT_FALSE(descendantOf<CommonDialog>(&scene.scene->window()));
        ASSERT_TRUE(isOpen());
        // The record is still changed here; closing directly skips the question that a dismissal
        // would ask.
        sheet->close();
        scene.settle();
    }
}

TEST_F(NestedFormSheetTest, TheSaveQuestionAsAsked)
{
    open();
    edit(QStringLiteral("REJECT"));
    answers.answers = {std::any()};
    back();
    ASSERT_EQ(answers.asked().size(), 1);
    const testsupport::DialogAnswers::Asked &question = answers.asked().at(0);
    EXPECT_EQ(question.title, QStringLiteral("Tip"));
    // Cancel comes before Confirm, and the order is part of the check.
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Confirm")}));
    EXPECT_TRUE(isOpen()) << "no answer keeps the sheet";
}

} // namespace nestedformsheettest
