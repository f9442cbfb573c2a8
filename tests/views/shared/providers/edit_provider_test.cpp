/*
 * Checks an editing session over one provider's file: loading its text, saving an edited text once
 * the core has accepted it, and asking before changes are left behind. Editing joins a session to
 * a scripted action, a path in the home folder and a counter for the close callback. A text has to
 * be loaded before pop can tell changed from unchanged, so the tests of the question load first.
 * Results are read from the return values, the counter, the recorded dialogs and the bytes on
 * disk.
 */
#include "app/views/shared/providers/edit_provider.h"

#include "app/l10n/l10n.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/file_test_support.h"
#include "tests/support/screen_scene.h"
#include "tests/views/proxies/provider_test_support.h"

#include <gtest/gtest.h>

namespace editprovidertest {

using providertest::Fixture;

// The order of the members matters: the path is built from the fixture's home folder and the
// session takes both, so the fixture comes first and the session last. The close callback captures
// this, so an Editing must stay where it was made and not be copied or moved.
struct Editing
{
    Fixture f;
    QString path = f.home + QStringLiteral("/rules/r.yaml");
    int closes = 0;
    std::shared_ptr<ProviderEditSession> session = std::make_shared<ProviderEditSession>(
        f.action, f.home, providertest::provider(QStringLiteral("ads"), QStringLiteral("Rule"), path),
        [this] { ++closes; });
};

TEST(ProviderEdit, LoadsTheFileOrNothingForANewOne)
{
    // The first load finds no file and gives an empty text instead of a failure. The second finds
    // the file written in between, so each load reads the disk again.
    Editing e;
    EXPECT_EQ(awaitTask(e.session->load()), QString());
    EXPECT_EQ(e.session->loaded(), QString());
    filetest::put(e.path, "payload:\n  - a.com\n");
    EXPECT_EQ(awaitTask(e.session->load()), QStringLiteral("payload:\n  - a.com\n"));
}

TEST(ProviderEdit, SaveClosesOnlyWhenTheCoreAccepted)
{
    Editing e;
    awaitTask(e.session->load());
    // An answer with text is the core's refusal, and a cleared answer, as further down, is its
    // acceptance.
    e.f.action->sideLoadAnswer = QStringLiteral("invalid rule");
    EXPECT_FALSE(awaitTask(e.session->save(QStringLiteral("payload: [x]\n"))));
    EXPECT_EQ(e.closes, 0);
    EXPECT_FALSE(filetest::exists(e.path));
    ASSERT_EQ(e.f.dialogs.recorded().messages().size(), 1);
    EXPECT_EQ(e.f.dialogs.recorded().messages()[0].title.value_or(QString()), QStringLiteral("Tip"));
    EXPECT_EQ(e.f.dialogs.recorded().messages()[0].text, QStringLiteral("invalid rule"));
    EXPECT_EQ(e.f.action->groupReads, 0);

    e.f.action->sideLoadAnswer.clear();
    EXPECT_TRUE(awaitTask(e.session->save(QString::fromUtf8("payload: [é]\n"))));
    EXPECT_EQ(e.closes, 1);
    EXPECT_EQ(e.f.action->groupReads, 1);
    // The letter é must reach the disk as the two UTF-8 bytes c3 a9.
    EXPECT_EQ(filetest::contentOf(e.path), QByteArray("payload: [\xc3\xa9]\n")) << "the new file is created";
}

TEST(ProviderEdit, AsksBeforeLeavingChangesOnly)
{
    // The answer is true to save, false to leave without saving, and unset when the question is
    // dismissed. In leaves stands what pop returns. For a confirmed save it is false, because the
    // save already closes the page once through the callback and a second leave would close one
    // page too many.
    struct Case
    {
        const char *what;
        bool changed;
        std::optional<bool> answer;
        bool leaves;
        bool asks;
        int closes;
    };
    const QList<Case> cases = {
        {"unchanged", false, std::nullopt, true, false, 0},
        {"changed, confirmed: saved, closed by the save", true, true, false, true, 1},
        {"changed, cancelled: left unsaved", true, false, true, true, 0},
        {"changed, dismissed: stays", true, std::nullopt, false, true, 0},
    };
    // The question opens over the window's navigator.
    ScreenScene scene(QStringLiteral("providers"));
    auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(400, 640));
    navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
    const ui::RootNavigatorScope root(navigator);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case starts the close counter at zero and leaves no text from the
        // case before.
        Editing e;
        testsupport::DialogAnswers answers(navigator);
        filetest::put(e.path, "payload: []\n");
        awaitTask(e.session->load());
        // An empty any is how a dismissed question answers. It is also set for the unchanged case,
        // where no question may use it up.
        answers.answers = {c.answer ? std::any(*c.answer) : std::any()};
        const QString text = c.changed ? QStringLiteral("payload: [b]\n") : QStringLiteral("payload: []\n");
        EXPECT_EQ(awaitTask(e.session->pop(text)), c.leaves);
        EXPECT_FALSE(answers.open());
        ASSERT_EQ(answers.asked().size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(answers.asked()[0].text, QStringLiteral("Save the changes?"));
            EXPECT_EQ(answers.asked()[0].title, QStringLiteral("ads"));
        }
        EXPECT_EQ(e.closes, c.closes);
        // Unchanged and dismissed cases have no answer and count as not saved, so their file must
        // keep its first content.
        const bool saved = c.answer.value_or(false);
        EXPECT_EQ(filetest::contentOf(e.path), saved ? QByteArray("payload: [b]\n") : QByteArray("payload: []\n"));
    }
}

TEST(ProviderEdit, ASaveOutsideTheHomeFolderIsRefusedInTheTipDialog)
{
    // Editing always points into the home folder, so this test builds its own session on a file
    // beside it.
    Fixture f;
    const QString outside = f.base.filePath(QStringLiteral("secret.txt"));
    filetest::put(outside, "token\n");
    int closes = 0;
    auto session = std::make_shared<ProviderEditSession>(
        f.action, f.home, providertest::provider(QStringLiteral("p"), QStringLiteral("Proxy"), outside),
        [&closes] { ++closes; });
    EXPECT_FALSE(awaitTask(session->save(QStringLiteral("proxies: []\n"))));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(f.action->sideLoads.isEmpty());
    EXPECT_EQ(filetest::contentOf(outside), QByteArray("token\n"));
    ASSERT_EQ(f.dialogs.recorded().messages().size(), 1);
    EXPECT_EQ(f.dialogs.recorded().messages()[0].title.value_or(QString()), QStringLiteral("Tip"));
    EXPECT_THROW(awaitTask(session->load()), MessageException) << "nor is it read";
}

TEST(ProviderEdit, NothingLoadedClosesAtOnce)
{
    // Nothing was loaded, so there is no text to compare with: pop lets the page go without a
    // question, whatever text it is given.
    Editing e;
    EXPECT_TRUE(awaitTask(e.session->pop(QStringLiteral("anything"))));
    EXPECT_TRUE(e.f.dialogs.recorded().messages().isEmpty());
}

} // namespace editprovidertest
