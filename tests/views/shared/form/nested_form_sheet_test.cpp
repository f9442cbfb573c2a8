// The nested form sheet over a scope with the rule under edit: what each
// way of leaving asks and does, by whether the record changed and whether
// an inner page is open; the bound save; the scope and profile id.

#include "app/views/shared/form/nested_form_sheet.h"

#include "app/ui_services/dialog_service.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/screen_support/page_scopes.h"
#include "app/providers/editor_cells.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/scaffold/scaffold.h"
#include "tests/views/shared/form/form_test_support.h"
#include "platform/cells/task.h"
#include "platform/ui/route/ui_navigation.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

namespace nestedformsheettest {

using namespace formtest;
using form::NestedFormSheetBase;
using testsupport::descendantOf;

const QString kExit = QStringLiteral("Are you sure you want to exit the current window?");
const QString kSave = QStringLiteral("Save the changes?");

// The form's root page: it binds a save that counts, may fail, and closes
// the sheet by itself when it succeeds.
class RuleForm : public Screen
{
public:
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
        watch().part([this](cells::Ref &ref) { shown = ref.watch(ruleProvider); });
        NestedFormSheetBase::bindSave(this, [this, saves, failing]() -> QCoro::Task<> {
            ++*saves;
            if (*failing)
                throw std::runtime_error("store failed");
            ui::safeNestedPop(this);
            co_return;
        });
    }
    Rule shown;
};

// Dialogs whose questions stay open until the test answers them.
class HeldDialogs : public RecordingDialogs
{
public:
    using Answer = std::optional<bool>;

    QCoro::Task<Answer> showMessage(MessageDialog dialog) override
    {
        asked.append(dialog.text);
        auto promise = std::make_shared<QPromise<Answer>>();
        promise->start();
        _open.append(promise);
        QFuture<Answer> future = promise->future();
        co_return co_await future;
    }
    void answer(Answer value)
    {
        ASSERT_FALSE(_open.isEmpty());
        const std::shared_ptr<QPromise<Answer>> promise = _open.takeFirst();
        promise->addResult(value);
        promise->finish();
    }
    [[nodiscard]] qsizetype openQuestions() const { return _open.size(); }

    QStringList asked;

private:
    QList<std::shared_ptr<QPromise<Answer>>> _open;
};

// Installs the given dialogs while it lives.
class InstalledDialogs
{
public:
    explicit InstalledDialogs(std::shared_ptr<Dialogs> dialogs)
        : _previous(installDialogs(std::move(dialogs)))
    {
    }
    ~InstalledDialogs() { installDialogs(std::move(_previous)); }
    InstalledDialogs(const InstalledDialogs &) = delete;
    InstalledDialogs &operator=(const InstalledDialogs &) = delete;

private:
    std::shared_ptr<Dialogs> _previous;
};

class NestedFormSheetTest : public ::testing::Test
{
protected:
    // A sheet left open is closed, so the task that opened it ends.
    void TearDown() override
    {
        if (sheet) {
            sheet->close();
            scene.settle();
        }
    }
    void open()
    {
        QWidget *context = scene.navigator->currentRoute()->page();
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
        sheet->sheet()->navigator().pushRoute(std::make_unique<ui::PageRoute>(inner));
        scene.settle();
        ASSERT_TRUE(sheet->sheet()->hasPushedPages());
    }
    [[nodiscard]] QStringList asked() const
    {
        QStringList out;
        for (const MessageDialog &m : dialogs.recorded().messages())
            out.append(m.text);
        return out;
    }
    [[nodiscard]] bool isOpen() { return sheet && sheet->isVisible(); }
    void dismiss()
    {
        sheet->sheet()->handleDismiss();
        scene.settle();
    }
    void back()
    {
        sheet->sheet()->handlePop();
        scene.settle();
    }

    const Rule kRule{.id = 5, .content = QStringLiteral("a.com"), .ruleTarget = QStringLiteral("DIRECT")};
    DialogsRecorder dialogs;
    FormScene scene;
    QPointer<NestedFormSheetBase> sheet;
    QPointer<RuleForm> form;
    int saves = 0;
    bool failing = false;
};

TEST_F(NestedFormSheetTest, UnchangedAtTheRootADismissalClosesWithoutAQuestion)
{
    open();
    dismiss();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, UnchangedWithAnInnerPageADismissalAsksToExit)
{
    open();
    pushInner();
    dialogs.recorded().messageAnswers = {false};
    dismiss();
    EXPECT_EQ(asked(), QStringList{kExit});
    ASSERT_TRUE(isOpen()) << "Cancel keeps the sheet";
    EXPECT_TRUE(sheet->sheet()->hasPushedPages()) << "with its inner page";

    dialogs.recorded().messageAnswers = {true};
    dismiss();
    EXPECT_FALSE(isOpen()) << "Confirm closes the whole sheet";
    EXPECT_EQ(saves, 0);
}

TEST_F(NestedFormSheetTest, ChangedWithAnInnerPageGoesStraightToSave)
{
    open();
    edit(QStringLiteral("REJECT"));
    pushInner();
    dialogs.recorded().messageAnswers = {std::nullopt};
    dismiss();
    EXPECT_EQ(asked(), QStringList{kSave});
    EXPECT_TRUE(isOpen()) << "dismissing the question keeps the sheet";
}

TEST_F(NestedFormSheetTest, ChangedAtTheRootBackAsksToSaveConfirmSavesCancelCloses)
{
    open();
    edit(QStringLiteral("REJECT"));
    dialogs.recorded().messageAnswers = {true};
    back();
    EXPECT_EQ(asked(), QStringList{kSave});
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(isOpen()) << "the bound save closes the sheet";

    open();
    edit(QStringLiteral("REJECT"));
    dialogs.recorded().messageAnswers = {false};
    back();
    EXPECT_EQ(saves, 1) << "Cancel drops the changes";
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, EditedBackCountsAsUnchangedAndBackWithAnInnerPagePopsIt)
{
    open();
    edit(QStringLiteral("REJECT"));
    EXPECT_TRUE(sheet->isChanged());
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
    dialogs.recorded().messageAnswers = {true};
    back();
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(isOpen());
    EXPECT_FALSE(sheet->isBusy());
    failing = false;
    dialogs.recorded().messageAnswers = {true};
    back();
    EXPECT_EQ(asked(), (QStringList{kSave, kSave}));
    EXPECT_EQ(saves, 2);
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, AClosedByTheFormItselfAsksNothing)
{
    open();
    edit(QStringLiteral("REJECT"));
    ui::safeNestedPop(form);
    scene.settle();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_FALSE(isOpen());
}

TEST_F(NestedFormSheetTest, BindSaveOutsideDoesNothingAndALaterOneReplaces)
{
    QWidget outside;
    NestedFormSheetBase::bindSave(&outside, []() -> QCoro::Task<> { co_return; });
    open();
    int later = 0;
    NestedFormSheetBase::bindSave(form, [&later]() -> QCoro::Task<> {
        ++later;
        co_return;
    });
    edit(QStringLiteral("REJECT"));
    dialogs.recorded().messageAnswers = {true};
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
    try {
        (void)scene.scene->container().read(ruleProvider);
        ADD_FAILURE() << "the rule is read outside the sheet";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("ruleProvider must be overridden before it is read"));
    }
}

TEST_F(NestedFormSheetTest, ARequestWhileAQuestionIsOpenAsksNothingMore)
{
    const auto held = std::make_shared<HeldDialogs>();
    const InstalledDialogs installed(held);
    open();
    edit(QStringLiteral("REJECT"));
    dismiss();
    ASSERT_EQ(held->asked, QStringList{kSave});
    dismiss();
    back();
    EXPECT_EQ(held->asked, QStringList{kSave}) << "the open question is the only one";
    EXPECT_EQ(held->openQuestions(), 1);
    EXPECT_TRUE(isOpen());
    held->answer(true);
    scene.settle();
    EXPECT_EQ(saves, 1) << "one answer, one save";
    EXPECT_FALSE(isOpen());

    open();
    pushInner();
    dismiss();
    ASSERT_EQ(held->asked, (QStringList{kSave, kExit}));
    dismiss();
    EXPECT_EQ(held->asked, (QStringList{kSave, kExit}));
    held->answer(false);
    scene.settle();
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
    scene.scene->resize(QSize(1000, 700));
    open();
    edit(QStringLiteral("REJECT"));
    scene.expectBoth(QStringLiteral("nested-form-wide"));
    pushInner();
    scene.expectBoth(QStringLiteral("nested-form-inner-wide"));
}

// The question as the app's dialog service shows it over the sheet; Escape
// answers nothing and keeps the sheet.
TEST_F(NestedFormSheetTest, TheSaveQuestionLooks)
{
    const InstalledDialogs installed(std::make_shared<DialogService>());
    for (const auto &[size, name] : {std::pair{QSize(400, 760), "nested-form-save-question-narrow"},
                                     std::pair{QSize(1000, 700), "nested-form-save-question-wide"}}) {
        SCOPED_TRACE(name);
        scene.scene->resize(size);
        open();
        edit(QStringLiteral("REJECT"));
        back();
        auto *question = descendantOf<CommonDialog>(&scene.scene->window());
        ASSERT_TRUE(question);
        scene.expectBoth(QString::fromLatin1(name));
        QTest::keyClick(question, Qt::Key_Escape);
        scene.settle();
        EXPECT_FALSE(descendantOf<CommonDialog>(&scene.scene->window()));
        ASSERT_TRUE(isOpen());
        sheet->close();
        scene.settle();
    }
}

TEST_F(NestedFormSheetTest, TheSaveQuestionAsAsked)
{
    open();
    edit(QStringLiteral("REJECT"));
    back();
    ASSERT_EQ(dialogs.recorded().messages().size(), 1);
    const MessageDialog &question = dialogs.recorded().messages().at(0);
    EXPECT_EQ(question.title, QStringLiteral("Tip"));
    EXPECT_TRUE(question.cancelable);
    EXPECT_TRUE(isOpen()) << "no answer keeps the sheet";
}

} // namespace nestedformsheettest
