// The profile form's file editor and the final-configuration preview, with
// the stand-in core judging the texts and building nothing but what the
// real setup action builds.

#include "app/models/network_props.h"
#include "app/editor/editor_view.h"
#include "platform/ui/route/ui_navigation.h"

#include <QLineEdit>
#include "app/providers/settings_cells.h"
#include "app/views/profiles/preview_profile_view.h"

#include "tests/views/profiles/edit_profile_test_support.h"

#include <Qsci/qsciscintilla.h>

namespace editprofiletest {

using filetest::contentOf;

class ProfileFileEditorTest : public EditProfileTest
{
protected:
    // Opens the file editor from the form and waits for its text.
    EditorPage *openEditor()
    {
        cells::spawn(view()->editProfileFile(), QStringLiteral("file editor under test"));
        EXPECT_TRUE(spinUntil([&] {
            settle();
            return editor() && editor()->view()->hasEditor() && !editor()->isDirty()
                   && editor()->content() == editorText;
        }));
        return editor();
    }

    void replaceText(const QByteArray &text)
    {
        editor()->view()->editor()->setText(QString::fromUtf8(text));
        settle();
    }

    // Leaves the editor as Back does, waiting for it to close (or for a
    // question left unanswered); true when it closed.
    bool leaveEditor()
    {
        QPointer<EditorPage> page = editor();
        ui::navigatorOf(page).maybePop();
        return spinUntil([&] {
            settle();
            return page.isNull() || answers->open();
        }) && page.isNull();
    }

    QString editorText = QString::fromUtf8(kValidConfig);
};

TEST_F(ProfileFileEditorTest, LeavingWithoutChangesOrWithTheCachedTextNeverAsks)
{
    open(fileProfile(61, QStringLiteral("  Local  ")));
    EditorPage *page = openEditor();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Local");
    EXPECT_TRUE(page->titleField()->isReadOnly()) << "the title cannot be edited";
    EXPECT_EQ(view()->cachedText(), editorText);
    // A second tap while the editor is open opens no second one.
    cells::spawn(view()->editProfileFile(), QStringLiteral("second tap"));
    settle();
    qsizetype editors = 0;
    for (QObject *child : scene->window().findChildren<QObject *>())
        editors += dynamic_cast<EditorPage *>(child) != nullptr;
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(leaveEditor());
    EXPECT_TRUE(questions().isEmpty());

    // Changed and changed back: the text is the cached one again.
    openEditor();
    replaceText(kOtherConfig);
    replaceText(kValidConfig);
    EXPECT_TRUE(leaveEditor());
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_FALSE(view()->pendingFile().has_value());
    EXPECT_EQ(contentOf(profileFile(61)), kValidConfig);
}

TEST_F(ProfileFileEditorTest, ARefusedTextKeepsTheEditorOpenAndAnAcceptedOneBecomesThePendingFile)
{
    open(fileProfile(62, QStringLiteral("Local")));
    openEditor();
    replaceText(kRefusedConfig);
    // The refusal is read and closed with its one button.
    answers->answers = {true};
    editor()->handleSave();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return !questions().isEmpty();
    }));
    ASSERT_EQ(questions().size(), 1);
    EXPECT_EQ(questions().front().title, "Tip");
    EXPECT_FALSE(questions().front().text.isEmpty()) << "the core's reason";
    EXPECT_EQ(questions().front().buttons.size(), 1) << "a refusal, not a question";
    settle();
    ASSERT_NE(editor(), nullptr) << "the editor stays open";
    EXPECT_FALSE(view()->pendingFile().has_value());

    // Leaving with the refused text asks to cache it; Cancel drops it.
    answers->answers = {false};
    EXPECT_TRUE(leaveEditor());
    ASSERT_EQ(questions().size(), 2);
    EXPECT_EQ(questions().at(1).text, "Cache the changes?");
    EXPECT_EQ(questions().at(1).title, "Local");
    EXPECT_FALSE(view()->pendingFile().has_value());

    // An accepted text comes back as the pending file; the row shows it.
    openEditor();
    replaceText(kOtherConfig);
    editor()->handleSave();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return editor() == nullptr;
    }));
    EXPECT_EQ(questions().size(), 2);
    EXPECT_EQ(view()->pendingFile(), kOtherConfig);
    EXPECT_EQ(view()->cachedText(), QString::fromUtf8(kOtherConfig));
    ASSERT_TRUE(view()->fileInfo());
    EXPECT_EQ(view()->fileInfo()->size, kOtherConfig.size());
    EXPECT_EQ(contentOf(profileFile(62)), kValidConfig) << "nothing is stored before Save";

    // Leaving with changes and Confirm checks them, and hands them back.
    editorText = QString::fromUtf8(kOtherConfig);
    openEditor();
    replaceText(kValidConfig + "# again\n");
    answers->answers = {true};
    EXPECT_TRUE(leaveEditor());
    EXPECT_EQ(questions().size(), 3);
    EXPECT_EQ(view()->pendingFile(), kValidConfig + "# again\n");
}

TEST_F(ProfileFileEditorTest, AnUploadIsWhatTheEditorStartsFrom)
{
    open(fileProfile(63, QStringLiteral("Local")));
    upload(kOtherConfig);
    EXPECT_EQ(view()->cachedText(), QString::fromUtf8(kOtherConfig));
    editorText = QString::fromUtf8(kOtherConfig);
    ASSERT_NE(openEditor(), nullptr);
    EXPECT_TRUE(leaveEditor());

    // Bytes that are no text: the editor starts empty.
    upload(QByteArray("\x00\xff\xfe binary", 10));
    EXPECT_FALSE(view()->cachedText().has_value());
    editorText = QString();
    ASSERT_NE(openEditor(), nullptr);
    EXPECT_TRUE(leaveEditor());
    EXPECT_EQ(view()->pendingFile(), QByteArray("\x00\xff\xfe binary", 10));
}

class PreviewProfileTest : public EditProfileTest
{
protected:
    // Stores `profile` with `file`, then opens its preview from a home page.
    void openPreview(const Profile &profile, const QByteArray &file)
    {
        awaitTask(db().profiles.put(toCompanion(profile, 0)));
        filetest::put(profileFile(profile.id), file);
        makeScene({1000, 720});
        noticeMark = dialogs.notices().size();
        EXPECT_TRUE(spinUntil([&] { return storedProfile(profile.id).has_value(); }));
    }

    EditorPage *show(const Profile &profile)
    {
        cells::spawn(showPreviewProfile(homePage, profile), QStringLiteral("preview under test"));
        EXPECT_TRUE(spinUntil([&] {
            settle();
            return editor() && editor()->view()->hasEditor()
                   && (!editor()->content().isEmpty() || !noticeTexts().isEmpty());
        }));
        settle();
        return editor();
    }
};

TEST_F(PreviewProfileTest, TheSecretAndThePasswordsAreMasked)
{
    const Profile profile = fileProfile(71, QStringLiteral("Home"));
    openPreview(profile, kValidConfig);
    cells::ProviderContainer &cells = scene->container();
    // Kept watched as the app-state manager keeps the settings.
    const cells::Subscription network = cells.listen(networkSettingProvider, [](const auto &) {});
    const cells::Subscription patch = cells.listen(patchClashConfigProvider, [](const auto &) {});
    cells.notifier(patchClashConfigProvider).update([](const PatchClashConfig &patch) {
        return patch.copyWith([](PatchClashConfig &p) { p.secret = QStringLiteral("ctl-s3cret"); });
    });
    cells.notifier(networkSettingProvider).update([](const NetworkProps &network) {
        return network.copyWith([](NetworkProps &n) {
            n.authentication = n.authentication.copyWith([](AuthenticationProps &a) {
                a.enable = true;
                a.username = QStringLiteral("alice");
                a.password = QStringLiteral("pa55word");
            });
        });
    });
    EditorPage *page = show(profile);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isReadOnly());
    EXPECT_EQ(page->title(), "Home");
    const QString text = page->content();
    EXPECT_FALSE(text.contains(QStringLiteral("ctl-s3cret"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("pa55word"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("secret: \"••••••••\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("alice:••••••••"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MATCH,Choice"))) << "the rest as built";
    EXPECT_TRUE(noticeTexts().isEmpty());
}

TEST_F(PreviewProfileTest, AConfigurationThatCannotBeBuiltShowsANoticeAndAnEmptyText)
{
    const Profile profile = fileProfile(72, QStringLiteral("Broken"));
    openPreview(profile, "proxies: [unclosed\n");
    EditorPage *page = show(profile);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isReadOnly());
    EXPECT_EQ(page->content(), QString());
    ASSERT_EQ(noticeTexts().size(), 1);
    EXPECT_FALSE(noticeTexts().front().isEmpty());
    EXPECT_EQ(navigator->routes().size(), 2u) << "the preview stays open";
}

} // namespace editprofiletest
