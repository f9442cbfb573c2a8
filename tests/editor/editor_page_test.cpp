/*
 * Tests the editor page from loading to leaving: dirty state, undo, saving, the menu and the
 * shortcuts. PageScene puts a plain route at the bottom of a navigator and pushes the page over
 * it, so a closed page shows as one route instead of two. LoaderGate keeps a coroutine suspended
 * until the test releases it, which lets a test look at the page before its text arrives or while
 * a save is running. SaveLog records what the save callback was handed.
 */
#include "app/editor/editor_page.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/popups/popup.h"
#include "app/widgets/scaffold/scaffold.h"

#include "tests/editor/editor_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <coroutine>
#include <stdexcept>

namespace editorpagetest {

// A loader that waits until the test opens it.
struct LoaderGate
{
    // Room for one waiter: a second coroutine suspending here would overwrite the first handle,
    // and release() would then resume only the later one.
    std::coroutine_handle<> waiting;
    bool open = false;
    std::optional<QString> text;
    bool fail = false;

    struct Awaiter
    {
        // A reference, so the gate has to outlive the coroutine waiting on it; the tests declare
        // the gate before the scene for that reason.
        LoaderGate &gate;
        bool await_ready() const noexcept { return gate.open; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiting = handle; }
        void await_resume() const noexcept {}
    };

    std::function<QCoro::Task<std::optional<QString>>()> loader()
    {
        // After the suspension, fail and text are still reached through the closure, so the
        // std::function holding this lambda must stay alive until the task has ended.
        return [this]() -> QCoro::Task<std::optional<QString>> {
            co_await Awaiter{*this};
            if (fail)
                throw std::runtime_error("the file is gone");
            co_return text;
        };
    }

    void release(std::optional<QString> value, bool failing = false)
    {
        // The result is stored before the resume, because the coroutine reads fail and text while
        // handle.resume() is still running.
        text = std::move(value);
        fail = failing;
        open = true;
        // The slot is emptied before resuming, so a second release() cannot resume the same handle
        // again. If nobody waits yet, the open flag lets a later coroutine pass without
        // suspending.
        if (auto handle = std::exchange(waiting, {}))
            handle.resume();
    }
};

struct PageScene
{
    explicit PageScene(EditorPageParams params, bool loadLibrary = true)
        : scene(QStringLiteral("editor"), {.overrides = {isMobileViewProvider.overrideWithValue(false)}})
    {
        // Has to come before the page is built: without the library the view reports an error and
        // has no editor.
        if (loadLibrary)
            tenlowtest::ensureInitialised();
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(1000, 640));
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        page = makeScreen<EditorPage>(std::move(params), &scene.window());
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
        settle();
    }

    void settle()
    {
        QCoreApplication::processEvents();
        scene.settle();
    }

    // True at exactly two routes. An open context menu makes it three, and then this is false
    // although the page is still there.
    [[nodiscard]] bool pageShown() const { return navigator->routes().size() == 2; }
    [[nodiscard]] QsciScintilla *editor() const { return page->view()->editor(); }

    void typeAtEnd(const QString &text)
    {
        editor()->setFocus();
        editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        editortest::typeText(editor(), text);
        settle();
    }

    // Declared before scene, so it exists when the scene is constructed and is destroyed only
    // after the scene is gone.
    DialogsRecorder dialogs;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    // The QPointer turns null when the page is deleted, so it does not dangle once the page's
    // route has closed.
    QPointer<EditorPage> page;
};

struct SaveLog
{
    QList<QPair<QString, QString>> calls;

    auto onSave()
    {
        // Returns no task, so there is nothing for the page to wait for after the call. The lambda
        // holds this, so the log must outlive the page.
        return [this](QWidget *, const QString &title, const QString &content) -> std::optional<QCoro::Task<>> {
            calls.append({title, content});
            return std::nullopt;
        };
    }
};

TEST(EditorPage, WithALoaderNothingIsDirtyBeforeTheText)
{
    LoaderGate gate;
    SaveLog saves;
    PageScene scene({.title = QStringLiteral("Profile"), .loader = gate.loader(), .titleEditable = true,
                     .onSave = saves.onSave()});
    EXPECT_TRUE(scene.page->view()->isLoading());
    scene.page->titleField()->setText(QStringLiteral("Renamed"));
    scene.settle();
    EXPECT_FALSE(scene.page->isDirty());
    EXPECT_FALSE(scene.page->barState().isDirty);
    // The text has not arrived, so a save now would have no document to hand over; the callback
    // must not be reached.
    scene.page->handleSave();
    EXPECT_TRUE(saves.calls.isEmpty());
    EXPECT_FALSE(scene.page->canSearch());

    gate.release(QStringLiteral("a: 1\r\nb: 2\r\n"));
    scene.settle();
    ASSERT_TRUE(scene.page->view()->hasEditor());
    EXPECT_EQ(scene.page->content(), QStringLiteral("a: 1\nb: 2\n"));
    EXPECT_TRUE(scene.page->canSearch());
    // The title edited while loading now counts.
    EXPECT_TRUE(scene.page->isDirty());
    EXPECT_TRUE(scene.page->barState().isDirty);
    // With the first title back the page is clean, which also shows that turning the loaded CRLF
    // into LF does not count as an edit.
    scene.page->titleField()->setText(QStringLiteral("Profile"));
    EXPECT_FALSE(scene.page->barState().isDirty);
}

TEST(EditorPage, DirtyFollowsTitleAndDocument)
{
    // The preview test shows a page without a save callback coming up read-only, so readOnly is
    // set to false here.
    PageScene scene({.title = QStringLiteral("Quick"), .content = QStringLiteral("k: v\n"), .titleEditable = true,
                     .onPop = [](QWidget *, const QString &, const QString &) -> QCoro::Task<bool> { co_return true; },
                     .readOnly = false});
    ASSERT_TRUE(scene.page->view()->hasEditor());
    EXPECT_FALSE(scene.page->isReadOnly());
    EXPECT_FALSE(scene.page->barState().isDirty);
    scene.page->titleField()->setText(QStringLiteral("Quick edit"));
    EXPECT_TRUE(scene.page->barState().isDirty);
    scene.page->titleField()->setText(QStringLiteral("Quick"));
    EXPECT_FALSE(scene.page->barState().isDirty);

    scene.typeAtEnd(QStringLiteral("w: x"));
    EXPECT_TRUE(scene.page->barState().isDirty);
    EXPECT_TRUE(scene.page->barState().canUndo);
    // Loops because the number of undo steps the typing made is not fixed here; the last one leads
    // back to the loaded text.
    while (scene.page->undoController().canUndo())
        scene.page->undoController().undo();
    scene.settle();
    EXPECT_FALSE(scene.page->barState().isDirty);
    EXPECT_FALSE(scene.page->barState().canUndo);
    EXPECT_TRUE(scene.page->barState().canRedo);
}

TEST(EditorPage, ACompositionEnablesUndoAndSaveCommitsIt)
{
    SaveLog saves;
    PageScene scene({.title = QStringLiteral("T"), .content = QStringLiteral("a\n"), .onSave = saves.onSave()});
    ASSERT_TRUE(scene.page->view()->hasEditor());
    scene.editor()->setFocus();
    scene.editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    // A preedit without a commit string: the document itself has no new text yet, so canUndo and
    // isDirty below rest on the open composition alone.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(scene.editor(), &composing);
    scene.settle();
    EXPECT_TRUE(scene.page->barState().canUndo);
    EXPECT_TRUE(scene.page->barState().isDirty);
    // Saving commits the composition before it reads the text, so the callback gets the "ka" that
    // was still being composed.
    scene.page->handleSave();
    ASSERT_EQ(saves.calls.size(), 1);
    EXPECT_EQ(saves.calls[0].second, QStringLiteral("a\nka"));
    EXPECT_FALSE(scene.page->view()->hasComposition());
}

TEST(EditorPage, SaveClosesAnOpenPopupFirstAndBlocksWhileItRuns)
{
    // The gate serves as the end of the save here: the task from onSave stays suspended until
    // finish.release().
    LoaderGate finish;
    int saves = 0;
    PageScene scene({.title = QStringLiteral("T"),
                     .content = QStringLiteral("a\n"),
                     .onSave = [&](QWidget *, const QString &, const QString &) -> std::optional<QCoro::Task<>> {
                         ++saves;
                         // The gate goes in as a parameter and not as a capture. This closure is a
                         // temporary that is gone once the call returns, while parameters are kept
                         // in the coroutine frame across the suspension.
                         return [](LoaderGate &gate) -> QCoro::Task<> {
                             co_await LoaderGate::Awaiter{gate};
                         }(finish);
                     }});
    scene.typeAtEnd(QStringLiteral("b"));
    QsciScintilla *editor = scene.editor();
    ASSERT_NE(scene.page->view()->showContextMenu(editor->viewport()->mapToGlobal(QPoint(30, 30))), nullptr);
    scene.settle();
    // The bottom route, the page and the menu. Saving must take the menu away and leave the page,
    // so two remain.
    ASSERT_EQ(scene.navigator->routes().size(), 3U);
    scene.page->handleSave();
    scene.settle();
    EXPECT_EQ(scene.navigator->routes().size(), 2U);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(scene.page->isSaving());
    // A second save while the first runs does nothing.
    scene.page->handleSave();
    EXPECT_EQ(saves, 1);
    // childAt gives the widget a click at this point would reach. While the save runs it must not
    // be one inside the editor, so something has to lie over it.
    QWidget *under = scene.page->view()->childAt(QPoint(40, 100));
    ASSERT_NE(under, nullptr);
    EXPECT_FALSE(editor->isAncestorOf(under));
    finish.release(std::nullopt);
    scene.settle();
    EXPECT_FALSE(scene.page->isSaving());
}

TEST(EditorPage, LeavingADirtyPage)
{
    struct Case
    {
        const char *name;
        // nullopt stands for a page without onPop, which closes without asking even though it is
        // dirty.
        std::optional<bool> answer;
        bool closes;
    };
    const QList<Case> cases{{"onPop answers false", false, false},
                            {"onPop answers true", true, true},
                            {"no onPop", std::nullopt, true}};
    for (const Case &c : cases) {
        int asked = 0;
        EditorPageParams params{.title = QStringLiteral("T"), .content = QStringLiteral("a\n"), .readOnly = false};
        if (c.answer)
            params.onPop = [&asked, answer = *c.answer](QWidget *, const QString &,
                                                         const QString &content) -> QCoro::Task<bool> {
                ++asked;
                EXPECT_EQ(content, QStringLiteral("a\nz"));
                co_return answer;
            };
        PageScene scene(std::move(params));
        scene.typeAtEnd(QStringLiteral("z"));
        scene.navigator->maybePop();
        scene.settle();
        EXPECT_EQ(!scene.pageShown(), c.closes) << c.name;
        EXPECT_EQ(asked, c.answer ? 1 : 0) << c.name;
        // The page is touched only if it stayed open; after closing, the pointer may be null.
        if (!c.closes)
            EXPECT_EQ(scene.page->content(), QStringLiteral("a\nz")) << c.name;
    }
}

TEST(EditorPage, ALoaderWithoutTextClosesThePage)
{
    struct Case
    {
        const char *name;
        bool fail;
        qsizetype dialogs;
    };
    for (const Case &c : {Case{"nothing", false, 0}, Case{"a failure", true, 1}}) {
        LogCapture log;
        LoaderGate gate;
        PageScene scene({.title = QStringLiteral("Preview"), .loader = gate.loader()});
        ASSERT_TRUE(scene.pageShown()) << c.name;
        // The loader either throws or returns nullopt. Both close the page, but only the exception
        // brings up a message and writes one log line.
        gate.release(std::nullopt, c.fail);
        scene.settle();
        EXPECT_FALSE(scene.pageShown()) << c.name;
        EXPECT_EQ(scene.dialogs.recorded().messages().size(), c.dialogs) << c.name;
        if (c.dialogs > 0) {
            EXPECT_TRUE(scene.dialogs.recorded().messages().first().text.contains(QStringLiteral("the file is gone")));
            EXPECT_EQ(log.lines().filter(QStringLiteral("the file is gone")).size(), 1) << log.lines().join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(log.lines().filter(QStringLiteral("the file is gone")).isEmpty());
        }
    }
}

TEST(EditorPage, APreviewIsReadOnlyWithoutSave)
{
    LoaderGate gate;
    PageScene scene({.title = QStringLiteral("Preview"), .loader = gate.loader()});
    gate.release(QStringLiteral("x: 1\n"));
    scene.settle();
    EXPECT_TRUE(scene.page->isReadOnly());
    EXPECT_TRUE(scene.page->titleField()->isReadOnly());
    EXPECT_TRUE(scene.editor()->isReadOnly());
    // Replace mode is asked for and refused, since a read-only document cannot take replacements.
    scene.page->handleSearch(true);
    EXPECT_FALSE(scene.page->view()->findController()->replaceMode());
    scene.navigator->maybePop();
    scene.settle();
    EXPECT_FALSE(scene.pageShown());
}

TEST(EditorPage, TheMenuWritesSizeAndWrap)
{
    PageScene scene({.title = QStringLiteral("T"), .content = QStringLiteral("a\n"), .readOnly = false});
    // Fetches the items anew on each call, because checked and enabled describe the moment of the
    // call: the copy kept in size does not change after a press.
    auto find = [&](const QString &label) {
        for (const CommonPopupMenuItem &item : scene.page->menuItems())
            if (item.label == label)
                return item;
        ADD_FAILURE() << label.toStdString();
        return CommonPopupMenuItem{};
    };
    const CommonPopupMenuItem size = find(QStringLiteral("Size"));
    ASSERT_EQ(size.children.size(), 3);
    EXPECT_EQ(size.children[0].checked, true);
    size.children[2].onPressed();
    scene.settle();
    EXPECT_EQ(scene.scene.container().read(appSettingProvider).editorFontSize, EditorFontSize::extraLarge);
    EXPECT_EQ(scene.page->view()->settings().fontSize, EditorFontSize::extraLarge);
    EXPECT_EQ(find(QStringLiteral("Size")).children[2].checked, true);
    find(QStringLiteral("Word wrap")).onPressed();
    scene.settle();
    EXPECT_TRUE(scene.scene.container().read(appSettingProvider).editorLineWrap);
    EXPECT_EQ(scene.editor()->wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(find(QStringLiteral("Word wrap")).checked, true);
    EXPECT_FALSE(find(QStringLiteral("Undo")).enabled());
}

TEST(EditorPage, WithoutTheNativeLibraryOnlyTheTitleMakesItDirty)
{
    // Other tests load the native library into their process, so this one needs a process where
    // that has not happened.
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess();
    SaveLog saves;
    PageScene scene({.title = QStringLiteral("T"), .content = QStringLiteral("a\n"), .titleEditable = true,
                     .onSave = saves.onSave()},
                    false);
    EXPECT_TRUE(scene.page->view()->error().has_value());
    EXPECT_FALSE(scene.page->canSearch());
    EXPECT_FALSE(scene.page->barState().isDirty);
    scene.page->titleField()->setText(QStringLiteral("T2"));
    EXPECT_TRUE(scene.page->barState().isDirty);
    scene.page->handleSave();
    ASSERT_EQ(saves.calls.size(), 1);
    // With no editor to change it, the text saved is the one the page was given, next to the new
    // title.
    EXPECT_EQ(saves.calls[0], qMakePair(QStringLiteral("T2"), QStringLiteral("a\n")));
}

} // namespace editorpagetest

namespace editorpagetest {

TEST(EditorPage, ShortcutsSaveAndOpenTheFindPanel)
{
    SaveLog saves;
    PageScene scene({.title = QStringLiteral("T"), .content = QStringLiteral("a\n"), .onSave = saves.onSave()});
    scene.scene.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.scene.window()));
    scene.typeAtEnd(QStringLiteral("b"));
    QTest::keyClick(scene.editor(), Qt::Key_F, Qt::ControlModifier);
    scene.settle();
    EditorFindController *find = scene.page->view()->findController();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isActive());
    EXPECT_FALSE(find->replaceMode());
    // Sent to the find field and not to the editor, to show that the page's shortcuts also work
    // while the panel has the focus.
    QTest::keyClick(scene.page->view()->findPanel()->findField(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    scene.settle();
    EXPECT_TRUE(find->replaceMode());
    QTest::keyClick(scene.page->view()->findPanel()->findField(), Qt::Key_S, Qt::ControlModifier);
    scene.settle();
    ASSERT_EQ(saves.calls.size(), 1);
    EXPECT_EQ(saves.calls[0].second, QStringLiteral("a\nb"));
}

} // namespace editorpagetest
