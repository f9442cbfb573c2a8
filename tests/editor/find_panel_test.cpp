/*
 * Drives an editor view's find panel through clicks, typing and key presses, then checks that the
 * panel, the find controller and the editor agree. Each test builds a Search, which opens a scene
 * with the given text, switches the panel on and settles the layout. Queries and replacements then
 * go in through the fields or straight into the controller, and the outcome is read back as
 * counter text, match lists, the selection and the document's content. Match positions are byte
 * offsets, not character counts.
 */
#include "app/widgets/buttons/buttons.h"

#include "tests/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace findpaneltest {

using editortest::ViewScene;

// Owns its scene, so a new Search brings a fresh document, panel and undo history. The settings
// are applied before the panel opens, and the closing settle means geometry can be read as soon as
// the constructor returns.
struct Search
{
    explicit Search(const QString &text, bool readOnly = false, bool mobile = false, bool replace = false)
        : scene({.content = text, .readOnly = readOnly})
    {
        scene.view->setSettings({.isMobile = mobile});
        scene.view->search(replace);
        scene.settle();
    }

    [[nodiscard]] FindPanel *panel() const { return scene.view->findPanel(); }
    [[nodiscard]] EditorFindController *find() const { return scene.view->findController(); }

    // Types into the focused field instead of calling setQuery, so the link from field to
    // controller is exercised too.
    void type(const QString &query)
    {
        panel()->findField()->setFocus();
        editortest::typeText(panel()->findField(), query);
        scene.settle();
    }

    ViewScene scene;
};

TEST(FindPanel, HeightsByLayoutAndReplaceMode)
{
    struct Case
    {
        bool mobile;
        bool readOnly;
        bool replace;
        int rows;
        int height;
    };
    // The first row takes 60 and each further row adds 52. Mobile adds one row and replace mode
    // another, so mobile with replace is 60 + 2 * 52 = 164. A read-only view ignores the replace
    // request, which is why its desktop case stays at one row.
    const QList<Case> cases{
        {false, false, false, 1, 60},  {false, false, true, 2, 112}, {true, false, false, 2, 112},
        {true, false, true, 3, 164},   {false, true, true, 1, 60},   {true, true, true, 2, 112},
    };
    for (const Case &c : cases) {
        Search search(QStringLiteral("a: 1\n"), c.readOnly, c.mobile, c.replace);
        FindPanel *panel = search.panel();
        ASSERT_NE(panel, nullptr);
        const QString name = QStringLiteral("mobile %1, read-only %2, replace %3").arg(c.mobile).arg(c.readOnly).arg(c.replace);
        EXPECT_EQ(panel->rows(), c.rows) << name.toStdString();
        EXPECT_EQ(panel->panelHeight(), c.height) << name.toStdString();
        // The extra 64 is the top padding the view has without a panel. While the panel is open it
        // covers that strip itself, so the view's own padding drops to 0 and the editor starts
        // right below the panel, at 60 + 64 = 124 for one row.
        EXPECT_EQ(panel->preferredHeight(), c.height + 64) << name.toStdString();
        EXPECT_EQ(panel->height(), c.height + 64) << name.toStdString();
        EXPECT_EQ(search.scene.view->topPadding(), 0) << name.toStdString();
        EXPECT_EQ(search.scene.editor()->y(), c.height + 64) << name.toStdString();
        EXPECT_EQ(panel->replaceModeButton()->isVisible(), !c.readOnly) << name.toStdString();
        EXPECT_EQ(panel->replaceField()->isVisible(), c.replace && !c.readOnly) << name.toStdString();
    }
}

TEST(FindPanel, TogglingReplaceGrowsAndShrinksThePanel)
{
    Search search(QStringLiteral("a: 1\n"));
    FindPanel *panel = search.panel();
    EXPECT_EQ(panel->panelHeight(), 60);
    panel->replaceModeButton()->click();
    search.scene.settle();
    EXPECT_EQ(panel->panelHeight(), 112);
    EXPECT_EQ(search.scene.editor()->y(), 112 + 64);
    panel->replaceModeButton()->click();
    search.scene.settle();
    EXPECT_EQ(panel->panelHeight(), 60);
    // Closing hands the 64 back to the view: the editor moves from 124 up to 64 and not to 0.
    panel->closeButton()->click();
    search.scene.settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(search.scene.view->topPadding(), 64);
    EXPECT_EQ(search.scene.editor()->y(), 64);
}

TEST(FindPanel, WithoutMatchesTheCounterReadsNoneAndTheActionsAreOff)
{
    Search search(QStringLiteral("alpha\nbeta\n"), false, false, true);
    search.type(QStringLiteral("gamma"));
    FindPanel *panel = search.panel();
    EXPECT_EQ(panel->counterText(), QStringLiteral("None"));
    // A button that is off has no press handler at all.
    for (Button *button : {panel->previousButton(), panel->nextButton(), panel->replaceButton(),
                           panel->replaceAllButton()})
        EXPECT_FALSE(button->hasOnPressed());
    // With a replacement set, Return in the replace field would have something to insert, so the
    // unchanged content shows that the lack of a match stops it.
    search.find()->setReplacement(QStringLiteral("x"));
    panel->replaceField()->setFocus();
    QTest::keyClick(panel->replaceField(), Qt::Key_Return);
    EXPECT_EQ(search.scene.view->content(), QStringLiteral("alpha\nbeta\n"));
    EXPECT_TRUE(panel->replaceField()->hasFocus());
}

TEST(FindPanel, CounterAndKeysStepThroughTheMatches)
{
    Search search(QStringLiteral("ab ab ab ab\n"));
    search.type(QStringLiteral("ab"));
    FindPanel *panel = search.panel();
    EXPECT_EQ(panel->counterText(), QStringLiteral("1/4"));
    struct Step
    {
        Qt::KeyboardModifiers modifiers;
        const char *counter;
    };
    // Return steps forward and Shift+Return back, wrapping at both ends: back from 1/4 gives 4/4,
    // and forward from there gives 1/4 again. The steps depend on each other, so their order
    // matters.
    for (const Step &step : {Step{Qt::NoModifier, "2/4"}, Step{Qt::NoModifier, "3/4"},
                             Step{Qt::ShiftModifier, "2/4"}, Step{Qt::ShiftModifier, "1/4"},
                             Step{Qt::ShiftModifier, "4/4"}, Step{Qt::NoModifier, "1/4"}}) {
        QTest::keyClick(panel->findField(), Qt::Key_Return, step.modifiers);
        EXPECT_EQ(panel->counterText(), QString::fromLatin1(step.counter));
        EXPECT_TRUE(panel->findField()->hasFocus());
    }
    // The editor's selection has to follow the counter. After the last step that is the first
    // "ab", bytes 0 to 2.
    const EditorMatch current = search.find()->matches()[search.find()->currentIndex()];
    EXPECT_EQ(search.scene.editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), current.start);
    EXPECT_EQ(search.scene.editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), current.end);
}

TEST(FindPanel, ALongPasteKeepsTheFirst256Characters)
{
    Search search(QStringLiteral("a\n"), false, false, true);
    const QString pasted(300, QLatin1Char('q'));
    // Both fields cut 300 pasted characters to 256, and the controller must hold the same
    // shortened text as the fields.
    for (QLineEdit *field : {search.panel()->findField(), search.panel()->replaceField()}) {
        QGuiApplication::clipboard()->setText(pasted);
        field->setFocus();
        field->clear();
        field->paste();
        EXPECT_EQ(field->text().size(), 256);
    }
    EXPECT_EQ(search.find()->query().size(), 256);
    EXPECT_EQ(search.find()->replacement().size(), 256);
}

TEST(FindPanel, EscapeInEitherFieldCloses)
{
    for (const bool inReplace : {false, true}) {
        // Escape closes the panel, so each field gets a Search of its own.
        Search search(QStringLiteral("a\n"), false, false, true);
        QLineEdit *field = inReplace ? search.panel()->replaceField() : search.panel()->findField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        search.scene.settle();
        EXPECT_FALSE(search.find()->isActive()) << inReplace;
        EXPECT_FALSE(search.panel()->isVisible()) << inReplace;
    }
}

// Every match QScintilla's own search walks to, as byte ranges.
QList<EditorMatch> qsciMatches(QsciScintilla *editor, const QString &query, bool regex, bool caseSensitive)
{
    // Reference result for the pattern test. Wrapping is off, so findNext fails after the last
    // match and the loop ends. The check on an unchanged start stops a search that no longer
    // advances, which would otherwise loop forever.
    QList<EditorMatch> found;
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0);
    bool more = editor->findFirst(query, regex, caseSensitive, false, false, true, 0, 0, false, false, true);
    while (more) {
        const int start = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
        const int end = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
        if (!found.isEmpty() && found.last().start == start)
            break;
        found.append({start, end});
        more = editor->findNext();
    }
    return found;
}

TEST(FindPanel, PatternsAndCaseFindWhatQScintillaFinds)
{
    struct Case
    {
        const char *query;
        bool regex;
        bool caseSensitive;
        int count;
    };
    const QString text = QStringLiteral("Port: 7890\nport: 7891\nPORT: 80\nname: põrt-1\n");
    // "P[oO]RT" with case on matches only PORT, since Port ends in small letters. "[0-9]+" finds
    // 7890, 7891, 80 and the 1 in the last line. The broken pattern "(" and "x*", which could
    // match only empty text here, must both give no matches.
    const QList<Case> cases{
        {"port", false, false, 3}, {"port", false, true, 1},     {"P[oO]RT", true, true, 1},
        {"[0-9]+", true, false, 4}, {"^p\\w+", true, false, 3},  {"põrt", false, false, 1},
        {"(", true, false, 0},      {"x*", true, false, 0},
    };
    for (const Case &c : cases) {
        // The toggles flip a state, so each case needs a new controller that starts with both
        // options off.
        Search search(text);
        if (c.regex)
            search.find()->toggleRegex();
        if (c.caseSensitive)
            search.find()->toggleCaseSensitive();
        search.find()->setQuery(QString::fromUtf8(c.query));
        const QList<EditorMatch> ours = search.find()->matches();
        EXPECT_EQ(ours.size(), c.count) << c.query;
        // Equality covers the ranges as well as the number. In "põrt" the õ takes two bytes in
        // UTF-8, so a range counted in characters would end one short.
        if (c.count > 0)
            EXPECT_EQ(ours, qsciMatches(search.scene.editor(), QString::fromUtf8(c.query), c.regex, c.caseSensitive))
                << c.query;
    }
}

TEST(FindPanel, ReplaceAllIsOneUndoStep)
{
    Search search(QStringLiteral("port: 1\nport: 2\nport: 3\n"), false, false, true);
    search.find()->toggleRegex();
    search.type(QStringLiteral("port: (\\d)"));
    search.find()->setReplacement(QStringLiteral("p-\\1"));
    ASSERT_EQ(search.find()->matches().size(), 3);
    search.panel()->replaceAllButton()->click();
    search.scene.settle();
    EXPECT_EQ(search.scene.view->content(), QStringLiteral("p-1\np-2\np-3\n"));
    // No "port: " is left after the replacement, so the new search over the changed text comes up
    // empty.
    EXPECT_EQ(search.panel()->counterText(), QStringLiteral("None"));
    EXPECT_EQ(search.scene.view->mirrorText(), search.scene.view->content());
    // A single undo restores all three lines and leaves nothing more to undo, so the replacements
    // were grouped. The matches are found again without retyping the query.
    search.scene.undo.undo();
    EXPECT_EQ(search.scene.view->content(), QStringLiteral("port: 1\nport: 2\nport: 3\n"));
    EXPECT_FALSE(search.scene.undo.canUndo());
    EXPECT_EQ(search.find()->matches().size(), 3);
}

TEST(FindPanel, ReplaceChangesTheCurrentMatchAndMovesOn)
{
    Search search(QStringLiteral("a a a\n"), false, false, true);
    search.type(QStringLiteral("a"));
    search.find()->setReplacement(QStringLiteral("bb"));
    search.panel()->replaceField()->setFocus();
    QTest::keyClick(search.panel()->replaceField(), Qt::Key_Return);
    EXPECT_EQ(search.scene.view->content(), QStringLiteral("bb a a\n"));
    // The old second match becomes the first of the two left. It starts at byte 3 because "bb " is
    // one byte longer than "a ".
    EXPECT_EQ(search.panel()->counterText(), QStringLiteral("1/2"));
    EXPECT_EQ(search.find()->matches().first().start, 3);
    EXPECT_TRUE(search.panel()->replaceField()->hasFocus());
}

TEST(FindPanel, AReadOnlyViewNeverReplaces)
{
    Search search(QStringLiteral("a a\n"), true, false, true);
    search.type(QStringLiteral("a"));
    EXPECT_FALSE(search.panel()->showsReplace());
    // Calls the controller directly, past the hidden replace row, so the refusal has to hold there
    // and not just in the panel.
    search.find()->setReplacement(QStringLiteral("b"));
    search.find()->replaceAll();
    search.find()->replace();
    EXPECT_EQ(search.scene.view->content(), QStringLiteral("a a\n"));
}

} // namespace findpaneltest
