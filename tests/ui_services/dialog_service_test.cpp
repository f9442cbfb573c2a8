/*
 * Drives the dialog service in a window with a root navigator and checks what its callers get
 * back. A test starts a task, finds the opened dialog among the navigator's descendants, clicks or
 * types, and then reads what the finished task has stored. Input only queues part of the work, so
 * the scene must settle and the posted work must run before an answer is read; the scene's press,
 * barrier and escape helpers do both. Where a dialog's answer is itself optional, the stored
 * result is nested: the outer value tells that the task has finished, the inner one whether the
 * user gave an answer. Other tests call the text checks directly, follow notices to their scope or
 * to the log, and compare rendered dialogs with golden images.
 */
#include "app/ui_services/dialog_service.h"

#include "app/foundation/text/common_print.h"
#include "app/ui_services/failure_details_sheet.h"
#include "app/screen_support/status_messages.h"
#include "app/models/app_state.h"
#include "app/foundation/records/format_exception.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/inputs/input.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/ui_services/service_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace dialogservicetest {

// The root of the window as the application mounts it: a status scope that
// records every notice, the root navigator on it and the home page, and the
// service over them with a recording opener.
struct ServiceScene
{
    // With `withStatus` false the window has no status scope, which is how a test gets notices
    // that nobody takes. The service is given no widget, so it depends on the root registered at
    // the end of this body.
    explicit ServiceScene(QSize size = QSize(1000, 800), bool withStatus = true)
    {
        // The scope hangs on the window, above the navigator, so that a notice from the service
        // and one from a widget inside a page reach the same list.
        if (withStatus)
            new StatusMessagesScope(&scene.window(), [this](const StatusMessage &message) { posted.append(message); });
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        // `deep` lies two levels below the page's root widget, so a lookup from it has to climb
        // through the page to reach the scopes.
        home = new QWidget;
        auto *inner = new QWidget(home);
        deep = new QWidget(inner);
        navigator->add(std::make_unique<ui::PageRoute>(home));
        // Registered only once the navigator exists and has its home page, since the service opens
        // its dialogs on this root.
        root.emplace(navigator);
        scene.settle();
    }
    ~ServiceScene()
    {
        // Every route ends first, so that the tasks awaiting them finish.
        delete navigator.data();
        // Tasks whose routes have just ended resume through queued work. It has to run here, while
        // the lists and the service still exist, because the members go after this body.
        scene.settle();
        runPosted();
    }

    // The dialog open on top; null when none is.
    template <class D = CommonDialog>
    D *openDialog()
    {
        // Opening may leave work in the queue, so the dialog is looked for only after settling.
        scene.settle();
        const QList<D *> open = servicetest::descendantsOf<D>(navigator);
        // The last one found counts as the top one. The pointer belongs to the navigator's tree
        // and must not be used after the dialog has closed.
        return open.isEmpty() ? nullptr : open.back();
    }

    // Labels come in the order in which the buttons are found, and the tests compare that order
    // too. Buttons without a label are left out.
    QStringList buttonLabels(CommonDialog *dialog) const
    {
        QStringList labels;
        for (const Button *button : servicetest::descendantsOf<Button>(dialog)) {
            if (!button->label().isEmpty())
                labels.append(button->label());
        }
        return labels;
    }

    // Clicks the first button with exactly this label, then lets the closing and the waiting task
    // run, so that the caller can read the answer straight away.
    void press(CommonDialog *dialog, const QString &label)
    {
        for (Button *button : servicetest::descendantsOf<Button>(dialog)) {
            if (button->label() == label) {
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                scene.settle();
                runPosted();
                // The click may have closed the dialog and deleted its buttons, so the loop must
                // not go on to the next pointer in the list.
                return;
            }
        }
        ADD_FAILURE() << "no button " << qPrintable(label);
    }

    // A click on the barrier, in the window's top-left corner.
    void clickBarrier()
    {
        const QPoint at(6, 6);
        // The click goes to whichever child really covers that corner, with the point mapped into
        // its own coordinates. With a dialog open this is the barrier, not the page under it.
        QWidget *target = scene.window().childAt(at);
        // A fatal assertion in a helper leaves only the helper; the calling test runs on and fails
        // at its own checks.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&scene.window(), at));
        scene.settle();
        runPosted();
    }

    void pressEscape(CommonDialog *dialog)
    {
        // The key is sent to the dialog itself, so the result does not depend on which widget has
        // the focus.
        QTest::keyClick(dialog, Qt::Key_Escape);
        scene.settle();
        runPosted();
    }

    // Declared first and so destroyed last: the window outlives the root registration and the
    // service that work on it.
    ScreenScene scene{QStringLiteral("dialog_service")};
    QList<StatusMessage> posted;
    QList<QUrl> opened;
    // Becomes null by itself when the navigator is deleted, as the destructor does.
    QPointer<ui::Navigator> navigator;
    // Both widgets belong to the page's tree, so these plain pointers are valid only as long as
    // the navigator is.
    QWidget *home = nullptr;
    QWidget *deep = nullptr;
    // Optional because it can be filled only after the constructor has made the navigator.
    std::optional<ui::RootNavigatorScope> root;
    // The opener just records the address, so a confirmed link starts no browser and a test can
    // count the openings.
    DialogService service{[this](const QUrl &url) { opened.append(url); }};
};

// The lines logged while it lives, with their levels.
class LevelCapture
{
public:
    LevelCapture()
    {
        // The attached function refers to this object, so the destructor detaches it. A capture
        // has to be made before the call whose lines it should see.
        commonPrint().attach([this](LogLevel level, const QString &line) { lines.append({level, line}); });
    }
    ~LevelCapture() { commonPrint().detach(); }

    // The level must match exactly, while the text may be any part of the line.
    [[nodiscard]] bool has(LogLevel level, const QString &text) const
    {
        for (const auto &[at, line] : lines) {
            if (at == level && line.contains(text))
                return true;
        }
        return false;
    }

    QList<std::pair<LogLevel, QString>> lines;
};

// Runs the four ways of closing, each in a fresh scene. Confirm gives true and Cancel false, while
// the barrier and Escape both end the task with no answer.
TEST(DialogService, AMessageAnswersTrueFalseOrNoneByConfirmCancelAndTheBarrier)
{
    enum class Close { confirm, cancel, barrier, escape };
    struct Case
    {
        const char *name;
        Close close;
        std::optional<bool> answer;
    };
    for (const Case &c : {Case{"confirm", Close::confirm, true}, Case{"cancel", Close::cancel, false},
                          Case{"barrier", Close::barrier, std::nullopt}, Case{"escape", Close::escape, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // Declared before the scene, whose destructor ends open routes and may let a waiting task
        // still store its result here. Empty means the task has not finished; a barrier click
        // leaves a set outer value around an empty inner one.
        std::optional<std::optional<bool>> answer;
        ServiceScene scene;
        MessageDialog message;
        message.text = QStringLiteral("Delete <b>profile</b>?");
        auto task = storeResult(scene.service.showMessage(message), answer);
        CommonDialog *dialog = scene.openDialog();
        ASSERT_NE(dialog, nullptr);
        // The message sets no title, so this is the default one.
        EXPECT_EQ(dialog->title(), QStringLiteral("Tip"));
        EXPECT_EQ(scene.buttonLabels(dialog), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Confirm")}));
        switch (c.close) {
        case Close::confirm:
            scene.press(dialog, QStringLiteral("Confirm"));
            break;
        case Close::cancel:
            scene.press(dialog, QStringLiteral("Cancel"));
            break;
        case Close::barrier:
            scene.clickBarrier();
            break;
        case Close::escape:
            scene.pressEscape(dialog);
            break;
        }
        // Checked before the inner value, because a task that never finished would otherwise look
        // much like a dismissed dialog.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
        EXPECT_EQ(scene.openDialog(), nullptr);
    }
}

// The two flags work separately: `cancelable` decides whether there is a Cancel button,
// `dismissible` whether the barrier and Escape close the dialog. With both off, the one button is
// the only way out tried here that works.
TEST(DialogService, AMessageNotCancelableOffersOnlyConfirmAndOneNotDismissibleOnlyItsButtons)
{
    std::optional<std::optional<bool>> answer;
    ServiceScene scene;
    MessageDialog message;
    message.text = QStringLiteral("The core stopped");
    message.title = QStringLiteral("Core");
    message.confirmText = QStringLiteral("Restart");
    message.cancelable = false;
    message.dismissible = false;
    auto task = storeResult(scene.service.showMessage(message), answer);
    CommonDialog *dialog = scene.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Core"));
    EXPECT_EQ(scene.buttonLabels(dialog), QStringList{QStringLiteral("Restart")});
    // Both ways of dismissing are tried before the check. The task must still be waiting and the
    // very same dialog must still be open, not a new one in its place.
    scene.clickBarrier();
    scene.pressEscape(dialog);
    EXPECT_FALSE(answer.has_value());
    ASSERT_EQ(scene.openDialog(), dialog);
    scene.press(dialog, QStringLiteral("Restart"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, true);
}

// Only http and https links lead to a question, and only its Go button opens the link. In each
// case the task ends, so a caller never waits on a link that was turned down.
TEST(DialogService, OpenUrlOpensAWebLinkOnceWhenConfirmedAndNothingElse)
{
    enum class Close { go, cancel, barrier };
    struct Case
    {
        const char *name;
        QString url;
        // Empty when no dialog may appear at all; `opened` is then 0.
        std::optional<Close> close;
        int opened;
    };
    const QList<Case> cases = {
        {"confirmed", QStringLiteral("https://example.com/docs?q=1"), Close::go, 1},
        {"plain http confirmed", QStringLiteral("http://example.com"), Close::go, 1},
        {"cancelled", QStringLiteral("https://example.com"), Close::cancel, 0},
        {"dismissed", QStringLiteral("https://example.com"), Close::barrier, 0},
        {"a file link is not asked about", QStringLiteral("file:///etc/passwd"), std::nullopt, 0},
        {"nor a scheme that starts a program", QStringLiteral("javascript:alert(1)"), std::nullopt, 0},
        {"nor a custom scheme", QStringLiteral("clash://install-config?url=https://x"), std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int done = 0;
        ServiceScene scene;
        // Made after the scene but before the call, because a refused link is logged during the
        // call and no dialog follows that a test could look at.
        LevelCapture log;
        auto task = countDone(scene.service.openUrl(c.url), done);
        CommonDialog *dialog = scene.openDialog();
        if (!c.close) {
            EXPECT_EQ(dialog, nullptr);
            // The refused link is not an error for the caller: the task completes normally, and
            // only the log tells that nothing was opened.
            EXPECT_EQ(done, 1);
            EXPECT_TRUE(log.has(LogLevel::warning, QStringLiteral("not a web link")));
            EXPECT_TRUE(scene.opened.isEmpty());
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("External link"));
        EXPECT_EQ(scene.buttonLabels(dialog), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Go")}));
        if (*c.close == Close::go)
            scene.press(dialog, QStringLiteral("Go"));
        else if (*c.close == Close::cancel)
            scene.press(dialog, QStringLiteral("Cancel"));
        else
            scene.clickBarrier();
        // The task completes once, whether the link was opened, cancelled or dismissed.
        EXPECT_EQ(done, 1);
        // Fatal, so that `front()` below is not called on an empty list.
        ASSERT_EQ(scene.opened.size(), c.opened);
        if (c.opened == 1) {
            // The address must arrive whole, for instance with the query `?q=1` of the first case.
            EXPECT_EQ(scene.opened.front(), QUrl(c.url));
        }
    }
}

// Unlike a link with another scheme, which is logged and dropped, a text that cannot be parsed
// reaches the caller as an exception. Here the host contains a space.
TEST(DialogService, OpenUrlRaisesAFormatErrorForATextThatIsNotAUrl)
{
    ServiceScene scene;
    bool raised = false;
    // The exception comes out of `co_await`, so the call is awaited in a small coroutine that
    // turns it into a flag.
    auto task = [&]() -> QCoro::Task<> {
        try {
            co_await scene.service.openUrl(QStringLiteral("http://exa mple.com/%zz"));
        } catch (const FormatException &) {
            raised = true;
        }
    }();
    scene.scene.settle();
    EXPECT_TRUE(raised);
    EXPECT_EQ(scene.openDialog(), nullptr);
    EXPECT_TRUE(scene.opened.isEmpty());
}

// The two checks treat blanks differently. Three spaces count as an empty key, but for an address
// they pass the empty check and fail as not being a URL, so the messages differ. Spaces around a
// key do not make it wrong.
TEST(DialogService, TheAgeKeyAndUrlChecksFollowTheirBlankAndWhitespaceCases)
{
    struct Case
    {
        const char *name;
        std::function<std::optional<QString>(const QString &)> check;
        QString text;
        // The message shown to the user, or none when the text is accepted.
        std::optional<QString> error;
    };
    const QList<Case> cases = {
        {"age key empty", &message_dialog::checkAgeSecretKey, QString(), QStringLiteral("Age secret key cannot be empty")},
        {"age key three spaces", &message_dialog::checkAgeSecretKey, QStringLiteral("   "),
         QStringLiteral("Age secret key cannot be empty")},
        {"age key with spaces around", &message_dialog::checkAgeSecretKey, QStringLiteral("  AGE-SECRET-KEY-1QQ  "),
         std::nullopt},
        {"url empty", &message_dialog::checkUrlInput, QString(), QStringLiteral("Value cannot be empty")},
        {"url three spaces pass the empty check", &message_dialog::checkUrlInput, QStringLiteral("   "),
         QStringLiteral("Value must be a URL")},
        {"url not a URL", &message_dialog::checkUrlInput, QStringLiteral("example"), QStringLiteral("Value must be a URL")},
        {"url valid", &message_dialog::checkUrlInput, QStringLiteral("https://example.com/sub"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(c.text), c.error);
    }
}

// A refused text keeps the dialog open with an error under the field, and the same dialog then
// accepts a corrected one. The answer keeps the spaces around the key, so trimming is up to
// whoever uses it.
TEST(DialogService, TheAgeKeyDialogIsSecretAndAnswersTheKeyAsTyped)
{
    std::optional<std::optional<QString>> answer;
    ServiceScene scene;
    auto task = storeResult(scene.service.showAgeSecretKeyInput(), answer);
    auto *dialog = scene.openDialog<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Encrypted profile"));
    EXPECT_EQ(scene.buttonLabels(dialog).last(), QStringLiteral("Submit"));
    EXPECT_EQ(dialog->firstButton()->label(), QStringLiteral("Cancel"));
    // The key is hidden as it is typed, and the field stays on a single line.
    EXPECT_TRUE(dialog->field()->isObscured());
    EXPECT_EQ(dialog->field()->effectiveMaxLines(), 1);
    dialog->field()->setText(QStringLiteral("   "));
    scene.press(dialog, QStringLiteral("Submit"));
    // Submit was pressed, but three spaces are refused, so the task is still waiting.
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("Age secret key cannot be empty"));
    dialog->field()->setText(QStringLiteral(" AGE-SECRET-KEY-1QQ "));
    scene.press(dialog, QStringLiteral("Submit"));
    // Tests both levels: the task has finished, and it holds a key and not a cancellation.
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, QStringLiteral(" AGE-SECRET-KEY-1QQ "));
}

// Both runs go through the same refused text, long paste and valid address, and differ only in the
// last button.
TEST(DialogService, TheUrlInputAnswersTheTextAsTypedOrNoneWhenCancelled)
{
    for (const bool submit : {true, false}) {
        SCOPED_TRACE(submit ? "submitted" : "cancelled");
        std::optional<std::optional<QString>> answer;
        ServiceScene scene;
        auto task = storeResult(scene.service.showUrlInput(QStringLiteral("Subscription"), QStringLiteral("https://a")),
                                answer);
        auto *dialog = scene.openDialog<InputDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Subscription"));
        // The second argument of the call is the text the field starts with.
        EXPECT_EQ(dialog->field()->text(), QStringLiteral("https://a"));
        // Blanks pass the empty check and fail the URL check; nothing is answered.
        dialog->field()->setText(QStringLiteral("   "));
        scene.press(dialog, QStringLiteral("Submit"));
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("Value must be a URL"));
        // A paste longer than 2048 characters is cut at the limit.
        dialog->field()->setText(QString());
        // The prefix has 20 characters, so 3020 are pasted and 2048 remain. The text goes through
        // the clipboard and the key press, so that the limit is met on the way a user would meet
        // it.
        QApplication::clipboard()->setText(QStringLiteral("https://example.com/") + QString(3000, u'a'));
        QTest::keyClick(dialog->field()->editor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(dialog->field()->text().size(), 2048);
        dialog->field()->setText(QStringLiteral("https://example.com/sub"));
        // A valid address stands in the field in both runs, so the empty answer of the cancelled
        // one comes from the button and not from the text.
        scene.press(dialog, submit ? QStringLiteral("Submit") : QStringLiteral("Cancel"));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, submit ? std::optional<QString>(QStringLiteral("https://example.com/sub")) : std::nullopt);
    }
}

// The name and address given at the start come back without their surrounding spaces, although the
// user changed nothing. This form takes one entry only, so it has neither the batch toggle nor the
// key field.
TEST(DialogService, TheNamedUrlInputAnswersOneTrimmedRecord)
{
    std::optional<std::optional<UrlEntry>> answer;
    ServiceScene scene;
    auto task = storeResult(scene.service.showNamedUrlInput(QStringLiteral("Add"), QStringLiteral("  Home "),
                                                            QStringLiteral(" https://example.com/sub ")),
                            answer);
    auto *dialog = scene.openDialog<NamedUrlDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->batchToggle(), nullptr);
    EXPECT_EQ(dialog->ageSecretKeyField(), nullptr);
    // Submitted by a direct call and not by `press`, so the test has to settle and run the posted
    // work itself before reading the answer.
    dialog->submit();
    scene.scene.settle();
    runPosted();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, (UrlEntry{QString(), QStringLiteral("Home"), QStringLiteral("https://example.com/sub")}));
}

TEST(DialogService, TheNamedUrlsInputOffersBatchModeAndSkipsExistingUrls)
{
    std::optional<std::optional<QList<UrlEntry>>> answer;
    ServiceScene scene;
    NamedUrlsInput input;
    input.title = QStringLiteral("Add profiles");
    // One of the three lines entered below repeats this address, so two entries are left.
    input.existingUrls = {QStringLiteral("https://example.com/old")};
    // This is what adds the key field, which the form for one entry lacks.
    input.withAgeSecretKey = true;
    auto task = storeResult(scene.service.showNamedUrlsInput(input), answer);
    auto *dialog = scene.openDialog<NamedUrlDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->batchToggle(), nullptr);
    EXPECT_NE(dialog->ageSecretKeyField(), nullptr);
    // The multi-line editor used below belongs to the batch field, so the form is switched first.
    dialog->toggleBatch();
    ASSERT_TRUE(dialog->isBatch());
    // Pasted as a user pastes, through the editor.
    QPlainTextEdit *editor = dialog->batchField()->field()->multiLineEditor();
    ASSERT_NE(editor, nullptr);
    editor->setPlainText(QStringLiteral("https://example.com/old\nhttps://example.com/a\nhttps://example.com/b"));
    // The form takes in the new text only through queued work, so `canSubmit` is asked after
    // settling.
    scene.scene.settle();
    ASSERT_TRUE(dialog->canSubmit());
    dialog->submit();
    scene.scene.settle();
    runPosted();
    ASSERT_TRUE(answer && *answer);
    // The known address is skipped without an error, and the others keep their order. Batch lines
    // carry no name, so that part of each entry is empty.
    EXPECT_EQ(**answer, (QList<UrlEntry>{{QString(), QString(), QStringLiteral("https://example.com/a")},
                                         {QString(), QString(), QStringLiteral("https://example.com/b")}}));
}

// Items with the same message share a group, and groups follow the first appearance of their
// message: "one" collects A and C, though B with "two" stands between them.
TEST(DialogService, FailureDetailsOpenAsASheetGroupedByMessageAndCompleteWhenItCloses)
{
    int done = 0;
    ServiceScene scene(QSize(360, 640));
    UpdatingMessage a{{}, QStringLiteral("A"), QStringLiteral("one")};
    UpdatingMessage b{{}, QStringLiteral("B"), QStringLiteral("two")};
    UpdatingMessage c{{}, QStringLiteral("C"), QStringLiteral("one")};
    auto task = countDone(scene.service.showFailureDetails({a, b, c}), done);
    scene.scene.settle();
    const QList<FailureDetailsSheet *> sheets = servicetest::descendantsOf<FailureDetailsSheet>(scene.navigator);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.front()->groups(),
              (QList<FailureGroup>{{QStringLiteral("one"), {QStringLiteral("A"), QStringLiteral("C")}},
                                   {QStringLiteral("two"), {QStringLiteral("B")}}}));
    // The caller waits as long as the sheet is open; the pop below ends its route and with it the
    // task.
    EXPECT_EQ(done, 0);
    scene.navigator->pop();
    scene.scene.settle();
    runPosted();
    EXPECT_EQ(done, 1);
}

// With no navigator to open on, the call has to raise an error, since a task waiting for a dialog
// that cannot appear would never end.
TEST(DialogService, DialogsWithoutARootNavigatorFailAtOnce)
{
    // Registers a null root for the length of this test, so that the service finds no navigator.
    ui::RootNavigatorScope none(nullptr);
    DialogService service;
    bool raised = false;
    auto task = [&]() -> QCoro::Task<> {
        try {
            (void)co_await service.showMessage(MessageDialog{QStringLiteral("x")});
        } catch (const std::logic_error &) {
            raised = true;
        }
    }();
    runPosted();
    EXPECT_TRUE(raised);
}

// The service has no widget to start from and the page's widget lies deep in the tree, yet both
// notices land in one list in the order they were sent.
TEST(Notices, TheServiceAndAWidgetDeepInAPageReachTheOneScopeAboveTheRootPage)
{
    ServiceScene scene;
    MessageActionState action;
    action.actionText = QStringLiteral("View");
    scene.service.showNotifier(QStringLiteral("3 items failed"), MessageLevel::error, action);
    // True tells that a scope took the notice.
    EXPECT_TRUE(BuildContextExtension::showNotifier(scene.deep, QStringLiteral("Saved"), MessageLevel::success));
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(scene.posted.size(), 2);
    EXPECT_EQ(scene.posted[0].text, QStringLiteral("3 items failed"));
    EXPECT_EQ(scene.posted[0].level, MessageLevel::error);
    ASSERT_TRUE(scene.posted[0].action.has_value());
    EXPECT_EQ(scene.posted[0].action->actionText, QStringLiteral("View"));
    EXPECT_EQ(scene.posted[1].text, QStringLiteral("Saved"));
    EXPECT_EQ(scene.posted[1].level, MessageLevel::success);
}

// A notice nobody can show must neither fail nor vanish silently. The service still logs its text
// at its own level, and a second line at debug tells that it was dropped.
TEST(Notices, WithoutAScopeOrARootNothingIsShownAndTheDropIsLoggedAtDebug)
{
    struct Case
    {
        const char *name;
        bool root;
    };
    for (const Case &c : {Case{"no status manager above the root", true}, Case{"no root navigator", false}}) {
        SCOPED_TRACE(c.name);
        // Neither case has a status scope; they differ only in whether a root navigator is
        // registered.
        ServiceScene scene(QSize(400, 300), false);
        // Declared after the scene and so destroyed before it, while the scene's own root is still
        // in place.
        std::optional<ui::RootNavigatorScope> none;
        if (!c.root)
            none.emplace(nullptr);
        LevelCapture log;
        scene.service.showNotifier(QStringLiteral("Core started"), MessageLevel::info);
        // The widget's call reports the drop with false, where the service's call gives nothing
        // back.
        EXPECT_FALSE(BuildContextExtension::showNotifier(scene.deep, QStringLiteral("Saved")));
        EXPECT_TRUE(scene.posted.isEmpty());
        EXPECT_TRUE(log.has(LogLevel::info, QStringLiteral("notice: Core started")));
        EXPECT_TRUE(log.has(LogLevel::debug, QStringLiteral("notice dropped: Core started")));
        EXPECT_TRUE(log.has(LogLevel::debug, QStringLiteral("notice dropped: Saved")));
    }
}

} // namespace dialogservicetest

namespace dialogservicetest {

// The service's own dialogs: a message with a long body and markup shown
// as text, and the link question.
TEST(DialogServiceScreens, AMessageAndTheLinkQuestionInANarrowAndAWideWindowLightAndDark)
{
    // Two sizes, two dialogs and two brightnesses make eight images, each dialog opened in a fresh
    // scene.
    for (const auto &[size, name] : {std::pair{QSize(360, 640), "narrow"}, std::pair{QSize(1000, 800), "wide"}}) {
        for (const bool link : {false, true}) {
            ServiceScene scene(size);
            scene.scene.setBrightness(colour::Brightness::light);
            // Both handles are declared outside the branches, so that the one in use lives until
            // the images are taken; the other stays empty.
            QCoro::Task<> linkTask;
            QCoro::Task<std::optional<bool>> messageTask;
            if (link) {
                linkTask = scene.service.openUrl(QStringLiteral("https://example.com/docs/getting-started?lang=en"));
            } else {
                MessageDialog message;
                message.text = QStringLiteral("The profile <b>Home</b> could not be updated: the server answered "
                                              "HTTP 503. Update it again later, or edit its URL.");
                message.title = QStringLiteral("Update failed");
                messageTask = scene.service.showMessage(message);
            }
            ASSERT_NE(scene.openDialog(), nullptr);
            // The parts join to names such as "link-narrow-light" and "message-wide-dark", which
            // are also the names of the golden files.
            const QString shot = QString::fromLatin1(link ? "link-" : "message-") + QString::fromLatin1(name);
            scene.scene.expectLooksLike(shot + QStringLiteral("-light"));
            // The dialog stays open and is recoloured, so the dark image also shows that an open
            // dialog follows the look.
            scene.scene.setBrightness(colour::Brightness::dark);
            scene.scene.expectLooksLike(shot + QStringLiteral("-dark"));
        }
    }
}

} // namespace dialogservicetest

namespace dialogservicetest {

// A body of pieces keeps markup in a piece as text: only the pieces' own
// spans are rich text, and the link piece takes the primary colour.
TEST(DialogService, AMessageOfPiecesShowsEachPieceAsTextAndTheLinkInThePrimaryColour)
{
    // The link piece holds angle brackets, an ampersand and quotes, and the last piece has tags of
    // its own, so each kind of character that HTML would interpret is covered.
    const QList<MessageSpan> spans{{QStringLiteral("Open "), MessageSpan::Style::plain},
                                   {QStringLiteral("https://a.example/<img src=x>&q=\"1\""), MessageSpan::Style::link},
                                   {QStringLiteral(" <b>now</b>?"), MessageSpan::Style::plain}};
    // The colour is passed in, so the exact markup can be checked without a window: the three
    // bytes become `#123456`. `<img src=x>` turns into `&lt;img src=x&gt;`, and `pre-wrap` keeps
    // the spaces where pieces meet.
    const QString html = message_dialog::messageSpansHtml(spans, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(html, QStringLiteral("<p style=\"white-space:pre-wrap\">Open "
                                   "<span style=\"color:#123456; text-decoration:underline\">"
                                   "https://a.example/&lt;img src=x&gt;&amp;q=&quot;1&quot;</span>"
                                   " &lt;b&gt;now&lt;/b&gt;?</p>"));

    ServiceScene scene;
    MessageDialog message;
    // Must not be shown: when a message has pieces, its body is made from them, as the plain-text
    // comparison below proves.
    message.text = QStringLiteral("unused");
    message.spans = spans;
    auto task = scene.service.showMessage(message);
    CommonDialog *dialog = scene.openDialog();
    ASSERT_NE(dialog, nullptr);
    const QList<QLabel *> labels = servicetest::descendantsOf<QLabel>(dialog);
    // The body is recognised by being the label in rich-text format.
    const auto body = std::find_if(labels.begin(), labels.end(),
                                   [](const QLabel *label) { return label->textFormat() == Qt::RichText; });
    ASSERT_NE(body, labels.end());
    // Written as `#rrggbb`, the same form the markup uses.
    const QString primary = scene.scene.look().color(&colour::ColorScheme::primary).name(QColor::HexRgb);
    EXPECT_TRUE((*body)->text().contains(QStringLiteral("color:") + primary));
    // The label must not open an address by itself, past the service and its question.
    EXPECT_FALSE((*body)->openExternalLinks());
    // The text a reader sees is the pieces as they stand.
    QTextDocument shown;
    // Reading the markup back and dropping the format undoes the escaping, so the result must
    // equal the three pieces joined.
    shown.setHtml((*body)->text());
    EXPECT_EQ(shown.toPlainText(), spans[0].text + spans[1].text + spans[2].text);
    // A dark look recolours the link.
    scene.scene.setBrightness(colour::Brightness::dark);
    // The label found before is read again, so the open dialog must have changed its text in
    // place.
    const QString dark = scene.scene.look().color(&colour::ColorScheme::primary).name(QColor::HexRgb);
    EXPECT_TRUE((*body)->text().contains(QStringLiteral("color:") + dark));
}

// Takes four images of a question whose address contains angle brackets and an ampersand, which
// have to appear as they are.
TEST(DialogServiceScreens, TheAddProfileQuestionNarrowAndWideLightAndDark)
{
    for (const auto &[size, name] : {std::pair{QSize(360, 640), "narrow"}, std::pair{QSize(1000, 800), "wide"}}) {
        ServiceScene scene(size);
        scene.scene.setBrightness(colour::Brightness::light);
        const QString url = QStringLiteral("https://subscriptions.example.com/clash/config?name=<home>&token=x");
        MessageDialog message;
        message.title = QStringLiteral("Add profile");
        // The same sentence is given twice, once as plain text and once as pieces; the pieces let
        // the address alone take the link style.
        message.text = QStringLiteral("Do you want to create a profile from ") + url + u'?';
        message.spans = QList<MessageSpan>{{QStringLiteral("Do you want to create a profile from "), MessageSpan::Style::plain},
                                           {url, MessageSpan::Style::link},
                                           {QStringLiteral("?"), MessageSpan::Style::plain}};
        auto task = scene.service.showMessage(message);
        ASSERT_NE(scene.openDialog(), nullptr);
        const QString shot = QStringLiteral("add-profile-") + QString::fromLatin1(name);
        scene.scene.expectLooksLike(shot + QStringLiteral("-light"));
        scene.scene.setBrightness(colour::Brightness::dark);
        scene.scene.expectLooksLike(shot + QStringLiteral("-dark"));
    }
}

} // namespace dialogservicetest
