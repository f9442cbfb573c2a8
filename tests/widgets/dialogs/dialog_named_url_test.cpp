#include "app/widgets/dialogs/dialog.h"

#include "tests/support/await_task.h"
#include "tests/widgets/dialogs/dialog_test_support.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace namedurltest {

void paste(TextFormField *field, const QString &text)
{
    if (QPlainTextEdit *multi = field->multiLineEditor())
        multi->insertPlainText(text);
    else
        QTest::keyClicks(field->editor(), text);
}

} // namespace namedurltest

using namespace dialogtest;
using namespace namedurltest;

TEST(NamedUrlDialog, TheBatchPreviewIssuesAndSubmit)
{
    struct Case
    {
        const char *name;
        QString text;
        int added;
        int skipped;
        int issueLines;
        QString firstIssue;
        bool canSubmit;
    };
    const QString tooLong = QStringLiteral("https://a.example/") + QString(2049 - 18, QLatin1Char('x'));
    const Case cases[] = {
        {"white space splits one line into URLs", "https://a.example https://b.example", 2, 0, 0, {}, true},
        {"a bad URL among good ones is named by its line", "https://a.example\nnot-a-url\nhttps://b.example", 2, 0,
         1, "Line 2: URL must be a URL", false},
        {"only the first three problems are listed", "one\ntwo\nthree\nfour\nhttps://a.example", 1, 0, 3,
         "Line 1: URL must be a URL", false},
        {"an existing URL is skipped", "https://old.example/sub", 0, 1, 0, {}, false},
        {"the same URL twice counts once", "https://a.example\nhttps://a.example", 1, 0, 0, {}, true},
        {"a share link with spaces in its name stays one entry", "vmess://abc#My node", 0, 0, 1,
         "Line 1: URL must be a URL", false},
        {"a URL over 2048 characters", tooLong, 0, 0, 1, "Line 1: URL must be at most 2048 characters", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QList<UrlEntry>>> answer;
        DialogScene scene;
        auto *dialog = new NamedUrlDialog(
            {.title = "Add", .allowBatch = true, .existingUrls = {QStringLiteral("https://old.example/sub")}});
        scene.open<QList<UrlEntry>>(dialog, answer);
        dialog->toggleBatch();
        ASSERT_TRUE(dialog->isBatch());
        EXPECT_EQ(dialog->title(), QStringLiteral("Batch import"));
        EXPECT_FALSE(dialog->canSubmit()) << "nothing typed yet";
        EXPECT_EQ(dialog->batchField()->content().helperText, QStringLiteral("One URL per line"));

        paste(dialog->batchField()->field(), c.text);
        const BatchInputField::Content &content = dialog->batchField()->content();
        EXPECT_EQ(content.helperText,
                  QStringLiteral("%1 to add, %2 skipped as existing").arg(c.added).arg(c.skipped));
        const QStringList issues = content.errorText.isEmpty() ? QStringList() : content.errorText.split('\n');
        EXPECT_EQ(issues.size(), c.issueLines);
        if (!issues.isEmpty()) {
            EXPECT_EQ(issues.front(), c.firstIssue);
        }
        EXPECT_EQ(dialog->canSubmit(), c.canSubmit);
        EXPECT_EQ(dialog->submitButton()->hasOnPressed(), c.canSubmit);
        EXPECT_EQ(dialog->batchField()->field()->errorText(), content.errorText);

        press(dialog->submitButton());
        scene.scene.settle();
        EXPECT_EQ(answer.has_value(), c.canSubmit);
        if (c.canSubmit && answer && *answer) {
            ASSERT_EQ((*answer)->size(), c.added);
            for (const UrlEntry &entry : **answer) {
                EXPECT_TRUE(entry.label.isEmpty());
                EXPECT_TRUE(entry.ageSecretKey.isEmpty());
                EXPECT_TRUE(entry.url.startsWith(QStringLiteral("https://")));
            }
        }
    }
}

TEST(NamedUrlDialog, TurningBatchOnCopiesTheTypedUrlAndParsesIt)
{
    std::optional<std::optional<QList<UrlEntry>>> answer;
    DialogScene scene;
    auto *dialog = new NamedUrlDialog({.title = "Add", .allowBatch = true});
    scene.open<QList<UrlEntry>>(dialog, answer);
    ASSERT_NE(dialog->batchToggle(), nullptr);
    EXPECT_EQ(scene.scene.window().focusWidget(), dialog->urlField()->editor()) << "the URL field takes the focus";
    EXPECT_EQ(dialog->batchToggle()->button()->iconWidget() != nullptr, true);
    typeInto(dialog->urlField(), QStringLiteral("  https://sub.example/x  "));
    typeInto(dialog->nameField(), QStringLiteral("Mine"));

    press(dialog->batchToggle()->button());
    scene.scene.settle();
    ASSERT_TRUE(dialog->isBatch());
    EXPECT_TRUE(dialog->batchToggle()->isBatch());
    EXPECT_EQ(dialog->batchField()->text(), QStringLiteral("https://sub.example/x"));
    EXPECT_EQ(scene.scene.window().focusWidget(), dialog->batchField()->field()->editor());
    ASSERT_TRUE(dialog->parsed().has_value());
    EXPECT_EQ(dialog->parsed()->entries, QList<QString>{QStringLiteral("https://sub.example/x")});
    EXPECT_TRUE(dialog->canSubmit());

    // Back to one: the single form is as it was.
    dialog->toggleBatch();
    EXPECT_EQ(dialog->title(), QStringLiteral("Add"));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(dialog->urlField()->text(), QStringLiteral("  https://sub.example/x  "));
}

TEST(NamedUrlDialog, TheSingleFormAnswersOneTrimmedEntry)
{
    struct Case
    {
        const char *name;
        QString label;
        QString url;
        QString key;
        bool withKey;
        std::optional<UrlEntry> answer;
        QString urlError;
    };
    const Case cases[] = {
        {"name and URL trimmed", "  Home  ", " https://a.example/s ", {}, false,
         UrlEntry{.ageSecretKey = {}, .label = "Home", .url = "https://a.example/s"}, {}},
        {"an empty name is accepted", "", "https://a.example/s", {}, false,
         UrlEntry{.ageSecretKey = {}, .label = "", .url = "https://a.example/s"}, {}},
        {"the key trimmed", "", "https://a.example/s", "  AGE-SECRET-KEY-1X  ", true,
         UrlEntry{.ageSecretKey = "AGE-SECRET-KEY-1X", .label = "", .url = "https://a.example/s"}, {}},
        {"an empty URL is refused", "n", "   ", {}, false, std::nullopt, "URL cannot be empty"},
        {"a text that is no URL is refused", "n", "not-a-url", {}, false, std::nullopt, "URL must be a URL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QList<UrlEntry>>> answer;
        DialogScene scene;
        auto *dialog = new NamedUrlDialog(
            {.title = "Add", .label = c.label, .url = c.url, .withAgeSecretKey = c.withKey});
        scene.open<QList<UrlEntry>>(dialog, answer);
        EXPECT_EQ(dialog->batchToggle(), nullptr);
        EXPECT_EQ(dialog->ageSecretKeyField() != nullptr, c.withKey);
        if (c.withKey)
            typeInto(dialog->ageSecretKeyField(), c.key);
        dialog->submit();
        scene.scene.settle();
        if (c.answer) {
            ASSERT_TRUE(answer.has_value());
            ASSERT_TRUE(answer->has_value());
            EXPECT_EQ(**answer, QList<UrlEntry>{*c.answer});
        } else {
            EXPECT_FALSE(answer.has_value());
            EXPECT_EQ(dialog->urlField()->errorText(), c.urlError);
        }
    }
}

TEST(NamedUrlDialog, TheSingleUrlFieldTakesAtMost2048Characters)
{
    std::optional<std::optional<QList<UrlEntry>>> answer;
    DialogScene scene;
    auto *dialog = new NamedUrlDialog({.title = "Add"});
    scene.open<QList<UrlEntry>>(dialog, answer);
    paste(dialog->urlField(), QStringLiteral("https://a.example/") + QString(3000, QLatin1Char('x')));
    EXPECT_EQ(dialog->urlField()->text().size(), 2048);
}

// A link longer than the field wraps: the field grows by its lines, so the
// link's start stays in view and the whole of it can be read and edited.
TEST(NamedUrlDialog, ALongLinkGrowsTheFieldAndItsStartStaysInView)
{
    for (const QSize size : {QSize(1000, 800), QSize(400, 720)}) {
        SCOPED_TRACE(size.width());
        std::optional<std::optional<QList<UrlEntry>>> answer;
        DialogScene scene(size);
        auto *dialog = new NamedUrlDialog({.title = "Add"});
        scene.open<QList<UrlEntry>>(dialog, answer);
        TextFormField *field = dialog->urlField();
        QPlainTextEdit *editor = field->multiLineEditor();
        ASSERT_NE(editor, nullptr);
        const int oneLine = field->height();
        const QString link = QStringLiteral("https://subscriptions.example.org/api/v1/client/subscribe?token=")
                             + QString(80, QLatin1Char('a')) + QStringLiteral("&flag=meta");
        editor->setFocus();
        paste(field, link);
        scene.scene.settle();

        EXPECT_EQ(field->text(), link);
        // The dialog follows the field through posted layout requests, as
        // the event loop delivers them, each level's posting the next.
        ASSERT_TRUE(settlePosted());
        scene.scene.settle();
        const int lines = field->visibleLines();
        EXPECT_GT(lines, 1) << "the link wraps";
        EXPECT_GT(field->height(), oneLine) << "the field grows with its lines";
        EXPECT_EQ(field->height(), field->heightForWidth(field->width()));
        EXPECT_EQ(editor->verticalScrollBar()->value(), 0) << "the first line stays in view";
        const int lineHeight = int(QFontMetricsF(editor->font()).lineSpacing());
        EXPECT_GE(editor->height() + 1, lines * lineHeight) << "every line the field counts is shown";
        EXPECT_LE(editor->cursorRect().bottom(), editor->viewport()->height()) << "the cursor is in view";
        EXPECT_LE(field->geometry().bottom(), field->parentWidget()->height());
    }
}

TEST(NamedUrlDialog, TheToggleShowsTheGlyphOfTheOtherMode)
{
    std::optional<std::optional<QList<UrlEntry>>> answer;
    DialogScene scene;
    auto *dialog = new NamedUrlDialog({.title = "Add", .allowBatch = true});
    scene.open<QList<UrlEntry>>(dialog, answer);
    EXPECT_TRUE(BatchToggle::batchGlyph().mirrorInRtl());
    EXPECT_TRUE(BatchToggle::singleEntryGlyph().mirrorInRtl());
    EXPECT_EQ(BatchToggle::batchGlyph().shapes().size(), 5);
    EXPECT_EQ(BatchToggle::singleEntryGlyph().shapes().size(), 2);
    EXPECT_EQ(dialog->batchToggle()->button()->tooltip() != nullptr, true);
    EXPECT_FALSE(dialog->batchToggle()->isBatch());
    dialog->toggleBatch();
    EXPECT_TRUE(dialog->batchToggle()->isBatch());
}
