/*
 * Draws the completion list in a real editor scene and checks its look, at rest and in motion. For
 * the still pictures, a table of cases is run through one helper that builds a scene, places the
 * caret, types and compares the window with a stored look, for each width and brightness. The
 * motion test turns animation on and drives the scene's clock by hand, so it can stop halfway
 * through a change and measure the card there. In both, the scene has to settle before its resting
 * state is used.
 */
#include "app/editor/editor_completion_controller.h"
#include "app/editor/editor_completion_popup.h"

#include "tests/editor/editor_test_support.h"

#include "platform/ui/motion/motion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace editorcompletionscreenstest {

using editortest::ViewScene;

// One state of the list to be pictured: the document, the place and text of the typing, and the
// keys pressed after it. The typing must leave the list open, or the picture is not taken.
struct Shot
{
    const char *name;
    Language language;
    QString content;
    // Where the caret goes before typing: the end of this text's first
    // occurrence (the document's end when empty).
    QString after;
    QString typed;
    int downs = 0;
    QStringList words = {};
};

// Takes four pictures of a case, two widths by two brightnesses, each in a new scene. A failed
// ASSERT returns from this function only, so the case's other pictures are skipped while the
// caller goes on to the next case.
void shoot(const Shot &shot)
{
    for (const int width : {1000, 400}) {
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            ViewScene scene({.content = shot.content, .language = shot.language}, QSize(width, 640), brightness);
            // The 400-pixel width gets the mobile settings and the 1000-pixel width the desktop
            // ones.
            scene.view->setSettings({.isMobile = width <= 600});
            scene.settle();
            QsciScintilla *editor = scene.editor();
            ASSERT_TRUE(editor);
            const QByteArray bytes = shot.content.toUtf8();
            // Scintilla wants a byte position, so both the search and the length are taken in
            // UTF-8. A text in `after` must occur in the content: indexOf gives -1 otherwise, and
            // the caret would land at an unrelated place.
            const long at = shot.after.isEmpty() ? long(bytes.size())
                                                 : long(bytes.indexOf(shot.after.toUtf8()) + shot.after.toUtf8().size());
            editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, at);
            // Has to come before the typing, which opens the list from the words known by then.
            scene.view->completionController()->setWords(shot.words);
            editortest::typeText(editor, shot.typed);
            for (int i = 0; i < shot.downs; ++i) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(editor, &down);
            }
            ASSERT_TRUE(scene.view->completionController()->isOpen()) << shot.name;
            scene.settle();
            // The name keeps the pictures of a case apart, as in "completion-keys-400-dark".
            scene.scene.expectLooksLike(QStringLiteral("%1-%2-%3").arg(
                QString::fromLatin1(shot.name), QString::number(width),
                brightness == colour::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
}

// The sample profile with an empty line at the end of its proxy entry.
QString profileWithGap()
{
    // QString::replace changes every occurrence, so each "udp: false" line in the sample gets an
    // empty line after it. The cases use the first one.
    return editortest::yamlDocument().replace(QStringLiteral("udp: false\n"), QStringLiteral("udp: false\n\n"));
}

QString longDocument()
{
    // One setting and 22 notes make 23 lines, which put the caret far down in the 640-pixel view.
    // The last line break matters: the typed "p" starts a line of its own and is not part of a
    // comment.
    QString text = QStringLiteral("mixed-port: 7890\n");
    for (int i = 0; i < 22; ++i)
        text += QStringLiteral("# note %1\n").arg(i);
    return text;
}

TEST(EditorCompletionScreens, TheListBesideTheCaret)
{
    // The four spaces before "p" put the new key at the depth of the proxy entry's other keys. An
    // empty `after` starts at the document's end. The ellipsis case passes a word too long for the
    // card next to a short one that also matches "na".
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

// The card changes its size and its colours over 200 ms on the frame ticker:
// a narrowing list shrinks the card through sizes between the two, always
// placed beside the caret, and a new look's colours are reached through
// colours between the two. Frames are saved for a person to look at.
TEST(EditorCompletionScreens, TheCardMovesToANewSizeAndANewLook)
{
    ViewScene scene({.content = profileWithGap(), .language = Language::yaml}, QSize(1000, 640),
                    colour::Brightness::light);
    // After the scene, which reduces motion for its own tests.
    ui::MotionScope motion(false);
    scene.settle();
    QsciScintilla *editor = scene.editor();
    ASSERT_TRUE(editor);
    const QByteArray bytes = profileWithGap().toUtf8();
    // 11 is the length of "udp: false" with its line break, so the caret lands at the start of the
    // added empty line.
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(bytes.indexOf("udp: false\n") + 11));
    editortest::typeText(editor, QStringLiteral("    p"));
    EditorCompletionController *controller = scene.view->completionController();
    ASSERT_TRUE(controller->isOpen());
    scene.settle();
    auto *popup = scene.view->findChild<EditorCompletionPopup *>(QStringLiteral("editorCompletionPopup"));
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isMoving()) << "the first showing is placed at once";
    const QSize before = popup->cardRect().size();

    editortest::typeText(editor, QStringLiteral("a"));
    ASSERT_TRUE(controller->isOpen());
    // targetSize() is where the card is heading and cardRect() where it is now. They differ from
    // the moment the list narrows until the movement ends.
    const QSize after = popup->targetSize();
    ASSERT_NE(after, before) << "the narrower list asks for another size";
    EXPECT_EQ(popup->cardRect().size(), before) << "nothing moves before the first frame";

    // Saves a frame without comparing it to anything. The folder is made first because
    // QImage::save does not create one.
    const auto save = [&scene](const QString &name) {
        const QString path = scene.scene.filesOf(name).actual;
        QDir().mkpath(QFileInfo(path).path());
        scene.scene.window().grab().toImage().save(path);
    };
    // Half of the 200 ms. Posted events are sent after each step of the clock, so that what the
    // frame queued is handled before the card is measured.
    scene.scene.clock().advance(100ms);
    QCoreApplication::sendPostedEvents();
    const QSize mid = popup->cardRect().size();
    EXPECT_TRUE(popup->isMoving());
    // Together these two say that the height has left its start but not reached its end: the
    // distance still to go is above zero and below the full one.
    EXPECT_GT(std::abs(mid.height() - after.height()), 0);
    EXPECT_LT(std::abs(mid.height() - after.height()), std::abs(before.height() - after.height()));
    save(QStringLiteral("completion-resize-frame"));
    // 100 + 120 = 220 ms, past the 200 ms, so the card must now have exactly its target size.
    scene.scene.clock().advance(120ms);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(popup->isMoving());
    EXPECT_EQ(popup->cardRect().size(), after);

    // The same point, just above the card's lower edge, is read in all three looks. That works
    // because the resize is over, so the card no longer changes under it.
    const QColor light = popup->grab().toImage().pixelColor(popup->cardRect().center().x(),
                                                             popup->cardRect().bottom() - 2);
    scene.scene.setBrightness(colour::Brightness::dark);
    // Sent before the clock moves, so that the popup can take up the new look first and the next
    // 100 ms count towards its change of colour.
    QCoreApplication::sendPostedEvents();
    scene.scene.clock().advance(100ms);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(popup->isMoving());
    const QColor mixed = popup->grab().toImage().pixelColor(popup->cardRect().center().x(),
                                                            popup->cardRect().bottom() - 2);
    save(QStringLiteral("completion-look-frame"));
    scene.scene.clock().advance(120ms);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(popup->isMoving());
    const QColor dark = popup->grab().toImage().pixelColor(popup->cardRect().center().x(),
                                                           popup->cardRect().bottom() - 2);
    // The halfway colour must lie strictly between the two ends; a card that switched at once
    // would make it equal to one of them.
    EXPECT_LT(dark.lightness(), mixed.lightness());
    EXPECT_LT(mixed.lightness(), light.lightness());
}

} // namespace editorcompletionscreenstest
