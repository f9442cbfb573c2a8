/*
 * Types into an editor until the completion list opens, then checks how the whole scene looks. The
 * test's table of cases goes one by one through shoot(), which builds a fresh scene for each
 * pairing of two widths and two brightnesses, so no caret, text or list carries over. Within a
 * scene the order counts: settings, caret, words, typing, Down keys, then the picture.
 */
#include "app/pages/editor/editor_completion_controller.h"
#include "app/pages/editor/editor_completion_popup.h"

#include "tests/pages/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace editorcompletionscreenstest {

using editortest::ViewScene;

struct Shot
{
    const char *name;
    Language language;
    QString content;
    // Where the caret goes before typing: the end of this text's first
    // occurrence (the document's end when empty).
    QString after;
    QString typed;
    // Down key presses sent after the typing, to move the selection in the open list.
    int downs = 0;
    QStringList words = {};
};

void shoot(const Shot &shot)
{
    for (const int width : {1000, 400}) {
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            ViewScene scene({.content = shot.content, .language = shot.language}, QSize(width, 640), brightness);
            // The width alone decides the layout: 400 is at most 600 and counts as mobile, 1000
            // does not.
            scene.view->setSettings({.isMobile = width <= 600});
            scene.settle();
            QsciScintilla *editor = scene.editor();
            ASSERT_TRUE(editor);
            // Scintilla positions are byte offsets into UTF-8 text, so the caret is worked out on
            // the encoded bytes and not on QString characters. With an empty `after`, "mode:
            // rule\n" puts it at 11. A text given in `after` has to occur in the content, as
            // indexOf answers -1 otherwise.
            const QByteArray bytes = shot.content.toUtf8();
            const long at = shot.after.isEmpty() ? long(bytes.size())
                                                 : long(bytes.indexOf(shot.after.toUtf8()) + shot.after.toUtf8().size());
            editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, at);
            scene.view->completionController()->setWords(shot.words);
            editortest::typeText(editor, shot.typed);
            for (int i = 0; i < shot.downs; ++i) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(editor, &down);
            }
            // A fatal failure leaves shoot() only; the test's loop still goes on to the next case.
            ASSERT_TRUE(scene.view->completionController()->isOpen()) << shot.name;
            scene.settle();
            // Each picture has its own name, such as "completion-keys-1000-light".
            scene.scene.expectLooksLike(QStringLiteral("%1-%2-%3").arg(
                QString::fromLatin1(shot.name), QString::number(width),
                brightness == colour::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
}

// The sample profile with an empty line at the end of its proxy entry.
QString profileWithGap()
{
    return editortest::yamlDocument().replace(QStringLiteral("udp: false\n"), QStringLiteral("udp: false\n\n"));
}

QString longDocument()
{
    QString text = QStringLiteral("mixed-port: 7890\n");
    for (int i = 0; i < 22; ++i)
        text += QStringLiteral("# note %1\n").arg(i);
    return text;
}

TEST(EditorCompletionScreens, TheListBesideTheCaret)
{
    const Shot shots[] = {
        {"completion-keys", Language::yaml, profileWithGap(), QStringLiteral("udp: false\n"), QStringLiteral("    p")},
        {"completion-selected", Language::yaml, profileWithGap(), QStringLiteral("udp: false\n"),
         QStringLiteral("    p"), 2},
        {"completion-above", Language::yaml, longDocument(), QString(), QStringLiteral("p")},
        {"completion-ellipsis", Language::yaml, QStringLiteral("mode: rule\n"), QString(),
         QStringLiteral("x-extra: na"),
         0,
         {QStringLiteral("name-of-a-very-long-configuration-word-that-does-not-fit-in-the-list"),
          QStringLiteral("name")}},
        {"completion-script", Language::javaScript,
         editortest::scriptDocument().replace(QStringLiteral("names });\n"), QStringLiteral("names });\n\n")),
         QStringLiteral("names });\n"),
         QStringLiteral("  names.f")},
    };
    for (const Shot &shot : shots)
        shoot(shot);
}

} // namespace editorcompletionscreenstest
