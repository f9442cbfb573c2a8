/*
 * Checks completion in the editor from the pure text helpers up to the popup a user sees. The
 * first tests call snippet expansion and edit merging directly with tables of cases. The others
 * build a real editor scene, place the caret by byte position, send key events to the editor and
 * then read back the controller's result, the popup and the document. Typing has to come after the
 * caret is placed, since the request is built from the caret's line and column. Each scene is
 * built anew inside its test, so no text or undo history passes from one test to the next.
 */
#include "app/editor_schema/clash_completion_source.h"
#include "app/editor/editor_completion_controller.h"
#include "app/editor/editor_completion_popup.h"

#include "tests/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <QAccessible>

using editortest::ViewScene;

namespace editorcompletiontest {

TEST(EditorCompletionSnippet, ExpandsEscapesCaretLineBreaksAndTabs)
{
    // The caret is an offset into the expanded text, not into the snippet: "AND,(($0))" loses its
    // marker and leaves the caret at 6, just after "AND,((".
    struct Case
    {
        QString snippet;
        ExpandedSnippet expanded;
    };
    // A line break adds the caret line's indent, and a tab adds one more step. In "alpn:\n  \t- "
    // the second line gets two spaces of indent, its own two and two for the tab, so the caret
    // ends at 6 + 6 + 2 = 14. Without a $0 the caret goes to the end. A backslash keeps the next
    // character as plain text, so an escaped dollar sign places no caret.
    const Case cases[] = {
        {QStringLiteral("allow-lan: "), {QStringLiteral("allow-lan: "), 11}},
        {QStringLiteral("AND,(($0))"), {QStringLiteral("AND,(())"), 6}},
        {QStringLiteral("dns:\n\t"), {QStringLiteral("dns:\n    "), 9}},
        {QStringLiteral("alpn:\n  \t- "), {QStringLiteral("alpn:\n      - "), 14}},
        {QStringLiteral("a\\$b\\}\\\\c$0"), {QStringLiteral("a$b}\\c"), 6}},
    };
    for (const Case &c : cases) {
        // The caret line's indent is two spaces; a tab is two more.
        const ExpandedSnippet got = expandSnippet(c.snippet, QStringLiteral("  "), QStringLiteral("  "));
        EXPECT_EQ(got.text.toStdString(), c.expanded.text.toStdString());
        EXPECT_EQ(got.caret, c.expanded.caret) << c.snippet.toStdString();
    }
}

TEST(EditorCompletionSnippet, EditsAfterAVersionMergeIntoOneRange)
{
    const auto log = [](std::initializer_list<CompletionEdit> edits) { return std::deque<CompletionEdit>(edits); };
    struct Case
    {
        const char *name;
        std::deque<CompletionEdit> edits;
        qint64 since;
        std::optional<CompletionChange> change;
    };
    const Case cases[] = {
        {"one line typed", log({{5, {3, 1, 1}}}), 4, CompletionChange{3, 1, 1}},
        {"the same line again", log({{5, {3, 1, 1}}, {6, {3, 1, 1}}}), 4, CompletionChange{3, 1, 1}},
        {"a line break then the new line", log({{5, {3, 1, 2}}, {6, {4, 1, 1}}}), 4, CompletionChange{3, 1, 2}},
        {"two lines apart", log({{5, {3, 1, 1}}, {6, {8, 1, 1}}}), 4, CompletionChange{3, 6, 6}},
        {"a join above an earlier edit", log({{5, {8, 1, 1}}, {6, {2, 2, 1}}}), 4, CompletionChange{2, 7, 6}},
        {"only the edits after the version", log({{5, {1, 1, 1}}, {6, {9, 1, 1}}}), 5, CompletionChange{9, 1, 1}},
        {"the log does not reach back", log({{5, {3, 1, 1}}}), 3, std::nullopt},
        {"a gap in the log", log({{5, {3, 1, 1}}, {7, {3, 1, 1}}}), 4, std::nullopt},
        {"nothing since", log({{5, {3, 1, 1}}}), 5, std::nullopt},
    };
    // The last logged version stands for the document's current one, so "nothing since" is the
    // case where both versions are 5.
    for (const Case &c : cases)
        EXPECT_EQ(mergeEdits(c.edits, c.since, c.edits.back().version), c.change) << c.name;
}

namespace {

// An editor scene with short names for what a user does at the keyboard and for what the
// completion list then holds.
struct Typed
{
    // The content is put into the options before the scene is built from them, so the view starts
    // with the text and the undo history has no step for it.
    explicit Typed(const QString &content, EditorViewOptions options = {})
        : scene([&] {
            options.content = content;
            return options;
        }())
    {
    }

    [[nodiscard]] QsciScintilla *editor() const { return scene.editor(); }
    [[nodiscard]] EditorCompletionController *completion() const { return scene.view->completionController(); }

    // Scintilla counts positions in UTF-8 bytes, so a position taken from a QString is right only
    // while the text before it is ASCII.
    void caretAt(long position) const { editor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position); }
    void caretAtEnd() const { caretAt(editor()->length()); }
    void type(const QString &text) const { editortest::typeText(editor(), text); }
    // The key goes to the editor, not to the popup, so the list's keys work only if the editor
    // hands them on to the controller. sendEvent returns after the event is handled, so the result
    // can be checked at once.
    void press(int key) const
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(editor(), &press);
    }
    // Gives an empty list both when the view has no controller and when there is no result, so
    // value(0) on it is an empty string rather than a crash.
    [[nodiscard]] QStringList labels() const
    {
        QStringList out;
        if (completion() && completion()->result()) {
            for (const CompletionSuggestion &suggestion : completion()->result()->suggestions)
                out.append(suggestion.label);
        }
        return out;
    }
    // Needs a controller, unlike labels(). The text comes from the controller's own request, so
    // this also checks that the request follows the caret after an accepted entry.
    [[nodiscard]] QString caretLineBefore() const
    {
        const CompletionRequest request = completion()->request();
        return request.lineText.left(request.column);
    }

    ViewScene scene;
};

} // namespace

TEST(EditorCompletionController, TypingOpensTheListAndReturnOrTabAccepts)
{
    // A new scene for each key, since accepting an entry changes the document.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
        Typed typed(QStringLiteral("mode: rule\n"));
        ASSERT_TRUE(typed.completion());
        typed.caretAtEnd();
        typed.type(QStringLiteral("allow-l"));
        ASSERT_TRUE(typed.completion()->isOpen());
        EXPECT_EQ(typed.labels().value(0), QStringLiteral("allow-lan"));
        EditorCompletionPopup *popup = typed.completion()->popup();
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->objectName(), QStringLiteral("editorCompletionPopup"));
        // The card's rectangle is in the popup's coordinates; moving it by the popup's position
        // gives the view's, where the whole card must fit.
        EXPECT_TRUE(typed.scene.view->rect().contains(popup->cardRect().translated(popup->pos())));
        typed.press(key);
        EXPECT_FALSE(typed.completion()->isOpen());
        // The typed "allow-l" is replaced, not added to, and the inserted text is longer than the
        // label: it brings the colon and a space, so the value can be typed right away.
        EXPECT_EQ(typed.scene.view->content(), QStringLiteral("mode: rule\nallow-lan: "));
        EXPECT_EQ(typed.caretLineBefore(), QStringLiteral("allow-lan: "));
        typed.type(QStringLiteral("true"));
        EXPECT_EQ(typed.scene.view->content(), QStringLiteral("mode: rule\nallow-lan: true"));
    }
}

TEST(EditorCompletionController, ArrowsMoveTheSelectionAndEscapeClosesBeforeTheWindowsShortcuts)
{
    Typed typed(QStringLiteral("mode: rule\n"));
    typed.caretAtEnd();
    typed.type(QStringLiteral("p"));
    ASSERT_TRUE(typed.completion()->isOpen());
    const QStringList labels = typed.labels();
    ASSERT_GE(labels.size(), 2);
    // Up on the first row stays there and does not wrap round to the last.
    typed.press(Qt::Key_Up);
    EXPECT_EQ(typed.completion()->selected(), 0);
    typed.press(Qt::Key_Down);
    EXPECT_EQ(typed.completion()->selected(), 1);
    EXPECT_EQ(typed.completion()->popup()->content().selected, 1);

    // Qt sends ShortcutOverride before a key press, and accepting it keeps the key from firing a
    // shortcut. The event starts out ignored, so only a handler can have accepted it.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    shortcut.ignore();
    QCoreApplication::sendEvent(typed.editor(), &shortcut);
    EXPECT_TRUE(shortcut.isAccepted());
    typed.press(Qt::Key_Escape);
    EXPECT_FALSE(typed.completion()->isOpen());
    EXPECT_FALSE(typed.completion()->popup()->isVisible());
    EXPECT_EQ(typed.scene.view->content(), QStringLiteral("mode: rule\np"));
    EXPECT_TRUE(typed.scene.view->isVisible());

    // A caret moved sideways closes the list; Backspace asks again.
    typed.type(QStringLiteral("r"));
    ASSERT_TRUE(typed.completion()->isOpen());
    typed.press(Qt::Key_Left);
    EXPECT_FALSE(typed.completion()->isOpen());
    typed.caretAtEnd();
    typed.type(QStringLiteral("o"));
    ASSERT_TRUE(typed.completion()->isOpen());
    typed.press(Qt::Key_Backspace);
    EXPECT_TRUE(typed.completion()->isOpen());
    // The text was "pr", then "pro", and Backspace brought it back to "pr". The list stays open
    // with the shorter prefix.
    EXPECT_EQ(typed.completion()->result()->prefix, QStringLiteral("pr"));
}

TEST(EditorCompletionController, SnippetsPlaceTheCaretAndUndoInOneStep)
{
    {
        Typed typed(QStringLiteral("mode: rule\n"));
        typed.caretAtEnd();
        typed.type(QStringLiteral("dn"));
        ASSERT_EQ(typed.labels().value(0), QStringLiteral("dns"));
        typed.press(Qt::Key_Return);
        EXPECT_EQ(typed.scene.view->content(), QStringLiteral("mode: rule\ndns:\n  "));
        EXPECT_EQ(typed.caretLineBefore(), QStringLiteral("  "));
    }
    Typed typed(QStringLiteral("rules:\n  - \n  - MATCH,DIRECT\n"));
    // Byte 11 is just after the empty item's dash and space: "rules:" and its line break take 7
    // bytes, "  - " takes 4.
    typed.caretAt(11);
    typed.type(QStringLiteral("AND"));
    ASSERT_EQ(typed.labels().value(0), QStringLiteral("AND"));
    typed.press(Qt::Key_Return);
    EXPECT_EQ(typed.scene.view->content(), QStringLiteral("rules:\n  - AND,(())\n  - MATCH,DIRECT\n"));
    EXPECT_EQ(typed.caretLineBefore(), QStringLiteral("  - AND,(("));
    // One undo takes back the whole accepted snippet but leaves the typed "AND", so accepting must
    // be a single undo step apart from the typing before it.
    typed.scene.undo.undo();
    EXPECT_EQ(typed.scene.view->content(), QStringLiteral("rules:\n  - AND\n  - MATCH,DIRECT\n"));
}

TEST(EditorCompletionController, TheChangedRangeOfALineEditKeepsTheNames)
{
    Typed typed(editortest::yamlDocument());
    // The cast reaches the source's read counter; the test stops here if the view uses another
    // kind of source.
    const auto source = std::dynamic_pointer_cast<ClashCompletionSource>(typed.scene.view->completionSource());
    ASSERT_TRUE(source);
    // A new rule line above the last one, typed up to its target.
    const QString text = typed.scene.view->content();
    typed.caretAt(long(text.toUtf8().indexOf("  - MATCH")));
    typed.type(QStringLiteral("- DOMAIN,a,A"));
    ASSERT_EQ(typed.labels().value(0), QStringLiteral("Auto")) << typed.labels().join(u' ').toStdString();
    // Taken once the list is open, so the first reading of the names is already counted and any
    // later one would show.
    const int reads = source->namesReads();
    const qint64 before = typed.completion()->request().version;
    const int row = typed.completion()->request().caretLine;
    typed.type(QStringLiteral("u"));
    // One typed letter replaces one line by one line. Such an edit must not cause the names to be
    // read again, though the list itself is made anew.
    EXPECT_EQ(typed.completion()->changedSince(before), (CompletionChange{row, 1, 1}));
    EXPECT_EQ(typed.labels().value(0), QStringLiteral("Auto"));
    EXPECT_EQ(source->namesReads(), reads);
    // A reload: nothing older can be told apart.
    typed.scene.view->setContent(QStringLiteral("mode: rule\n"));
    typed.scene.settle();
    EXPECT_EQ(typed.completion()->changedSince(before), std::nullopt);
}

TEST(EditorCompletionController, NoListWhenReadOnlyOrJson)
{
    // "{}" is an empty mapping in YAML and JSON alike, so only the language and the read-only flag
    // decide. Either one means that no controller and no popup are created at all, not just that
    // the list stays shut.
    for (const auto &[language, readOnly] : {std::pair{Language::yaml, true}, std::pair{Language::json, false}}) {
        Typed typed(QStringLiteral("{}\n"), {.language = language, .readOnly = readOnly});
        typed.caretAtEnd();
        typed.type(QStringLiteral("allow-l"));
        EXPECT_EQ(typed.completion(), nullptr);
        EXPECT_EQ(typed.scene.view->findChild<QWidget *>(QStringLiteral("editorCompletionPopup")), nullptr);
    }
}

TEST(EditorCompletionController, TheColumnCountsUtf16UnitsOnAWideLine)
{
    Typed typed(QStringLiteral("x-extra: 東京🍣 al\n"));
    // The caret is set in bytes but the request counts UTF-16 units. Up to the caret there are 22
    // bytes (9 + 6 + 4 + 3) and 16 units (9 + 2 + 2 + 3), as the emoji takes two units.
    typed.caretAt(long(QStringLiteral("x-extra: 東京🍣 al").toUtf8().size()));
    const CompletionRequest request = typed.completion()->request();
    EXPECT_EQ(request.column, QStringLiteral("x-extra: 東京🍣 al").size());
    EXPECT_EQ(request.lineText, QStringLiteral("x-extra: 東京🍣 al"));
    // The words are set before the next letter, because it is typing that asks for the list. With
    // "p" the prefix becomes "alp", which "alpha" matches only if the column was counted rightly.
    typed.completion()->setWords({QStringLiteral("alpha")});
    typed.type(QStringLiteral("p"));
    EXPECT_EQ(typed.labels(), QStringList{QStringLiteral("alpha")});
}

} // namespace editorcompletiontest

namespace editorcompletiontest {

TEST(EditorCompletionController, TheListReadsAsAListOfItsRows)
{
    Typed typed(QStringLiteral("mode: rule\n"));
    typed.caretAtEnd();
    typed.type(QStringLiteral("allow-l"));
    typed.press(Qt::Key_Down); // one entry only: stays on it
    EditorCompletionPopup *popup = typed.completion()->popup();
    // Asks for the interface as a screen reader would, so the rows must be reported by the popup
    // although they are checked here without any child widgets.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(popup);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), int(typed.completion()->result()->suggestions.size()));
    QAccessibleInterface *row = list->child(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("allow-lan"));
    EXPECT_EQ(row->text(QAccessible::Description), QStringLiteral("true | false"));
    EXPECT_TRUE(row->state().selected);
    EXPECT_EQ(list->indexOfChild(row), 0);
    // Accessible rectangles are in screen coordinates, so the popup's own area is mapped to the
    // screen before the two are compared.
    EXPECT_TRUE(QRect(popup->mapToGlobal(QPoint(0, 0)), popup->size()).contains(row->rect().center()));
}

} // namespace editorcompletiontest
