// Golden images of the profile form and the preview, light and dark, in a
// narrow window (a page) and a wide one (a side sheet).

#include "app/editor/editor_view.h"
#include "app/providers/settings_cells.h"
#include "app/views/profiles/preview_profile_view.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/lists/settings_rows.h"

#include "tests/views/profiles/edit_profile_test_support.h"

namespace editprofiletest {

// Noon of a fixed day; the stored files are three hours older.
constexpr qint64 kNowMs = 1'767'268'800'000;

// The wall clock is pinned for as long as the fixture lives, so times shown in the images don't
// change from run to run. SetUp then places the stored file relative to that moment.
class EditProfileScreens : public EditProfileTest
{
protected:
    void SetUp() override
    {
        EditProfileTest::SetUp();
        // The file time is in seconds while kNowMs is in milliseconds: 1,767,268,800 - 10,800 =
        // 1,767,258,000.
        fileModified = kNowMs / 1000 - 3 * 3600;
    }

    // Renders the scene light and dark as `<name>-<width>-light|dark`.
    void expectBoth(const QString &name, int width)
    {
        // For example, "file" at width 400 gives file-400-light and file-400-dark.
        const QString stem = name + u'-' + QString::number(width);
        scene->setBrightness(colour::Brightness::light);
        scene->expectLooksLike(stem + QStringLiteral("-light"));
        scene->setBrightness(colour::Brightness::dark);
        scene->expectLooksLike(stem + QStringLiteral("-dark"));
        // Back to light, because a test goes on with the same scene afterwards, such as opening
        // the row menu, and its next images count on that start.
        scene->setBrightness(colour::Brightness::light);
    }

    WallClockScope wallClock{[] { return kNowMs; }};
    static constexpr int kWidths[] = {400, 1000};
};

TEST_F(EditProfileScreens, AFileProfileAndItsRowMenu)
{
    for (const int width : kWidths) {
        SCOPED_TRACE(width);
        open(fileProfile(81, QStringLiteral("Home")), kValidConfig, QSize(width, 720));
        expectBoth(QStringLiteral("file"), width);
        // The menu is opened on the scene that has just been photographed, so the second pair of
        // images differs from the first only by the menu.
        ASSERT_NE(view()->fileRow()->openAtRow(), nullptr);
        settle();
        expectBoth(QStringLiteral("file-menu"), width);
        closeScene();
    }
}

// A new file fades the row through to its new size and time.
TEST_F(EditProfileScreens, TheFileRowFadesThroughToAnUploadedFile)
{
    open(fileProfile(84, QStringLiteral("Home")), kValidConfig, QSize(400, 720));
    // Starts after open(), so it covers the fade but not the opening of the form, and ends with
    // the test.
    ui::MotionScope motion(false);
    const QString path = dir.filePath(QStringLiteral("picked.yaml"));
    // The 2048 added bytes make the size differ clearly from the stored file, so the row has
    // something to fade to.
    filetest::put(path, kOtherConfig + QByteArray(2048, '#'));
    pickerService->file = PickedFile{QStringLiteral("picked.yaml"), path};
    // The upload must have finished before the clock is stepped; otherwise the first frame could
    // show the row before its change.
    awaitTask(view()->uploadProfileFile());
    for (const int ms : {75, 150, 225}) {
        // The step is a fixed 75 ms; `ms` is only the running total that goes into the file name,
        // so 75, 150 and 225 must stay multiples of the step.
        scene->clock().advance(std::chrono::milliseconds(75));
        // Advancing the clock can leave events posted to widgets; they are delivered first, so the
        // grab shows the state of this moment.
        QCoreApplication::sendPostedEvents();
        QImage frame = scene->window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // With a ratio of 1 the image counts in plain pixels, whatever the ratio of the screen it
        // was grabbed from.
        frame.setDevicePixelRatio(1);
        const QString name = QStringLiteral("file-fading-%1ms").arg(ms);
        const GoldenCheck check = checkGolden(frame, scene->filesOf(name));
        EXPECT_TRUE(check.passed) << name.toStdString() << ": " << check.message.toStdString();
    }
    settle();
    EXPECT_EQ(view()->fileInfo()->size, kOtherConfig.size() + 2048);
    scene->expectLooksLike(QStringLiteral("file-uploaded-400-light"));
}

TEST_F(EditProfileScreens, ASubscriptionWithTheSwitchOnAndAFieldInErrorAndWithTheSwitchOff)
{
    for (const int width : kWidths) {
        SCOPED_TRACE(width);
        Profile sub = urlProfile(82, QStringLiteral("Work"), QStringLiteral("https://example.org/sub?token=1"), true);
        sub.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-1QQQ");
        open(sub, kValidConfig, QSize(width, 720));
        view()->urlField()->setText(QStringLiteral("example.org/sub"));
        // Without a scheme the URL is refused, so Save fails and leaves the form open with the
        // error under the field, which is what the images show.
        EXPECT_FALSE(save());
        expectBoth(QStringLiteral("url-on-error"), width);
        closeScene();
        // Opened afresh from a copy, so neither the bad URL nor its error carries over; only the
        // switch differs from the first form.
        open(sub.copyWith([](Profile &p) { p.autoUpdate = false; }), kValidConfig, QSize(width, 720));
        expectBoth(QStringLiteral("url-off"), width);
        closeScene();
    }
}

TEST_F(EditProfileScreens, ThePreview)
{
    for (const int width : kWidths) {
        SCOPED_TRACE(width);
        const Profile profile = fileProfile(83, QStringLiteral("Home"));
        // The profile and its file are put in place by hand, since this test shows the preview
        // directly and never opens the form.
        awaitTask(db().profiles.put(toCompanion(profile, 0)));
        filetest::put(profileFile(profile.id), kValidConfig);
        makeScene(QSize(width, 720));
        ASSERT_TRUE(spinUntil([&] { return storedProfile(profile.id).has_value(); }));
        // A controller secret, shown masked.
        const cells::Subscription patch = scene->container().listen(patchClashConfigProvider, [](const auto &) {});
        // The secret has to be set before the preview is shown, as the configuration it displays
        // is built with it.
        scene->container().notifier(patchClashConfigProvider).update([](const PatchClashConfig &config) {
            return config.copyWith([](PatchClashConfig &p) { p.secret = QStringLiteral("ctl-s3cret"); });
        });
        // Spawned, not awaited, because the test has to go on while the preview is on screen.
        cells::spawn(showPreviewProfile(homePage, profile), QStringLiteral("preview under test"));
        // The preview fills in stages: the editor, its inner view, then the text. The order of the
        // conditions matters, since `editor()` may still be null in the first rounds.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return editor() && editor()->view()->hasEditor() && !editor()->content().isEmpty();
        }));
        settle();
        // Checked as text too, so that a failure here points to the masking and not just to a
        // differing image.
        EXPECT_TRUE(editor()->content().contains(QStringLiteral("secret: \"••••••••\"")));
        expectBoth(QStringLiteral("preview"), width);
        closeScene();
    }
}

} // namespace editprofiletest
