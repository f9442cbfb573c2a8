// The profile form and Save over a real database file and the stand-in
// core: which rows show, what Save stores, checks and downloads, the
// questions it asks, Back with a pending file, and the re-apply when the
// view goes.

#include "app/widgets/popups/context_menu.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/popups/popup_menu.h"

#include "tests/views/profiles/edit_profile_test_support.h"
#include "tests/support/leave_top_page.h"

#include <QApplication>
#include <QTest>

namespace editprofiletest {

using filetest::contentOf;

TEST_F(EditProfileTest, RowsFollowTheTypeAndTheIntervalOnlyWhileTheSwitchIsOn)
{
    open(fileProfile(11, QStringLiteral("Local")));
    EXPECT_EQ(view()->rows(), (EditProfileRows{.ageSecretKey = true, .file = true}));
    // On a file profile these fields don't exist at all, hence null. That differs from the
    // interval of a subscription, which exists but is hidden while the switch is off.
    EXPECT_EQ(view()->urlField(), nullptr);
    EXPECT_EQ(view()->autoUpdateRow(), nullptr);
    EXPECT_EQ(view()->intervalField(), nullptr);
    ASSERT_NE(view()->fileRow(), nullptr);
    EXPECT_TRUE(view()->fileRow()->isVisible());
    EXPECT_EQ(view()->fileInfo()->size, kValidConfig.size());
    closeScene();

    open(urlProfile(12, QStringLiteral("Sub"), QStringLiteral("https://example.org/a"), true));
    EXPECT_TRUE(view()->urlField()->isVisible());
    EXPECT_TRUE(view()->keyField()->isVisible());
    EXPECT_TRUE(view()->intervalField()->isVisible());
    EXPECT_EQ(view()->intervalField()->text(), "720");
    // Tapping twice goes from on to off and back, so the interval must hide and then return in the
    // same form, without a new one being opened.
    view()->autoUpdateRow()->tap();
    settle();
    EXPECT_FALSE(view()->intervalField()->isVisible());
    EXPECT_FALSE(view()->rows().interval);
    view()->autoUpdateRow()->tap();
    settle();
    EXPECT_TRUE(view()->intervalField()->isVisible());

    // Enter in a field moves on to the next one.
    scene->window().activateWindow();
    // Keyboard focus needs an active window; without one, focusWidget() could be null and the
    // checks below would say nothing about Enter.
    QApplication::setActiveWindow(&scene->window());
    view()->nameField()->editor()->setFocus();
    QTest::keyClick(view()->nameField()->editor(), Qt::Key_Return);
    // The focus lies on the editor inside the field, not on the field itself, so the check asks
    // for an ancestor. The path is name, URL, key.
    EXPECT_TRUE(view()->urlField()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(view()->urlField()->editor(), Qt::Key_Return);
    EXPECT_TRUE(view()->keyField()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(EditProfileTest, SaveWithoutANewFile)
{
    const Profile sub = urlProfile(21, QStringLiteral("Sub"), QStringLiteral("https://example.org/a"), true);
    const Profile local = fileProfile(22, QStringLiteral("Local"));
    // `stored` and `downloaded` exclude each other in this table: a download stores its own
    // result, so Save must not also store the profile. Where both are empty, Save was refused and
    // nothing may change.
    const struct
    {
        const char *name;
        Profile profile;
        std::function<void(EditProfileView &)> edit;
        bool closes;
        // Checked on the one profile handed to the store; none: nothing stored.
        std::function<void(const Profile &)> stored;
        // Checked on the one download asked for; none: no download.
        std::function<void(const Profile &)> downloaded;
        QString fieldError;
    } cases[] = {
        {"a new name is stored at once, as typed", sub,
         [](EditProfileView &v) { v.nameField()->setText(QStringLiteral("  Renamed ")); }, true,
         [](const Profile &p) {
             // The store is handed the label with its spaces; the check after the save shows that
             // the database then holds "Renamed".
             EXPECT_EQ(p.label, "  Renamed ");
             EXPECT_EQ(p.url, "https://example.org/a");
         },
         nullptr, {}},
        {"a new URL is downloaded 300 ms later", sub,
         [](EditProfileView &v) { v.urlField()->setText(QStringLiteral("https://example.org/b")); }, true, nullptr,
         [](const Profile &p) { EXPECT_EQ(p.url, "https://example.org/b"); }, {}},
        {"a new key is downloaded with, trimmed, and the name as typed", sub,
         [](EditProfileView &v) {
             // Two edits at once: the new key decides that a download follows, and the changed
             // name has to travel with it.
             v.keyField()->setText(QStringLiteral("  AGE-SECRET-KEY-1ABC  "));
             v.nameField()->setText(QStringLiteral(" Sub "));
         },
         true, nullptr,
         [](const Profile &p) {
             EXPECT_EQ(p.ageSecretKey, "AGE-SECRET-KEY-1ABC");
             EXPECT_EQ(p.label, " Sub ");
         },
         {}},
        {"a file profile's new key checks its own file again and stores the key trimmed", local,
         [](EditProfileView &v) { v.keyField()->setText(QStringLiteral(" AGE-SECRET-KEY-1XYZ ")); }, true,
         [](const Profile &p) {
             // The stored file was checked again with the new key and accepted, which is why a
             // date of the last update is expected although no new file came in.
             EXPECT_EQ(p.ageSecretKey, "AGE-SECRET-KEY-1XYZ");
             EXPECT_TRUE(p.lastUpdateDate.has_value());
         },
         nullptr, {}},
        {"the switch off with an empty interval keeps the stored interval", sub,
         [](EditProfileView &v) {
             // The switch is turned off first, so the interval is hidden and no longer checked.
             // The empty text is no number, so the stored 720 minutes stay. The same empty text
             // with the switch on is refused in a later case.
             v.autoUpdateRow()->tap();
             v.intervalField()->setText(QString());
         },
         true,
         [](const Profile &p) {
             EXPECT_FALSE(p.autoUpdate);
             EXPECT_EQ(p.autoUpdateDuration, std::chrono::minutes(720));
         },
         nullptr, {}},
        {"a new interval in minutes", sub, [](EditProfileView &v) { v.intervalField()->setText(QStringLiteral("45")); },
         true, [](const Profile &p) { EXPECT_EQ(p.autoUpdateDuration, std::chrono::minutes(45)); }, nullptr, {}},
        {"an empty interval while the switch is on is refused", sub,
         [](EditProfileView &v) { v.intervalField()->setText(QString()); }, false, nullptr, nullptr,
         QStringLiteral("Please enter the auto-update interval")},
        {"an address that is no web URL is refused", sub,
         [](EditProfileView &v) { v.urlField()->setText(QStringLiteral("ftp://example.org/a")); }, false, nullptr,
         nullptr, QStringLiteral("Please enter a valid profile URL")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.profile);
        // A QPointer turns null when the view is destroyed, so the test can tell a closed form
        // from an open one without touching a dead object.
        QPointer<EditProfileView> form = view();
        c.edit(*form);
        const bool closed = save();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(form.isNull(), c.closes);
        if (!c.closes) {
            // The two refused cases fail in different fields: the interval's error is taken when
            // there is one, else that of the URL.
            const QString shown = !form->intervalField()->errorText().isEmpty() ? form->intervalField()->errorText()
                                                                                : form->urlField()->errorText();
            EXPECT_EQ(shown, c.fieldError);
        }
        // A refused Save leaves the view in place, so nothing is applied yet.
        EXPECT_EQ(autoApplies(), c.closes ? 1 : 0) << "the view re-applies once as it goes";
        // The download waits 300 ms on the cell clock, after the view has gone.
        clock.advance(299ms);
        EXPECT_TRUE(updates().isEmpty());
        clock.advance(1ms);
        if (c.downloaded) {
            // Exactly one request: a form that asked twice, or once for each changed field, would
            // fail here.
            ASSERT_EQ(updates().size(), 1);
            c.downloaded(updates().front().profile);
            EXPECT_TRUE(puts().isEmpty()) << "the download stores the profile itself";
        } else {
            EXPECT_TRUE(updates().isEmpty());
        }
        if (c.stored) {
            ASSERT_EQ(puts().size(), 1);
            c.stored(puts().front());
            // Read back from the database, not from the recorded call, to show that the write
            // arrived.
            const std::optional<Profile> now = storedProfile(c.profile.id);
            ASSERT_TRUE(now);
            EXPECT_EQ(now->ageSecretKey, puts().front().ageSecretKey);
            EXPECT_EQ(now->label, puts().front().label.trimmed()) << "the list keeps labels trimmed";
        } else {
            EXPECT_TRUE(puts().isEmpty());
            // `opened` is compared whole, so even a small side effect on the stored profile would
            // show, be it after a refused Save or before the download has run.
            EXPECT_EQ(storedProfile(c.profile.id), opened);
        }
        // No case here brings a new file, so the one on disk must be the same bytes afterwards,
        // also where it was checked again.
        EXPECT_EQ(contentOf(profileFile(c.profile.id)), kValidConfig);
        EXPECT_TRUE(noticeTexts().isEmpty()) << noticeTexts().join(u'\n').toStdString();
        closeScene();
    }
}

TEST_F(EditProfileTest, SaveWithANewFile)
{
    // The encrypted sample is made with the real age tools, so the whole test is skipped where
    // they are not installed.
    const QString ageKeygen = QStandardPaths::findExecutable(QStringLiteral("age-keygen"));
    const QString age = QStandardPaths::findExecutable(QStringLiteral("age"));
    if (age.isEmpty() || ageKeygen.isEmpty())
        GTEST_SKIP() << "skipped: age is missing";
    const QString keyFile = dir.filePath(QStringLiteral("key.txt"));
    runTool(ageKeygen, {QStringLiteral("-o"), keyFile});
    // age-keygen -y derives the public recipient from the key file; the output ends with a
    // newline, which must not reach the next command.
    const QString recipient = QString::fromUtf8(runTool(ageKeygen, {QStringLiteral("-y"), keyFile})).trimmed();
    const QString plain = dir.filePath(QStringLiteral("plain.yaml"));
    filetest::put(plain, kOtherConfig);
    // The -a option gives the text form of an encrypted file. The header is checked before use, so
    // a failed tool run isn't mistaken for a refusal by the form.
    const QByteArray encrypted = runTool(age, {QStringLiteral("-a"), QStringLiteral("-r"), recipient, plain});
    ASSERT_TRUE(encrypted.startsWith("-----BEGIN AGE ENCRYPTED FILE-----"));

    const Profile sub = urlProfile(31, QStringLiteral("Sub"), QStringLiteral("https://example.org/a"), true);
    const QString turnOff = QStringLiteral("The profile has been modified. Turn off auto update?");
    // `answers` are given to the questions in turn and `questions` are the texts expected, so an
    // empty list means that nothing may be asked. An `autoUpdate` of nullopt means the profile's
    // own value stays. Cancel answers only the question about automatic update: the file is still
    // saved, and the switch stays on.
    const struct
    {
        const char *name;
        Profile profile;
        QByteArray upload;
        QList<std::any> answers;
        QStringList questions;
        bool saved;
        std::optional<bool> autoUpdate;
        QString notice;
    } cases[] = {
        {"Cancel keeps automatic update on and still saves the file", sub, kOtherConfig, {false}, {turnOff}, true,
         true, {}},
        {"Confirm turns automatic update off", sub, kOtherConfig, {true}, {turnOff}, true, false, {}},
        {"a file profile is not asked about", fileProfile(32, QStringLiteral("Local")), kOtherConfig, {}, {}, true,
         std::nullopt, {}},
        {"a file the core refuses keeps the view and the pending file", fileProfile(33, QStringLiteral("Local")),
         kRefusedConfig, {}, {}, false, std::nullopt, QStringLiteral("core")},
        {"an encrypted file without a key", fileProfile(34, QStringLiteral("Local")), encrypted, {}, {}, false,
         std::nullopt, QStringLiteral("This profile is encrypted with age and needs an age secret key to decrypt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.profile);
        QPointer<EditProfileView> form = view();
        upload(c.upload);
        // The upload is held by the form alone. The row already shows the new size while the disk
        // still has the old file, so leaving without Save loses nothing.
        ASSERT_EQ(form->pendingFile(), c.upload);
        EXPECT_EQ(form->fileInfo()->size, c.upload.size()) << "the row shows the new file's size";
        EXPECT_EQ(contentOf(profileFile(c.profile.id)), kValidConfig) << "nothing is stored before Save";
        // Has to be set before Save, which asks its question while it runs and would otherwise
        // find no answer waiting.
        answers->answers = c.answers;
        EXPECT_EQ(save(), c.saved);
        // Read together with the next check: the questions were the expected ones, and none of
        // them is still open after Save has returned.
        EXPECT_EQ(answers->open(), nullptr) << "nothing left unanswered";
        EXPECT_EQ(questionTexts(), c.questions);
        const std::optional<Profile> now = storedProfile(c.profile.id);
        ASSERT_TRUE(now);
        if (c.saved) {
            EXPECT_TRUE(form.isNull());
            EXPECT_EQ(contentOf(profileFile(c.profile.id)), c.upload);
            EXPECT_TRUE(now->lastUpdateDate.has_value());
            // With Confirm the value is false, with Cancel true, and for the file profile value_or
            // falls back to what the profile had when it was opened.
            EXPECT_EQ(now->autoUpdate, c.autoUpdate.value_or(c.profile.autoUpdate));
            EXPECT_TRUE(noticeTexts().isEmpty()) << noticeTexts().join(u'\n').toStdString();
            EXPECT_EQ(autoApplies(), 1);
        } else {
            ASSERT_FALSE(form.isNull());
            // The pending file has to stay so that the user can add a key, for instance, and save
            // again without uploading anew.
            EXPECT_EQ(form->pendingFile(), c.upload) << "the pending file survives a refusal";
            // Checking comes before storing: after a refusal neither the profile nor the file on
            // disk may have changed.
            EXPECT_EQ(*now, opened);
            EXPECT_EQ(contentOf(profileFile(c.profile.id)), kValidConfig);
            ASSERT_EQ(noticeTexts().size(), 1);
            // "core" is only a marker in the table: the core words that message itself, so the
            // test asks for some text and doesn't fix it. The message about the missing key is
            // compared word for word.
            if (c.notice == u"core")
                EXPECT_FALSE(noticeTexts().front().isEmpty());
            else
                EXPECT_EQ(noticeTexts().front(), c.notice);
            // The view is still open, and the re-apply belongs to its going, so the count stays 0.
            EXPECT_EQ(autoApplies(), 0);
        }
        // Holds for the subscription too: saving an uploaded file must not start a download, which
        // would replace the file just stored.
        EXPECT_TRUE(updates().isEmpty());
        closeScene();
    }
}

TEST_F(EditProfileTest, BackAsksOnlyWithAPendingFile)
{
    const QString question = QStringLiteral("The file has been modified. Save the changes?");
    // An answer of `std::any()` stands for a question dismissed without a choice. It has to act
    // like Cancel: the form closes and the old file stays. Only an explicit Confirm saves.
    const struct
    {
        const char *name;
        bool pending;
        QList<std::any> answers;
        QStringList questions;
        QByteArray file;
    } cases[] = {
        {"without a new file it closes at once, dropping the fields", false, {}, {}, kValidConfig},
        {"Cancel closes and keeps the old file", true, {false}, {question}, kValidConfig},
        {"dismissing closes and keeps the old file", true, {std::any()}, {question}, kValidConfig},
        {"Confirm saves, then closes", true, {true}, {question}, kOtherConfig},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Profile local = fileProfile(41, QStringLiteral("Local"));
        open(local);
        QPointer<EditProfileView> form = view();
        // The name is changed in every case, so the label shows whether the fields were saved
        // along with the file or dropped. Without a pending file they go without a question.
        form->nameField()->setText(QStringLiteral("Dropped"));
        if (c.pending)
            upload(kOtherConfig);
        answers->answers = c.answers;
        // maybePop is the Back path, which lets the form ask first. It returns before the form has
        // gone, so the outcome is awaited below.
        ASSERT_TRUE(navigator->maybePop());
        // Waits for the view to be destroyed and not just popped, because the re-apply counted
        // below comes as it goes.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return form.isNull();
        }));
        EXPECT_EQ(questionTexts(), c.questions);
        EXPECT_EQ(contentOf(profileFile(local.id)), c.file);
        const std::optional<Profile> now = storedProfile(local.id);
        ASSERT_TRUE(now);
        // The content of the file tells whether Confirm saved: then the typed name is stored with
        // it, else the old label stands.
        EXPECT_EQ(now->label, c.file == kOtherConfig ? "Dropped" : "Local");
        EXPECT_EQ(autoApplies(), 1) << "the view re-applies once as it goes, saved or not";
        closeScene();
    }
}

// However the form is left it applies the current profile once; the
// program's end with the form open applies nothing (nothing unsaved is
// stored by leaving anyway), nor does a layout change that moves its page
// to another navigator.
TEST_F(EditProfileTest, LeavingAppliesOnceAndNeitherTheEndNorAMoveDoes)
{
    // Local to this test and distinct from `testsupport::Leave`, which is why that one is written
    // with its namespace below. The two moves have no counterpart in the helper.
    enum class Leave { back, poppedWithTheOthers, programEnd, moved, movedThenBack };
    const struct
    {
        const char *name;
        Leave leave;
        int applies;
    } cases[] = {
        {"Back", Leave::back, 1},
        {"popped with the page over it", Leave::poppedWithTheOthers, 1},
        {"the program ends", Leave::programEnd, 0},
        {"moved to another navigator", Leave::moved, 0},
        {"moved, then Back there", Leave::movedThenBack, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Profile local = fileProfile(41, QStringLiteral("Local"));
        // Narrow: the form is a full page, which a layout change moves.
        open(local, kValidConfig, {400, 720});
        QPointer<EditProfileView> form = view();
        ASSERT_TRUE(form);
        ui::Route *route = navigator->currentRoute();
        // Makes sure that the route taken is the form's own and not the page beneath it, since
        // it's this route that gets moved later.
        ASSERT_EQ(ui::Route::of(form), route);
        // A child of the scene's window, held by a QPointer: if the window takes it along first,
        // the pointer is null and the later delete does nothing.
        QPointer<ui::Navigator> other = new ui::Navigator(&scene->window());
        // Gives the second navigator a page of its own beneath the form, so Back there has
        // something to return to.
        other->add(std::make_unique<ui::PageRoute>(new QWidget));
        switch (c.leave) {
        case Leave::back:
            ASSERT_TRUE(navigator->maybePop());
            break;
        case Leave::poppedWithTheOthers:
            testsupport::leaveTopPage(testsupport::Leave::poppedWithAPageOverIt, navigator, root, [&] { settle(); });
            break;
        case Leave::programEnd:
            testsupport::leaveTopPage(testsupport::Leave::programEnd, navigator, root, [&] { settle(); });
            break;
        case Leave::moved:
        case Leave::movedThenBack:
            // A move takes the route off one navigator and puts it on the other without ending it.
            // The form must keep the same route, and the re-apply must not take this for leaving.
            navigator->moveRoutes({route}, *other);
            ASSERT_EQ(ui::Route::of(form), route);
            if (c.leave == Leave::movedThenBack)
                ASSERT_TRUE(other->maybePop());
            break;
        }
        // Only the plain move leaves the form alive. For it the wait below is met at once, since
        // isNull() is false and `stays` is true; in the other cases it lasts until the view has
        // gone.
        const bool stays = c.leave == Leave::moved;
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return form.isNull() != stays;
        }));
        EXPECT_EQ(autoApplies(), c.applies);
        // In the moved case the form still lies on this navigator and is destroyed with it. That
        // is teardown, not leaving, so the count must stay at 0; in the other cases it shows that
        // nothing is applied a second time.
        delete other.data();
        settle();
        EXPECT_EQ(autoApplies(), c.applies) << "the navigator it lay on went without leaving it";
        closeScene();
    }
}

TEST_F(EditProfileTest, TheFileRowMenuOffersEditAndUpload)
{
    open(fileProfile(51, QStringLiteral("Local")));
    ContextMenuRegion *row = view()->fileRow();
    ASSERT_NE(row, nullptr);
    // The menu is opened through the row itself, as a click would need a position; null would mean
    // that no menu came up.
    ASSERT_NE(row->openAtRow(), nullptr);
    settle();
    // Looked up below the window and not below the row, because the menu is shown as a layer over
    // the page.
    auto *menu = findBelow<CommonPopupMenu>(&scene->window());
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (const CommonPopupMenuItem &item : menu->items())
        labels.append(item.label);
    // The lists are compared whole, so the order counts, and an additional entry fails as much as
    // a missing one.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Edit"), QStringLiteral("Upload")}));
}

} // namespace editprofiletest
