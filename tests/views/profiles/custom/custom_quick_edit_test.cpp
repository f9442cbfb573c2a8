// The shared pieces of the custom-profile forms: the quick editor with the
// real editor page over an open nested form sheet, typed into with key
// events; the forms' app-bar actions; and the share-link dialog with a
// decode step under the test's control.

#include "tests/views/profiles/custom/custom_profile_test_support.h"
#include "tests/views/profiles/posted_barrier.h"

#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/records/format_exception.h"
#include "app/icons/form_glyphs.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/ui_services/dialog_service.h"
#include "app/providers/editor_cells.h"
#include "app/views/profiles/custom/custom_form_actions.h"
#include "app/views/profiles/custom/custom_quick_edit.h"
#include "app/views/profiles/custom/share_link_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/navigation/page_routes.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <coroutine>

namespace customquickedittest {

using namespace customprofiletest;

// Tests three pieces of the custom-profile forms. For the quick editor, the fixture opens a form
// sheet with the editor page over it and passes an apply step that records the text it gets and
// then ends as the test chose; tests type, pop the page, and check what was applied, what was
// asked and whether the page closed. The app-bar actions are checked as plain data. For the
// share-link dialog, a gate suspends the decode until the test releases it, so the busy state can
// be looked at between two calls.
constexpr qint64 kProfile = 81;
// Ends in a line break, so text typed at the end of the document starts a line of its own: "name:
// a\n" and "x: 1" give "name: a\nx: 1".
const QString kStart = QStringLiteral("name: a\n");
// The caller's wording, which takes the place of a parser's own message. Format and YAML errors
// are asked with this text, while a MessageException is asked with the text it carries.
const QString kInvalid = QStringLiteral("The text is no proxy group");

// Key presses that carry `text`, one character a press.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Key code 0 names no key, so the widget has only the text to act on. sendEvent() delivers
        // before it returns and takes no ownership, which is why the events can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// How the apply step ends. One value lets it complete; each of the others stands for an exception
// type that the page has to answer in its own way.
enum class Outcome { applies, cancels, formatError, messageError };

// Holds the open editor and the apply step's record. A test sets `outcome`, calls openEditor(),
// changes the text and pops; `outcome` is read when the apply runs, so it must be set before the
// pop.
class CustomQuickEditTest : public CustomProfileTest
{
protected:
    // A nested form sheet with a blank page, and the quick editor over it.
    void openEditor(QSize size = QSize(400, 800))
    {
        storeCustom(customProfile(kProfile, QStringLiteral("Quick")));
        openScene(size);
        // The sheet's builder hands its page out through `form`, which becomes the context the
        // editor is opened from. The provider override gives the sheet a fixed proxy to watch.
        openFormSheet<CustomProxy>(
            kProfile, [](cells::Ref &ref) { return ref.watch(customProxyProvider); },
            [this](QWidget *parent, ScrollController *) {
                auto *page = new QWidget(parent);
                page->setMinimumSize(200, 300);
                form = page;
                return page;
            },
            {customProxyProvider.overrideWithValue(httpProxy(1, QStringLiteral("a")))});
        // A fatal assertion in a helper ends only the helper, and the test goes on without an
        // editor. That is why tests assert editorShown() after opening.
        ASSERT_TRUE(form);
        // The captured `this` lives in the closure and not in the coroutine's frame. A suspension
        // added here would need the closure to be still alive when the body resumes.
        QuickEditApply apply = [this](const QString &text) -> QCoro::Task<> {
            // Recorded before the outcome is acted on, so a failing or cancelled apply counts as a
            // run too.
            applied.append(text);
            switch (outcome) {
            case Outcome::applies:
                break;
            case Outcome::cancels:
                throw QuickEditCancelled();
            case Outcome::formatError:
                throw FormatException(QStringLiteral("expected a map at line 1"));
            case Outcome::messageError:
                throw MessageException(QStringLiteral("Line 3: No proxy could be read from the links"));
            }
            // Makes the lambda a coroutine even when a branch above throws. The exception is then
            // kept in the task and comes out where the task is awaited.
            co_return;
        };
        // Spawned rather than awaited, as the test needs control back while the page is still
        // open.
        cells::spawn(showCustomQuickEdit(form, std::move(apply), kStart, kInvalid, EditorSchema::proxyGroup,
                                         QStringLiteral("Quick edit")),
                     QStringLiteral("quick edit"));
        // The page comes up some time after the spawn, so the pointer is taken only once an editor
        // page is on top and the scene has settled.
        settleUntil([&] { return top<EditorPage>() != nullptr; });
        settle();
        editor = top<EditorPage>();
    }
    // Sends the caret to the end of the document first; otherwise the text would land wherever the
    // caret stands. Needs an editor set by openEditor().
    void typeAtEnd(const QString &text)
    {
        QsciScintilla *code = editor->view()->editor();
        code->setFocus();
        code->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        typeText(code, text);
        settle();
    }
    // The null check matters: once the page is destroyed, `editor` reads null, and with no editor
    // page on top top() gives null as well, so the comparison alone would call a closed editor
    // shown.
    [[nodiscard]] bool editorShown() const { return editor && top<EditorPage>() == editor.data(); }

    Outcome outcome = Outcome::applies;
    QStringList applied;
    // A guarded pointer that turns null when the sheet's page is destroyed, which lets tests check
    // that the sheet survives the editor.
    QPointer<QWidget> form;
    QPointer<EditorPage> editor;
};

TEST_F(CustomQuickEditTest, LeavingWithoutChangesClosesAtOnceAndAppliesNothing)
{
    openEditor();
    ASSERT_TRUE(editorShown());
    navigator->maybePop();
    settleUntil([&] { return !editorShown(); });
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_TRUE(form) << "the sheet below stays";
}

TEST_F(CustomQuickEditTest, LeavingAChangedTextRunsTheApplyStep)
{
    struct Case
    {
        const char *what;
        Outcome outcome;
        // What the dialog recorder replies, in order: true is Confirm, false is Cancel, and an
        // empty std::any is a dismissal without a choice.
        QList<std::any> answers;
        bool closes;
        // The message asked; none: no question.
        std::optional<QString> message;
    };
    // Follows the failure's text in the question, so a format error asks "The text is no proxy
    // group", a blank line, then "Discard the changes?".
    const QString discard = QStringLiteral("\n\nDiscard the changes?");
    const QList<Case> cases = {
        {"an apply that completes closes the page", Outcome::applies, {}, true, std::nullopt},
        {"QuickEditCancelled keeps the page, quietly", Outcome::cancels, {}, false, std::nullopt},
        {"a format error shows the caller's text; Confirm drops the edit", Outcome::formatError, {true}, true,
         kInvalid + discard},
        {"Cancel keeps the edited text", Outcome::formatError, {false}, false, kInvalid + discard},
        {"so does a dismissal", Outcome::formatError, {std::any()}, false, kInvalid + discard},
        {"another failure shows its own text", Outcome::messageError, {false}, false,
         QStringLiteral("Line 3: No proxy could be read from the links") + discard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture serves all the cases, so the record of the case before has to go or the
        // single-apply check would fail.
        applied.clear();
        outcome = c.outcome;
        openEditor();
        answers->answers = c.answers;
        typeAtEnd(QStringLiteral("x: 1"));
        navigator->maybePop();
        const qsizetype questions = c.message ? 1 : 0;
        // For a quiet case this is true as soon as the apply has run, before the page has dealt
        // with the result. The steps after it let the page finish, so that "still open" is not
        // checked too early.
        settleUntil([&] {
            return !applied.isEmpty() && answers->asked().size() == questions && (!c.closes || !editorShown());
        });
        // The page has resumed from the apply or the answer and run its
        // route's change.
        ASSERT_TRUE(profilestest::deliverPosted());
        settle();
        // Comparing the whole list with a single entry catches a second apply as well as a wrong
        // text.
        EXPECT_EQ(applied, QStringList{kStart + QStringLiteral("x: 1")}) << "applied once, with the edited text";
        EXPECT_EQ(!editorShown(), c.closes);
        EXPECT_EQ(answers->open(), nullptr) << "nothing more asked";
        const QList<testsupport::DialogAnswers::Asked> &messages = answers->asked();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.last().text, *c.message);
            EXPECT_EQ(messages.last().title, QStringLiteral("Tip"));
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        if (!c.closes)
            EXPECT_EQ(editor->content(), kStart + QStringLiteral("x: 1"));
    }
}

TEST_F(CustomQuickEditTest, ThePageCoversTheSheetInTheRouteOfTheLayout)
{
    // 400 and 1000 pixels lie on either side of the layout switch: the narrow window gets a
    // CommonRoute, the wide one a CommonDesktopRoute.
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        openEditor(QSize(width, 800));
        ASSERT_TRUE(editorShown());
        ui::Route *route = navigator->currentRoute();
        if (width == 400) {
            EXPECT_NE(dynamic_cast<CommonRoute *>(route), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<CommonDesktopRoute *>(route), nullptr);
        }
        EXPECT_TRUE(editor->titleField()->isReadOnly());
        EXPECT_EQ(editor->title(), QStringLiteral("Quick edit"));
        EXPECT_FALSE(editor->isReadOnly());
        EXPECT_TRUE(form) << "the sheet stays under the page";
    }
}

// The discard question as the application's dialog service shows it over
// the editor, light and dark, narrow and wide.
TEST_F(CustomQuickEditTest, TheDiscardQuestion)
{
    outcome = Outcome::messageError;
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        openEditor(QSize(width, 720));
        typeAtEnd(QStringLiteral("x: 1"));
        // Swaps the recorder for the real service so that the question is drawn instead of being
        // answered at once. The recorder it replaces is kept and put back at the end of the round.
        const std::shared_ptr<Dialogs> recording = installDialogs(std::make_shared<DialogService>());
        navigator->maybePop();
        // The question's route now covers the editor, so no editor page is on top although the
        // page still exists.
        settleUntil([&] { return top<EditorPage>() == nullptr; });
        settle();
        expectBoth(QStringLiteral("quick-edit-discard-") + QString::number(width));
        // Escape is sent to the page of the top route, which is the question. The same editor page
        // must come back on top afterwards.
        QTest::keyClick(navigator->currentRoute()->page(), Qt::Key_Escape);
        settleUntil([&] { return editorShown(); });
        (void)installDialogs(recording);
        EXPECT_EQ(editor->content(), kStart + QStringLiteral("x: 1")) << "a dismissal keeps the edited text";
    }
}

// Calls the pop step directly, without an editor page, to show that a YamlException is treated
// like a format error.
TEST(CustomQuickEditPop, AYamlErrorShowsTheInvalidText)
{
    (void)english();
    ScreenScene scene(QStringLiteral("custom_profile"));
    auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(400, 720));
    navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
    // The scope and the recorder below both use the navigator. Locals are destroyed in reverse
    // order, so they go before the scene whose window it was made for.
    const ui::RootNavigatorScope root(navigator);
    testsupport::DialogAnswers answers(navigator);
    answers.answers = {true};
    QuickEditApply apply = [](const QString &) -> QCoro::Task<> {
        throw YamlException(QStringLiteral("line 2, column 3: mapping values are not allowed"));
        co_return;
    };
    // True lets the page leave, because the recorder answers Confirm. The text passed in plays no
    // part, as the apply ignores it and throws.
    EXPECT_TRUE(awaitTask(customQuickEditPop(apply, kStart, kInvalid, QStringLiteral("a: b: c"))));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().first().text, kInvalid + QStringLiteral("\n\nDiscard the changes?"));
}

TEST(CustomFormActions, QuickEditThenSaveOrSaveAlone)
{
    (void)english();
    int saves = 0;
    int quickEdits = 0;
    const QList<IconButtonData> both = customFormActions([&] { ++saves; }, [&] { ++quickEdits; });
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.at(0).tooltip, QStringLiteral("Quick edit"));
    EXPECT_EQ(both.at(0).glyph, formglyphs::edit());
    EXPECT_EQ(both.at(1).tooltip, QStringLiteral("Save"));
    EXPECT_EQ(both.at(1).glyph, formglyphs::check());
    both.at(0).onPressed();
    both.at(1).onPressed();
    EXPECT_EQ(quickEdits, 1);
    EXPECT_EQ(saves, 1);
    for (const IconButtonData &action : both)
        EXPECT_FALSE(action.isLoading);

    // Without a quick-edit callback the list has no such entry at all, so Save moves to the first
    // place.
    const QList<IconButtonData> saveOnly = customFormActions([&] { ++saves; });
    ASSERT_EQ(saveOnly.size(), 1);
    EXPECT_EQ(saveOnly.first().tooltip, QStringLiteral("Save"));
}

// A decode the test finishes by hand.
struct DecodeGate
{
    // Counts decodes begun, not finished, so it shows whether a press started another one.
    int started = 0;
    // Read after the decode resumes, so a test may set or clear it up to the release.
    std::optional<QString> failure;
    JsonMap result = JsonMap(Json{{"name", "b"}, {"type", "vless"}});
    // A handle that owns nothing; the frame belongs to the decode's task. There is room for one
    // waiting decode, and a second would overwrite the first.
    std::coroutine_handle<> waiting;

    // Suspends without exception and hands its handle to the gate. Nothing else resumes it, so the
    // decode rests until release().
    struct Awaiter
    {
        DecodeGate &gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiting = handle; }
        void await_resume() const noexcept {}
    };

    // The returned function points back to this gate, so the gate must stay at its address while a
    // dialog may call it.
    ShareLinkDecode decode()
    {
        return [this](const QString &) -> QCoro::Task<JsonMap> {
            ++started;
            co_await Awaiter{*this};
            if (failure)
                throw MessageException(*failure);
            // A copy: the task's promise moves from what it is given.
            JsonMap out = result;
            co_return out;
        };
    }
    [[nodiscard]] bool running() const { return bool(waiting); }
    void release()
    {
        // The handle is cleared before the resume because the resumed code runs inside this call
        // and could start a new decode; clearing afterwards would lose that one's handle. With
        // nothing waiting, the call does nothing.
        if (auto handle = std::exchange(waiting, {}))
            handle.resume();
    }
};

class ShareLinkDialogTest : public CustomProfileTest
{
protected:
    void open(const QString &link)
    {
        // The scene is built once, so a test can open several dialogs one after another over the
        // same home page.
        if (!scene) {
            storeCustom(customProfile(kProfile, QStringLiteral("Links")));
            openScene();
        }
        dialog = new ShareLinkDialog(link, gate.decode());
        // The coroutine lambda captures nothing and takes all it needs as parameters. Those are
        // copied into its frame, while captures would vanish with the temporary closure before the
        // dialog closes.
        cells::spawn(
            [](QPointer<QWidget> context, ShareLinkDialog *d, std::optional<std::optional<JsonMap>> *out)
                -> QCoro::Task<> { *out = co_await showCommonDialog<JsonMap>(d, context); }(home, dialog, &answer),
            QStringLiteral("share link dialog"));
        settle();
    }
    void setLink(const QString &text)
    {
        dialog->field()->setText(text);
        settle();
    }
    void confirm()
    {
        // Calls submit() itself instead of clicking, so a confirm reaches the dialog even while
        // its button is disabled. Spawned, because a decode in progress keeps it from finishing.
        cells::spawn(dialog->submit(), QStringLiteral("confirm"));
        settle();
    }
    void finishDecode()
    {
        // release() is silent when no decode waits, so this tells a test that the decode never
        // started.
        ASSERT_TRUE(gate.running());
        gate.release();
        settle();
    }

    DecodeGate gate;
    QPointer<ShareLinkDialog> dialog;
    // Set once the dialog closed: its answer.
    std::optional<std::optional<JsonMap>> answer;
};

TEST_F(ShareLinkDialogTest, TheUnchangedLinkClosesWithNoResult)
{
    // The second text differs only in blanks and a line break around the link, and must count as
    // unchanged.
    for (const QString &entered : {QStringLiteral("vless://a"), QStringLiteral("  vless://a \n")}) {
        // A value left from the round before would pass the check below without the dialog having
        // closed.
        answer.reset();
        open(QStringLiteral("vless://a"));
        setLink(entered);
        confirm();
        // The outer optional says that the dialog closed, the inner one whether it brought a
        // definition. Here the first is set and the second is empty.
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->has_value());
        EXPECT_EQ(gate.started, 0) << "no decode";
    }
}

TEST_F(ShareLinkDialogTest, AFailureShowsUnderTheFieldAndASecondConfirmDecodesAgain)
{
    open(QStringLiteral("vless://a"));
    EXPECT_EQ(dialog->title(), QStringLiteral("Quick edit"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("vless://a"));
    // The text has to differ from the link, or the confirm would close the dialog without a
    // decode.
    setLink(QStringLiteral("nothing"));
    gate.failure = QStringLiteral("No proxy could be read from the links");
    confirm();
    confirm();
    EXPECT_EQ(gate.started, 1) << "a press while the decode runs starts none";
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->confirmButton()->hasOnPressed()) << "Confirm is disabled meanwhile";
    finishDecode();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(answer.has_value()) << "the dialog stays";
    EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("No proxy could be read from the links"));
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_TRUE(dialog->confirmButton()->hasOnPressed());

    // The next release now ends with `result`. The error text is checked before that release,
    // which ties its clearing to the start of the decode and not to its success.
    gate.failure.reset();
    confirm();
    EXPECT_EQ(gate.started, 2);
    EXPECT_TRUE(dialog->field()->errorText().isEmpty()) << "cleared when the next decode starts";
    finishDecode();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, gate.result) << "a decode that succeeds closes with its definition";
}

TEST_F(ShareLinkDialogTest, AnEmptyLinkOpensAnEmptyFocusedField)
{
    open(QString());
    EXPECT_TRUE(dialog->field()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), dialog->field()->editor());
}

} // namespace customquickedittest
