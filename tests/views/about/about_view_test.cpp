/*
 * Mounts the about page on a navigator and checks what a user meets there: its looks, the link
 * rows, the taps on the icon, the update check and a change of language. AboutScene supplies the
 * surroundings and records opened addresses and notices instead of acting on them. Taps and cells
 * run on clocks moved by hand, while the update check talks to a real local server and has to be
 * waited for. After an input the tests settle the scene, and where needed run posted work, before
 * they read the outcome.
 */
#include "app/views/about/about_view.h"

#include "app/common/tasks/timer_source.h"
#include "app/l10n/l10n.h"
#include "app/models/lookup_endpoints.h"
#include "app/actions/common_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/pictures/app_icon_tile.h"
#include "app/screen_support/status_messages.h"
#include "platform/cells/clock.h"
#include "platform/ui/route/navigator.h"
#include "tests/common/net/test_http_server.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace aboutviewtest {

using namespace std::chrono_literals;

const QString kRunning = QStringLiteral("1.2.3");

ProductLinks allLinks()
{
    return {.website = QStringLiteral("https://example.test/x"),
            .sourceProject = QStringLiteral("https://code.example.test/larkmoor/client"),
            .coreProject = QStringLiteral("https://code.example.test/larkmoor/core/tree/larkmoor"),
            .channel = QStringLiteral("https://chat.example.test/larkmoor")};
}

// The about page on a navigator, with a recorded update source, the given
// settings addresses, a stepped clock for the tap detector and a manual
// clock for the cells, its notices recorded.
struct AboutScene
{
    // Members are built in declaration order, so the language and both clocks are in place before
    // the scene, and the scene before the page. The call to source() happens while the scene is
    // being built; it only captures `this` for later use.
    explicit AboutScene(QSize size, LookupEndpoints endpoints = {})
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , timers(taps)
        , scene(QStringLiteral("about"),
                {.overrides = {updateSourceProvider.overrideWithValue(source()),
                               lookupEndpointsProvider.overrideWithValue(std::move(endpoints))},
                 .cellClock = &cellClock})
    {
        // Installed before the page is mounted, so that a notice posted from the page ends up in
        // `notices`.
        new StatusMessagesScope(&scene.window(), [this](const StatusMessage &message) { notices.append(message); });
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<AboutView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        settings = scene.container().listen(appSettingProvider, [](const auto &) {});
        scene.settle();
    }

    // The page is taken down while the scene, the clocks and the recording lists still exist.
    // Settling and running posted work afterwards drains what the deletion leaves queued, so
    // nothing runs later against members that are gone.
    ~AboutScene()
    {
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    UpdateSource source()
    {
        UpdateSource out;
        out.runningVersion = kRunning;
        // Records the address instead of opening a browser. The lambda keeps `this`, so the scene
        // must stay where it was built.
        out.openLink = [this](const QUrl &url) { opened.append(url.toString()); };
        return out;
    }

    // Reads the same loading flag that the Looks test starts by hand, so it tells whether a check
    // counts as running, not whether a request is under way.
    [[nodiscard]] bool checking() { return scene.container().read(loadingProvider(LoadingTag::checkUpdate)); }
    [[nodiscard]] bool developerMode() { return scene.container().read(appSettingProvider).developerMode; }

    // The texts of the link rows' titles and subtitles, in page order.
    [[nodiscard]] QStringList linkTexts() const
    {
        QStringList out;
        // Only the RowText children carry title and subtitle, so other widgets in the row are
        // passed over. One website row gives two entries, the title and then the address without
        // its scheme.
        for (ListItem *row : page->linkRows())
            for (QWidget *widget : row->findChildren<QWidget *>())
                if (auto *text = dynamic_cast<RowText *>(widget))
                    out.append(text->text());
        return out;
    }

    // Its initialiser loads the English texts, which is why it stands first: the members below are
    // built after it and find the language set.
    bool english;
    SteppedTimerSource taps;
    ScopedTimerSource timers;
    // Must stay above `scene`, which is given its address and so has to be destroyed before it.
    cells::ManualClock cellClock;
    QStringList opened;
    QList<StatusMessage> notices;
    ScreenScene scene;
    // Both pointers turn null once their widget is deleted, so the destructor can delete the
    // navigator even if it has already gone.
    QPointer<ui::Navigator> navigator;
    QPointer<AboutView> page;
    cells::Subscription settings;
};

TEST(AboutView, Looks)
{
    const struct
    {
        const char *name;
        bool links;
        bool checking;
    } cases[] = {
        {"about-links", true, false},
        {"about-no-links", false, false},
        {"about-checking", true, true},
    };
    for (const auto &c : cases) {
        // Three cases at two widths, each light and dark, make twelve pictures, named for example
        // "about-links-400" and "about-links-400-dark".
        for (const QSize size : {QSize(400, 900), QSize(1200, 900)}) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(size.width());
            SCOPED_TRACE(name.toStdString());
            AboutScene s(size, LookupEndpoints().copyWith([&](LookupEndpoints &e) {
                if (c.links)
                    e.productLinks = allLinks();
            }));
            // Without this, a picture taken with no icon could be compared, and the cause of the
            // difference would be harder to see.
            ASSERT_TRUE(s.page->iconTile()->hasIcon());
            if (c.checking) {
                // Starts the flag directly, so the running state can be pictured without a server.
                // The page must react to the flag alone and take the press handler off the button.
                s.scene.container().notifier(loadingProvider(LoadingTag::checkUpdate)).start();
                s.scene.settle();
                EXPECT_FALSE(s.page->checkButton()->hasOnPressed());
            }
            s.scene.expectLooksLike(name);
            s.scene.setBrightness(colour::Brightness::dark);
            s.scene.expectLooksLike(name + QStringLiteral("-dark"));
        }
    }
}

TEST(AboutView, LinkRowsShowTheAddressAndOpenOnlyWhenConfirmed)
{
    AboutScene s({1200, 900}, LookupEndpoints().copyWith([](LookupEndpoints &e) {
        e.productLinks = ProductLinks{.website = QStringLiteral("https://example.test/x")};
    }));
    ASSERT_EQ(s.page->linkRows().size(), 1);
    // The title is expected in Chinese although the scene loads the English texts.
    EXPECT_EQ(s.linkTexts(), (QStringList{QStringLiteral("官网"), QStringLiteral("example.test/x")}));

    // The dialog service asks "External link" and opens only on Go.
    QStringList browser;
    // An empty answer stands for a dialog closed without a choice, and it must have the same
    // effect as a refusal.
    const struct
    {
        const char *name;
        std::optional<bool> answer;
        QStringList opened;
    } cases[] = {
        {"declined", false, {}},
        {"dismissed", std::nullopt, {}},
        {"Go", true, {QStringLiteral("https://example.test/x")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        browser.clear();
        // Stands in for the dialog service with one method changed. openUrl asks through the base
        // class's showMessage, which records the question and gives back the prepared answer. The
        // test thereby shows that a tapped row hands its address to the dialogs and does not open
        // it by itself.
        class AskingDialogs final : public RecordingDialogs
        {
        public:
            explicit AskingDialogs(QStringList &browser)
                : _browser(browser)
            {
            }
            QCoro::Task<> openUrl(QString url) override
            {
                MessageDialog question{.text = url, .title = QStringLiteral("External link"),
                                       .confirmText = QStringLiteral("Go")};
                const std::optional<bool> answer = co_await showMessage(question);
                // Comparing with true treats both false and an empty answer as a no.
                if (answer == true)
                    _browser.append(url);
            }

        private:
            QStringList &_browser;
        };
        auto dialogs = std::make_shared<AskingDialogs>(browser);
        if (c.answer)
            dialogs->messageAnswers = {*c.answer};
        // The earlier service is put back before the assertions below, because a failed ASSERT
        // leaves the test at once and would otherwise leave this one installed. `dialogs` keeps
        // the object alive, so its messages can still be read.
        const auto previous = installDialogs(dialogs);
        s.page->linkRows().first()->tap();
        s.scene.settle();
        runPosted();
        (void)installDialogs(previous);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_EQ(dialogs->messages().first().title, QStringLiteral("External link"));
        EXPECT_EQ(dialogs->messages().first().text, QStringLiteral("https://example.test/x"));
        EXPECT_EQ(browser, c.opened);
    }
}

TEST(AboutView, EmptyAddressesLeaveNoRowAndNoHeader)
{
    AboutScene s({1200, 900});
    EXPECT_TRUE(s.page->linkRows().isEmpty());
    // Looks through the whole page, so a header of any section would fail here, not just that of
    // the links.
    for (QWidget *widget : s.page->findChildren<QWidget *>())
        EXPECT_EQ(dynamic_cast<ListHeader *>(widget), nullptr);
}

TEST(AboutView, FiveQuickTapsOnTheIconTurnDeveloperModeOn)
{
    AboutScene s({1200, 900});
    // The clock moves only between taps, so five taps 900 ms apart take 3600 ms. A pause before
    // the first tap is left to the caller.
    const auto tapFive = [&s](std::chrono::milliseconds apart) {
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                s.taps.advance(apart);
            QTest::mouseClick(s.page->iconTile(), Qt::LeftButton);
        }
        s.scene.settle();
    };
    const StatusMessage enabled{.text = QStringLiteral("Developer mode is enabled."), .level = MessageLevel::success};

    // A pause of 1100 ms after the third tap starts the count from 0.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(s.page->iconTile(), Qt::LeftButton);
    s.taps.advance(1100ms);
    // These four bring the count to 4. Had the pause not cleared the first three, the second of
    // them would already have been the fifth tap.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(s.page->iconTile(), Qt::LeftButton);
    s.scene.settle();
    EXPECT_FALSE(s.developerMode());
    EXPECT_TRUE(s.notices.isEmpty());
    // Clears the four taps still counted; otherwise the first tap of the next five would complete
    // the run too early.
    s.taps.advance(1100ms);

    tapFive(900ms);
    EXPECT_TRUE(s.developerMode());
    ASSERT_EQ(s.notices.size(), 1);
    EXPECT_EQ(s.notices.first().text, enabled.text);
    EXPECT_EQ(s.notices.first().level, enabled.level);

    // With the mode on, five more post the notice again and leave it on.
    tapFive(100ms);
    // No pause was needed before these five, as the detection before them had already set the
    // count back to 0.
    EXPECT_TRUE(s.developerMode());
    ASSERT_EQ(s.notices.size(), 2);
    EXPECT_EQ(s.notices.last().text, enabled.text);

    // The keyboard works the tile too.
    s.scene.container().notifier(appSettingProvider).update([](AppSettingProps p) {
        // Switched off first, so that the mode being on at the end can only come from the key
        // presses.
        p.developerMode = false;
        return p;
    });
    s.page->iconTile()->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(s.page->iconTile(), Qt::Key_Space);
    s.scene.settle();
    EXPECT_TRUE(s.developerMode());
}

// The update check against a real server on 127.0.0.1 as the release host.
class AboutUpdateCheck : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so no test waits on a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(site.start()); }

    [[nodiscard]] LookupEndpoints withSite() const
    {
        // Sets the release host and leaves the other addresses at their defaults, so the page has
        // no link rows in these tests. The server must already be started, since its address is
        // read here.
        return LookupEndpoints().copyWith([this](LookupEndpoints &e) { e.releaseHost = site.url(QString()); });
    }

    // The tag is spliced into the JSON as it stands, so it must not contain characters that need
    // escaping.
    static TestReply manifest(const char *tag)
    {
        return TestReply{200, {{"Content-Type", "application/json"}},
                         QByteArray(R"({"tag_name":")") + tag + R"(","body":"- one"})"};
    }

    // Presses "Check for updates" and waits for the dialog it ends in.
    static void pressAndWait(AboutScene &s, RecordingDialogs &dialogs)
    {
        s.page->checkButton()->click();
        // A failed ASSERT returns from this helper only, not from the test that called it, so the
        // caller still has to check the number of messages. The minute is an upper limit; the wait
        // ends as soon as a dialog is recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages().isEmpty(); }, 60'000));
        s.scene.settle();
        runPosted();
    }

    // The handler reads this at each request, so a test changes the reply by assigning it before
    // the press.
    TestReply next = manifest("v99.0.0");
    // Other targets get a 404, so a check that asks for a wrong path cannot find a manifest.
    TestHttpServer site{[this](const ReceivedRequest &request) {
        if (request.target == "/app-latest.json")
            return next;
        return TestReply{404, {}, "none"};
    }};
};

TEST_F(AboutUpdateCheck, TheResultOrTheFailureIsShownInItsDialog)
{
    // An empty `text` means that the wording of the failure is left open; it must merely differ
    // from the up-to-date message.
    struct Case
    {
        const char *name;
        TestReply reply;
        QList<std::optional<bool>> answers;
        QString title;
        QString text;
        QStringList opened;
    };
    const Case cases[] = {
        {"a newer release, downloaded", manifest("v99.0.0"), {true}, QStringLiteral("New version found"),
         QStringLiteral("v99.0.0 \n\n- one \n"), {}},
        {"the running version", manifest("v1.2.3"), {}, QStringLiteral("Check for updates"),
         QStringLiteral("The app is already up to date"), {}},
        {"a server error", TestReply{500, {}, "broken"}, {}, QStringLiteral("Check for updates"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next = c.reply;
        // Made before the scene, so it is destroyed after it and is still there while the page is
        // taken down.
        DialogsRecorder recorder;
        recorder.recorded().messageAnswers = c.answers;
        AboutScene s({1200, 900}, withSite());
        pressAndWait(s, recorder.recorded());
        const QList<MessageDialog> &shown = recorder.recorded().messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().title, c.title);
        if (!c.text.isEmpty())
            EXPECT_EQ(shown.first().text, c.text);
        else
            EXPECT_NE(shown.first().text, QStringLiteral("The app is already up to date"));
        if (c.title == QStringLiteral("New version found")) {
            EXPECT_EQ(shown.first().confirmText, QStringLiteral("Download"));
            // The prepared answer true presses Download, and the address then reaches the recorded
            // openLink. It is the server's own /download and not something read from the manifest,
            // which has no such field.
            EXPECT_EQ(s.opened, QStringList{site.url(QStringLiteral("/download"))});
        } else {
            EXPECT_TRUE(s.opened.isEmpty());
        }
        // The outcome belongs in the dialog and must not be posted as a notice as well.
        EXPECT_TRUE(recorder.notices().isEmpty());
    }
}

TEST_F(AboutUpdateCheck, ASecondPressWhileItRunsAsksNothingAndTheFlagLastsASecond)
{
    // The server keeps the request unanswered, so the check stays under way for as long as the
    // test needs.
    next = TestReply{.hold = true};
    DialogsRecorder recorder;
    AboutScene s({1200, 900}, withSite());
    s.page->checkButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.requests().size() == 1; }, 60'000));
    s.scene.settle();
    EXPECT_TRUE(s.checking());
    EXPECT_FALSE(s.page->checkButton()->hasOnPressed());
    EXPECT_TRUE(s.page->content().checking);

    // The disabled button and the action itself both refuse a second check
    // (a second request would also be counted at the end).
    s.page->checkButton()->click();
    // Calling the action goes round the disabled button. The first reply is still held, so the
    // fact that this task finishes shows that the second call returns without waiting for the
    // server.
    awaitTask(s.scene.container().read(commonActionProvider)->checkUpdate());
    EXPECT_EQ(site.requests().size(), 1);

    // Index 0 is the first held request, the one from the first press.
    ASSERT_TRUE(site.answerHeld(0, manifest("v1.2.3")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.recorded().messages().isEmpty(); }, 60'000));
    // Answered at once, the flag stays on until a second has passed.
    EXPECT_TRUE(s.checking());
    // The cell clock stood still during the real wait for the server, so the second is measured
    // exactly: still on at 999 ms, off at 1000 ms.
    s.cellClock.advance(999ms);
    EXPECT_TRUE(s.checking());
    s.cellClock.advance(1ms);
    EXPECT_FALSE(s.checking());
    // The flag is off already, but the button gets its handler back only once the page has been
    // updated.
    s.scene.settle();
    EXPECT_TRUE(s.page->checkButton()->hasOnPressed());
    EXPECT_EQ(site.requests().size(), 1);
}

// Nothing is asked of any host, and the user is told why nothing came.
TEST_F(AboutUpdateCheck, WithoutAReleaseHostNothingIsAskedAndANoticeTellsWhy)
{
    DialogsRecorder recorder;
    LogCapture log;
    // Built without withSite(), so the release host is empty even though the server is running. A
    // request sent to it anyway would show up in its list.
    AboutScene s({1200, 900});
    s.page->checkButton()->click();
    const QString skipped = QStringLiteral("no release host is set, the update check is skipped");
    // No dialog will come to wait for, so the log line serves as the sign that the check has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().join(u'\n').contains(skipped); }, 60'000));
    s.scene.settle();
    runPosted();
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_TRUE(recorder.recorded().messages().isEmpty());
    ASSERT_EQ(recorder.notices().size(), 1);
    EXPECT_EQ(recorder.notices().front().text, QStringLiteral("No update source is set up in this build"));
    EXPECT_FALSE(s.checking());
}

TEST(AboutView, TextsFollowALanguageSwitch)
{
    AboutScene s({1200, 900}, LookupEndpoints().copyWith([](LookupEndpoints &e) { e.productLinks = allLinks(); }));
    EXPECT_EQ(s.page->checkButton()->label(), QStringLiteral("Check for updates"));
    (void)AppLocalizations::load(Locale(QStringLiteral("ja")));
    // Set after the Japanese texts are loaded, so that whatever is rebuilt by this change already
    // finds them.
    s.scene.container().notifier(loadedLocaleProvider).setValue(QLocale(QStringLiteral("ja")));
    s.scene.settle();
    runPosted();
    // Used only until English is loaded again at the end, which puts the shared texts back for the
    // tests that follow.
    const AppLocalizations &japanese = currentAppLocalizations();
    EXPECT_EQ(s.page->checkButton()->label(), japanese.checkUpdate());
    // If the two languages had the same label, the check above would pass without any switch.
    EXPECT_NE(japanese.checkUpdate(), QStringLiteral("Check for updates"));
    EXPECT_TRUE(s.linkTexts().contains(japanese.core()));
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
}

} // namespace aboutviewtest
