/*
 * Tests the code view on its own: when the document is loaded, how edits, undo and compositions
 * reach the view's state, and what the context menu, the theme and the scroll hint show. Edits go
 * to the Scintilla widget as messages or key events, and the view's content(), mirrorText() and
 * flags are then compared with the expected text or with the editor itself. Positions given to
 * Scintilla count UTF-8 bytes while QString counts UTF-16 units, which matters wherever the text
 * is not plain ASCII.
 */
#include "app/editor/editor_styles.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/popups/popup.h"
#include "platform/ui/motion/motion.h"

#include "tests/editor/editor_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace editorviewtest {

using editortest::ViewScene;

QStringList labelsOf(const QList<CommonPopupMenuItem> &items)
{
    QStringList labels;
    for (const CommonPopupMenuItem &item : items)
        labels.append(item.label);
    return labels;
}

void rightClick(QsciScintilla *editor, QPoint at = QPoint(40, 20))
{
    // Sent to the viewport with the point in its own coordinates and on the screen, as a right
    // click of the mouse would arrive.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(editor->viewport(), &event);
}

void compose(QsciScintilla *editor, const QString &preedit)
{
    // Carries a preedit and no commit string, so the composition is still open when the event has
    // been handled.
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(editor, &event);
}

TEST(EditorView, ContentWaitsForTheRouteToSettleAndArrivesAtOnceAfterIt)
{
    tenlowtest::ensureInitialised();
    {
        // A route still moving in: the content waits.
        MotionScene motion;
        // The navigator takes its frames from the motion scene, so advance() decides how far the
        // route has moved in.
        ui::Navigator navigator(&motion.window, &motion.frames);
        navigator.resize(400, 300);
        motion.window.show();
        navigator.add(std::make_unique<ui::PageRoute>(new QWidget));
        int ready = 0;
        auto *view = new EditorView({.content = QStringLiteral("a: 1\n"), .onReady = [&ready] { ++ready; }});
        navigator.pushRoute(std::make_unique<TestRoute>(view));
        motion.advance(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->hasEditor());
        EXPECT_TRUE(view->isLoading());
        // content() already answers with the text it was given, although no editor holds it yet.
        EXPECT_EQ(view->content(), QStringLiteral("a: 1\n"));
        // Takes the route past the end of its transition. Only now does the editor appear, and
        // onReady is called once.
        motion.advance(std::chrono::milliseconds(1000));
        QCoreApplication::processEvents();
        ASSERT_TRUE(view->hasEditor());
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(view->content(), QStringLiteral("a: 1\n"));
    }
    {
        // A slow loader: settled first, the content later.
        int ready = 0;
        // The options hold no content, so the settled route alone does not bring up the editor;
        // setContent() supplies what is missing.
        ViewScene scene({.onReady = [&ready] { ++ready; }});
        EXPECT_FALSE(scene.view->hasEditor());
        EXPECT_TRUE(scene.view->isLoading());
        scene.view->setContent(QStringLiteral("b: 2\n"));
        scene.settle();
        ASSERT_TRUE(scene.view->hasEditor());
        EXPECT_FALSE(scene.view->isLoading());
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(scene.view->content(), QStringLiteral("b: 2\n"));
    }
}

TEST(EditorView, ACrLfDocumentLoadsWithLfAndIsNotModified)
{
    ViewScene scene({.content = QStringLiteral("a: 1\r\nb: 2\r\n")});
    ASSERT_TRUE(scene.view->hasEditor());
    EXPECT_EQ(scene.view->content(), QStringLiteral("a: 1\nb: 2\n"));
    // The text is compared after its line ends were changed, so turning CRLF into LF is not an
    // edit.
    EXPECT_FALSE(scene.view->isModified());
    // Two line breaks make three lines, since the empty one after the last break counts.
    EXPECT_EQ(scene.view->lineCount(), 3U);
    // Loading must not be an undo step, or the user could undo the document away.
    EXPECT_FALSE(scene.undo.canUndo());
}

TEST(EditorView, IsModifiedByLengthTextAndComposition)
{
    ViewScene scene({.content = QStringLiteral("name: x\n")});
    QsciScintilla *editor = scene.editor();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Position 6 lies just before the x, so typing y gives "name: yx".
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 6);
    editortest::typeText(editor, QStringLiteral("y"));
    EXPECT_TRUE(scene.view->isModified());
    EXPECT_TRUE(scene.undo.canUndo());
    // Same length, other text.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 7, 8);
    editor->SendScintilla(QsciScintillaBase::SCI_CLEAR);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 6, 7);
    editor->SendScintilla(QsciScintillaBase::SCI_CLEAR);
    // Both letters are gone by now: first the x at 7, then the y at 6. The z brings the text back
    // to its loaded length, so comparing lengths alone would miss the change.
    editortest::typeText(editor, QStringLiteral("z"));
    EXPECT_EQ(scene.view->content(), QStringLiteral("name: z\n"));
    EXPECT_TRUE(scene.view->isModified());
    // Undone back to the loaded text.
    while (scene.undo.canUndo())
        scene.undo.undo();
    EXPECT_EQ(scene.view->content(), QStringLiteral("name: x\n"));
    EXPECT_FALSE(scene.view->isModified());
    // An open composition counts, and committing keeps its text.
    compose(editor, QStringLiteral("ni"));
    EXPECT_TRUE(scene.view->hasComposition());
    EXPECT_TRUE(scene.view->isModified());
    scene.view->commitComposition();
    EXPECT_FALSE(scene.view->hasComposition());
    EXPECT_TRUE(scene.view->content().contains(QStringLiteral("ni")));
    EXPECT_EQ(scene.view->mirrorText(), scene.view->content());
}

TEST(EditorView, NewContentReloadsWithTheCaretAtTheStartAndNoUndo)
{
    ViewScene scene({.content = QStringLiteral("first: 1\n")});
    QsciScintilla *editor = scene.editor();
    ASSERT_NE(editor, nullptr);
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    editortest::typeText(editor, QStringLiteral("more: 2"));
    ASSERT_TRUE(scene.undo.canUndo());
    // The typed line is still unsaved here; new content replaces it all the same.
    scene.view->setContent(QStringLiteral("second: 2\r\nthird: 3\n"));
    // Not in the middle of the change: after the frame.
    EXPECT_EQ(scene.view->content(), QStringLiteral("first: 1\nmore: 2"));
    scene.settle();
    EXPECT_EQ(scene.view->content(), QStringLiteral("second: 2\nthird: 3\n"));
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
    EXPECT_FALSE(editor->hasSelectedText());
    // The history goes with the old document, otherwise an undo would bring its text into the new
    // one.
    EXPECT_FALSE(scene.undo.canUndo());
    EXPECT_FALSE(scene.view->isModified());
    EXPECT_EQ(scene.view->mirrorText(), scene.view->content());
}

TEST(EditorView, TheRopeMirrorsEveryEdit)
{
    // In UTF-8 the accented letters take two bytes and the emoji four, but in a QString they are
    // one and two units. A mirror that mixed up the two counts would drift away from the editor.
    ViewScene scene({.content = QStringLiteral("héllo: wörld\nnext: 😀 line\n")});
    QsciScintilla *editor = scene.editor();
    ASSERT_NE(editor, nullptr);
    struct Step
    {
        const char *what;
        std::function<void()> edit;
    };
    const std::vector<Step> steps{
        {"type after a two-byte character", [&] {
             // Byte 3 is the place right after the é: one byte for h and two for é.
             editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 3);
             editortest::typeText(editor, QStringLiteral("x"));
         }},
        {"new line after the emoji", [&] {
             editor->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 1);
             editor->SendScintilla(QsciScintillaBase::SCI_LINEEND);
             QTest::keyClick(editor, Qt::Key_Return);
             editortest::typeText(editor, QStringLiteral("ü"));
         }},
        {"delete across a line break", [&] {
             // With the x typed before, the first line is 16 bytes long including its break. The
             // range starts before the ö at 10 and ends after "next" at 20, so the two lines
             // become one.
             editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 10, 20);
             editor->SendScintilla(QsciScintillaBase::SCI_CLEAR);
         }},
        {"backspace an emoji", [&] {
             const QString text = editor->text();
             // Adding 2 steps over the surrogate pair in QString units, then the text up to there
             // is measured in UTF-8. After the deletion above that is 13 units but 16 bytes, and
             // Scintilla needs the bytes.
             const int at = int(text.left(text.indexOf(QStringLiteral("😀")) + 2).toUtf8().size());
             editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, at);
             QTest::keyClick(editor, Qt::Key_Backspace);
         }},
        {"undo", [&] { editor->undo(); }},
        {"redo", [&] { editor->redo(); }},
        {"select all and replace", [&] {
             // Typing over a selection removes the old text and inserts the new one, and the
             // mirror has to follow both.
             editor->selectAll(true);
             editortest::typeText(editor, QStringLiteral("k"));
         }},
    };
    editor->setFocus();
    // The steps share one document and build on each other, so changing their order would change
    // what the byte positions above point at. Comparing after each step names the one that broke
    // the mirror.
    for (const Step &step : steps) {
        step.edit();
        EXPECT_EQ(scene.view->mirrorText(), editor->text()) << step.what;
        EXPECT_EQ(scene.view->lineCount(), quint64(editor->lines())) << step.what;
    }
}

TEST(EditorView, SwitchingTheThemeRecoloursTextAndBackgroundAtOnce)
{
    ViewScene scene({.content = editortest::yamlDocument()});
    QsciScintilla *editor = scene.editor();
    ASSERT_NE(editor, nullptr);
    // Asks Scintilla for the colours it draws with, so the check covers what has reached the
    // widget and not just the theme.
    auto paper = [&] { return QColor(QRgb(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 0))); };
    auto ink = [&] { return QColor(QRgb(editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, 9))); };
    // Scintilla keeps colours as BGR.
    auto rgb = [](QColor bgr) { return QColor(bgr.blue(), bgr.green(), bgr.red()); };
    const colour::ColorScheme light = scene.scene.look().scheme();
    EXPECT_EQ(rgb(paper()), QColor::fromRgba(light.surface).toRgb());
    EXPECT_EQ(rgb(ink()), QColor::fromRgba(light.onSurface).toRgb());
    // The document stays open and no new content is set; the same styles are read again and must
    // have taken the dark scheme.
    scene.scene.setBrightness(colour::Brightness::dark);
    scene.settle();
    const colour::ColorScheme dark = scene.scene.look().scheme();
    EXPECT_EQ(rgb(paper()), QColor::fromRgba(dark.surface).toRgb());
    EXPECT_EQ(rgb(ink()), QColor::fromRgba(dark.onSurface).toRgb());
}

TEST(EditorView, ContextMenuItemsFollowSelectionAndReadOnly)
{
    struct Case
    {
        const char *name;
        bool readOnly;
        QString content;
        int selectFrom;
        // Equal ends mean no selection. "a: 1\n" is five bytes long, so 0 to 5 covers all of it
        // and "Select all" is no longer offered.
        int selectTo;
        QStringList labels;
    };
    const QList<Case> cases{
        {"editable, no selection", false, QStringLiteral("a: 1\n"), 0, 0, {"Paste", "Select all"}},
        {"editable, a selection", false, QStringLiteral("a: 1\n"), 0, 1, {"Cut", "Copy", "Paste", "Select all"}},
        {"editable, all selected", false, QStringLiteral("a: 1\n"), 0, 5, {"Cut", "Copy", "Paste"}},
        {"read-only, a selection", true, QStringLiteral("a: 1\n"), 0, 1, {"Copy", "Select all"}},
        {"read-only, no selection", true, QStringLiteral("a: 1\n"), 0, 0, {"Select all"}},
        {"read-only, empty", true, QString(), 0, 0, {}},
    };
    for (const Case &c : cases) {
        ViewScene scene({.content = c.content, .readOnly = c.readOnly});
        QsciScintilla *editor = scene.editor();
        ASSERT_NE(editor, nullptr) << c.name;
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, c.selectFrom, c.selectTo);
        EXPECT_EQ(labelsOf(scene.view->contextMenuItems()), c.labels) << c.name;
        rightClick(editor);
        scene.settle();
        // With no items to show, a right click must not open an empty popup or push a route for
        // it.
        EXPECT_EQ(scene.view->contextMenu() != nullptr, !c.labels.isEmpty()) << c.name;
        EXPECT_EQ(scene.navigator->routes().size(), c.labels.isEmpty() ? 1U : 2U) << c.name;
    }
}

TEST(EditorView, AnOpenContextMenuClosesOnTypingSelectionOrFocusLoss)
{
    struct Case
    {
        const char *name;
        std::function<void(ViewScene &)> act;
    };
    const QList<Case> cases{
        {"typing", [](ViewScene &s) { editortest::typeText(s.editor(), QStringLiteral("q")); }},
        {"moving the selection",
         [](ViewScene &s) { s.editor()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 1, 3); }},
        {"composing", [](ViewScene &s) { compose(s.editor(), QStringLiteral("k")); }},
        {"clicking elsewhere", [](ViewScene &s) {
             // Another field taking the focus has the same effect on the editor as a click on it.
             // The window is its parent and deletes it.
             auto *elsewhere = new QLineEdit(&s.scene.window());
             elsewhere->show();
             elsewhere->setFocus();
             QCoreApplication::processEvents();
         }},
    };
    for (const Case &c : cases) {
        ViewScene scene({.content = QStringLiteral("alpha: 1\nbeta: 2\n")});
        QsciScintilla *editor = scene.editor();
        ASSERT_NE(editor, nullptr);
        // The editor needs the focus before it can lose it, and Qt gives the focus to a widget
        // only in an active window.
        scene.scene.window().activateWindow();
        editor->setFocus();
        QCoreApplication::processEvents();
        rightClick(editor);
        scene.settle();
        ASSERT_NE(scene.view->contextMenu(), nullptr) << c.name;
        ASSERT_EQ(scene.navigator->routes().size(), 2U) << c.name;
        c.act(scene);
        scene.settle();
        EXPECT_EQ(scene.navigator->routes().size(), 1U) << c.name;
    }
}

TEST(EditorView, CutCopyPasteAndSelectAllFromTheMenu)
{
    ViewScene scene({.content = QStringLiteral("alpha: 1\n")});
    QsciScintilla *editor = scene.editor();
    ASSERT_NE(editor, nullptr);
    // Fetches the items for each choice, because they follow the selection of the moment; a label
    // that is not offered fails the test.
    auto choose = [&](const QString &label) {
        for (const CommonPopupMenuItem &item : scene.view->contextMenuItems())
            if (item.label == label)
                return item.onPressed();
        ADD_FAILURE() << "no " << label.toStdString();
    };
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0, 5);
    choose(QStringLiteral("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
    EXPECT_EQ(scene.view->content(), QStringLiteral("alpha: 1\n"));
    // Copying left the selection in place, so Cut takes the same five letters and puts them on the
    // clipboard again.
    choose(QStringLiteral("Cut"));
    EXPECT_EQ(scene.view->content(), QStringLiteral(": 1\n"));
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    choose(QStringLiteral("Paste"));
    EXPECT_EQ(scene.view->content(), QStringLiteral(": 1\nalpha"));
    EXPECT_EQ(scene.view->mirrorText(), scene.view->content());
    choose(QStringLiteral("Select all"));
    EXPECT_EQ(editor->selectedText(), scene.view->content());
    EXPECT_EQ(labelsOf(scene.view->contextMenuItems()),
              QStringList({QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")}));
}

TEST(EditorView, WithoutTheNativeLibraryTheViewIsUnavailable)
{
    // Needs a process in which no earlier test has loaded the native library.
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess();
    ViewScene scene({.content = QStringLiteral("a: 1\n")}, QSize(1000, 640), colour::Brightness::light, false);
    scene.settle();
    EXPECT_FALSE(scene.view->hasEditor());
    // A failed start counts as finished: were it still loading, the cover would stay up in place
    // of the notice.
    EXPECT_FALSE(scene.view->isLoading());
    ASSERT_TRUE(scene.view->error().has_value());
    EXPECT_TRUE(scene.view->error()->contains(QStringLiteral("TenlowLib is not initialized")));
    ASSERT_NE(scene.view->unavailable(), nullptr);
    EXPECT_EQ(scene.view->unavailable()->content().title, QStringLiteral("Editor unavailable"));
    EXPECT_FALSE(scene.view->isModified());
    // The page may still ask for a search in this state; the call has to return without making a
    // find controller.
    scene.view->search(true);
    EXPECT_EQ(scene.view->findController(), nullptr);
}

TEST(EditorView, ScrollHintReadsLineOfLines)
{
    // 200 lines, each ending in a break, and the empty line after the last one give the 201 in the
    // hint.
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("key%1: %1\n").arg(i);
    ViewScene scene({.content = text}, QSize(400, 400));
    ASSERT_TRUE(scene.view->hasEditor());
    // The argument is the scroll position, from 0 at the top to 1 at the end, and the hint names
    // the first line in view.
    EXPECT_EQ(scene.view->scrollHint(0), QStringLiteral("1 / 201"));
    // Only the kit's bar shows, also after the editor lays out its bars again.
    scene.view->setSettings({.lineWrap = true});
    scene.view->setSettings({.lineWrap = false});
    scene.settle();
    EXPECT_FALSE(scene.editor()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scene.editor()->horizontalScrollBar()->isVisible());
    ASSERT_NE(scene.view->scrollbar(), nullptr);
    EXPECT_TRUE(scene.view->scrollbar()->bar()->isVisible());
    const std::optional<QString> end = scene.view->scrollHint(1);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->endsWith(QStringLiteral(" / 201")));
    QsciScintilla *editor = scene.editor();
    // Read from the editor because it depends on the font and the window's height.
    const int onScreen = int(editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    // At the end the last line sits at the bottom, so the first one in view is the total less the
    // lines on screen, plus one: with 20 on screen that would be 201 - 20 + 1 = 182.
    EXPECT_EQ(end->section(QLatin1Char(' '), 0, 0).toInt(), 201 - onScreen + 1)
        << editor->verticalScrollBar()->maximum() << " " << editor->verticalScrollBar()->pageStep() << " "
        << editor->height() << " " << editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0);
}

} // namespace editorviewtest
