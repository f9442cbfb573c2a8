// The profiles page over the real parts: a real database file, the real
// profiles action downloading from a real HTTP server on 127.0.0.1, and the
// stand-in core as a real child process that checks every download. Update
// all over served and failing subscriptions, a card's sync while its
// download is in flight, and the sort sheet's order in the database.

#include "app/common/files/app_path.h"
#include "app/views/profiles/profiles_style.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/model_mapping.h"
#include "app/database/profiles_dao.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/profiles_action.h"
#include "app/actions/setup_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/proxy_groups.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/providers/settings_cells.h"
#include "app/views/profiles/add_profile_view.h"
#include "app/views/profiles/profile_card.h"
#include "app/views/profiles/profile_item.h"
#include "app/views/profiles/profiles_view.h"
#include "app/common/system/picker.h"
#include "app/views/profiles/reorderable_profiles_sheet.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/cells/clock.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "tests/common/net/test_http_server.h"
#include "tests/core/core_test_support.h"
#include "tests/core/suite_core.h"
#include "tests/actions/profiles_action_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/file_test_support.h"
#include "tests/support/screen_scene.h"
#include "tests/views/profiles/profiles_test_support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace profilesstoretest {

// Drives the profiles page, a card's menu, the sort sheet, the delete question and the add rows
// from the widgets down to the stored rows and files. Most tests seed rows first, then mount the
// page over the same container, act on the widgets and poll with spinUntil, since downloads, cell
// updates and database writes finish on later turns of the event loop. Held server replies freeze
// a download so that its busy state can be looked at before the answer is let go. This
// configuration is both the content of a seeded profile's file and the usual served body.
const QByteArray kValidConfig = "mixed-port: 7890\n"
                                "proxies:\n"
                                "  - {name: up, type: socks5, server: 127.0.0.1, port: 1080}\n"
                                "proxy-groups:\n"
                                "  - {name: Choice, type: select, proxies: [up, DIRECT]}\n"
                                "rules:\n"
                                "  - MATCH,Choice\n";

class ProfilesStoreTest : public providertest::CellsOverDatabaseTest
{
protected:
    // The core process is started once for the whole suite, so it outlives the single tests, while
    // the server, clock and window scene are members and made anew for each test.
    static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("profiles-page")); }
    static void TearDownTestSuite() { coretest::stopSuiteCore(core); }

    void SetUp() override
    {
        ASSERT_NE(core, nullptr);
        AppLocalizations::load(Locale(QStringLiteral("en")));
        home = awaitTask(appPath().homeDirPath());
        // Tests reuse the ids 1 to 3 and a profile's file is named after its id, so a file left by
        // an earlier test would pass for one of this test's.
        QDir(home + QStringLiteral("/profiles")).removeRecursively();
        cells({coreHandlerProvider.overrideWithValue(core),
               setupActionProvider.overrideWithValue(std::shared_ptr<SetupAction>(setup)),
               // Over this container: its look-ups of provider users read the database.
               clashProvidersActionProvider.overrideWith([](cells::Ref &ref) -> std::shared_ptr<ClashProvidersAction> {
                   return std::make_shared<profilesactiontest::RecordingClashProvidersAction>(ref.container());
               })},
              &clock);
        _keysKept = std::make_unique<Heard<cells::NotifierProvider<UpdatingKeys>>>(cells(),
                                                                                                updatingKeysProvider);
        _currentKept = std::make_unique<Heard<cells::NotifierProvider<CurrentProfileId>>>(
            cells(), currentProfileIdProvider);
        // Comes before any test body, since the bodies build their subscription addresses from
        // server.url().
        ASSERT_TRUE(server.start());
    }

    void TearDown() override
    {
        // The widgets read the container, so they go first. Deleting the host also deletes the
        // navigator below it and takes the host out of the scene's window, which therefore does
        // not delete it a second time.
        delete host;
        // A job that rewrites nothing. It is awaited below so that the notifier has finished with
        // it before the container goes.
        const Profiles::RewriteJob nothing = [](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
            co_return Profiles::Rewrites();
        };
        awaitTask(cells().notifier(profilesProvider).rewriteCustom(nothing));
        // Both subscriptions listen inside the container, so they are released before dropCells().
        _keysKept.reset();
        _currentKept.reset();
        dropCells();
    }

    // Stores the profiles with their list index as position, so the list order becomes the page's
    // order. A custom profile gets a row but no file. The table should be empty beforehand,
    // because the wait at the end compares the total count with the size of this list.
    void seed(const QList<Profile> &seeded)
    {
        for (qsizetype i = 0; i < seeded.size(); ++i) {
            awaitTask(db().profiles.put(toCompanion(seeded.at(i), i)));
            if (seeded.at(i).type != ProfileType::custom)
                filetest::put(home + QStringLiteral("/profiles/%1.yaml").arg(seeded.at(i).id), kValidConfig);
        }
        // The rows reach the profiles cell some time after they are put. Without this wait a test
        // could mount the page or read the cell while it is still short of rows.
        ASSERT_TRUE(spinUntil([&] { return cells().read(profilesProvider).size() == seeded.size(); }));
    }

    // A fixed id replaces the one the profile was made with, so a test can name the file, as in
    // profiles/1.yaml, and find the card with itemOf(1).
    static Profile subscription(qint64 id, const QString &label, const QString &url)
    {
        Profile p = Profile::normal(label, url);
        p.id = id;
        return p;
    }

    // The page on a navigator whose widgets read this test's container.
    void mount(int width = 400)
    {
        host = new QWidget(&scene.window());
        // Set on the host before the page is built below it, so that look-ups going up through the
        // parents find this test's container.
        cells::provideContainer(host, cells());
        navigator = new ui::Navigator(host);
        scene.mount(host, QSize(width, 720));
        // The navigator is in no layout, so it is sized by hand once scene.mount() has given the
        // host its size.
        navigator->setGeometry(host->rect());
        page = makeScreen<ProfilesView>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        scene.settle();
    }

    // Reads the order from the profiles cell, not from the database. A test that has to prove a
    // write queries ProfilesDao as well.
    [[nodiscard]] QList<qint64> storedOrder()
    {
        QList<qint64> ids;
        for (const Profile &p : cells().read(profilesProvider))
            ids.append(p.id);
        return ids;
    }

    // Static because the suite hooks run without a fixture object. SetUp checks it for null, so no
    // test body runs without a core.
    inline static CoreController *core = nullptr;
    // The cells' clock: busy flags keep their shortest showing until the
    // test moves it.
    cells::ManualClock clock;
    // Only there to satisfy the constructor of the setup action below. It has to stay declared
    // before that member, since members are initialised in order of declaration.
    cells::ProviderContainer unused;
    std::shared_ptr<profilesactiontest::RecordingSetupAction> setup =
        std::make_shared<profilesactiontest::RecordingSetupAction>(unused);
    TestHttpServer server;
    QString home;
    ScreenScene scene{QStringLiteral("profiles")};
    // These three are plain pointers into the widget tree and stay null until a test builds its
    // widgets. The host belongs to the scene's window until TearDown deletes it.
    QWidget *host = nullptr;
    ui::Navigator *navigator = nullptr;
    ProfilesView *page = nullptr;

private:
    std::unique_ptr<Heard<cells::NotifierProvider<UpdatingKeys>>> _keysKept;
    std::unique_ptr<Heard<cells::NotifierProvider<CurrentProfileId>>> _currentKept;
};

TEST_F(ProfilesStoreTest, UpdateAllDownloadsSideBySideAndNamesTheOneThatFailed)
{
    // Every download is held until all three are out at once.
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    // The path /broken marks the download that is answered with a failure further down.
    seed({subscription(1, QStringLiteral("First"), server.url(QStringLiteral("/a"))),
          subscription(2, QStringLiteral("Second"), server.url(QStringLiteral("/b"))),
          subscription(3, QStringLiteral("Broken"), server.url(QStringLiteral("/broken")))});
    mount();

    page->updateAll();
    // Every card shows its spinner while its download runs (a card takes
    // its content at the next frame).
    ASSERT_TRUE(spinUntil([&] {
        scene.settle();
        // Three requests while none has been answered prove that the downloads overlap. An update
        // that took the profiles in turn would stop at one request and this wait would fail.
        return server.requests().size() == 3 && page->itemOf(1)->isUpdating() && page->itemOf(2)->isUpdating()
               && page->itemOf(3)->isUpdating();
    }));
    for (qsizetype i = 0; i < server.requests().size(); ++i) {
        TestReply reply;
        // Requests can arrive in any order, so the target, not the index, decides which one fails.
        // The index only says which held request is answered.
        if (server.requests()[i].target == "/broken") {
            reply.status = 500;
        } else {
            // Upload of 536870912 bytes (0.5 GB) plus download of 1073741824 (1 GB) gives the
            // 1.5GB on the card, and 107374182400 is 100 times 1073741824, hence 100GB.
            reply.headers = {
                {"subscription-userinfo", "upload=536870912; download=1073741824; total=107374182400; expire=0"}};
            reply.body = kValidConfig;
        }
        ASSERT_TRUE(server.answerHeld(i, reply));
    }
    ASSERT_TRUE(spinUntil([&] { return !page->isUpdatingAll(); }));
    // The served traffic reaches the card once the stored row comes back.
    EXPECT_TRUE(spinUntil([&] {
        scene.settle();
        const ProfileItem *item = page->itemOf(1);
        // The traffic widget may not exist until the usage has arrived, so it is tested for null
        // before its text is read.
        return !item->isUpdating() && item->look()->traffic()
               && item->look()->traffic()->text() == QStringLiteral("1.5GB / 100GB");
    }));

    // One notice for three downloads: the two that succeed stay silent. Only the start of the text
    // is compared, so the wording of the failure itself may change.
    ASSERT_EQ(notices.notices().size(), 1) << notices.notices().size();
    EXPECT_TRUE(notices.notices()[0].text.startsWith(QStringLiteral("Broken: ")))
        << notices.notices()[0].text.toStdString();
    EXPECT_EQ(notices.notices()[0].level, MessageLevel::error);
    EXPECT_FALSE(page->itemOf(1)->isUpdating());
    // The served traffic reaches the card.
    ASSERT_NE(page->itemOf(1)->look()->traffic(), nullptr);
    EXPECT_EQ(page->itemOf(1)->look()->traffic()->text(), QStringLiteral("1.5GB / 100GB"));
}

TEST_F(ProfilesStoreTest, SyncShowsTheCardsSpinnerAndThePagesBusyLine)
{
    // Differs from the seeded file by one extra line, so the comparison of the file at the end can
    // only succeed if the download replaced it.
    const QByteArray served = kValidConfig + "log-level: debug\n";
    server.setHandler([](const ReceivedRequest &) {
        TestReply reply;
        reply.hold = true;
        return reply;
    });
    seed({subscription(1, QStringLiteral("First"), server.url(QStringLiteral("/first"))),
          subscription(2, QStringLiteral("Second"), server.url(QStringLiteral("/second")))});
    mount();
    ProfileItem *card = page->itemOf(1);
    ASSERT_NE(card, nullptr);
    const auto spinnerOf = [](const ProfileItem *item) {
        // The cast gives null whenever the card's trailing slot holds something other than the
        // spinner, which is how an idle card is recognised.
        return dynamic_cast<CommonCircleLoading *>(item->look()->trailing()->child());
    };
    // Neither indicator shows before the sync, so the ones found later come from it.
    ASSERT_EQ(spinnerOf(card), nullptr);
    ASSERT_EQ(page->scaffold()->loadingLine(), nullptr);

    const std::optional<QList<CommonPopupMenuItem>> menu = card->menuItems();
    ASSERT_TRUE(menu);
    // The entry is found by its English label, which relies on SetUp loading the "en" locale.
    const auto sync = std::find_if(menu->begin(), menu->end(),
                                   [](const CommonPopupMenuItem &item) { return item.label == u"Sync"; });
    ASSERT_NE(sync, menu->end());
    sync->onPressed();

    // The answer is held: the download is in flight.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    scene.settle();
    EXPECT_EQ(server.requests().front().target, "/first");
    const CommonCircleLoading *spinner = spinnerOf(card);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->size(), QSize(defaultProfileCard.indicatorSide, defaultProfileCard.indicatorSide));
    // Only the synced profile counts as updating, while the busy line checked next belongs to the
    // whole page.
    EXPECT_EQ(spinnerOf(page->itemOf(2)), nullptr);
    ASSERT_NE(page->scaffold()->loadingLine(), nullptr);
    EXPECT_TRUE(page->scaffold()->loadingLine()->isVisible());
    // A card that is updating offers no menu, so a second sync of it cannot be started from there.
    EXPECT_FALSE(card->menuItems().has_value());

    // Held past the busy line's shortest showing, so that both go when the
    // download ends.
    clock.advance(Loading::minimumShown);
    TestReply reply;
    reply.headers = {{"subscription-userinfo", "upload=536870912; download=1073741824; total=107374182400; expire=0"}};
    reply.body = served;
    ASSERT_TRUE(server.answerHeld(0, reply));
    ASSERT_TRUE(spinUntil([&] {
        scene.settle();
        return !card->isUpdating() && page->scaffold()->loadingLine() == nullptr;
    }));
    EXPECT_EQ(spinnerOf(card), nullptr);
    EXPECT_FALSE(page->frameContent().isLoading);
    // A successful sync is silent: no notice and no dialog message.
    EXPECT_TRUE(notices.notices().isEmpty());
    EXPECT_TRUE(notices.recorded().messages().isEmpty());

    // The served configuration is the profile's file and its usage is in
    // the row (the write is queued; a few reads may come before it).
    EXPECT_EQ(filetest::contentOf(home + QStringLiteral("/profiles/1.yaml")), served);
    SubscriptionInfo usage;
    usage.upload = 536870912;
    usage.download = 1073741824;
    usage.total = 107374182400;
    // Asks the database directly, as the profiles cell alone would not show that the usage was
    // stored.
    const ProfilesDao dao(db(), keys);
    std::optional<Profile> row;
    EXPECT_TRUE(spinUntil([&] {
        for (const Profile &stored : awaitTask(dao.query().get()))
            if (stored.id == 1)
                row = stored;
        // A row with id 1 exists from the seeding on, so finding it is not enough. Polling goes on
        // until it carries the served usage.
        return row && row->subscriptionInfo == usage;
    }));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->lastUpdateDate.has_value());
}

TEST_F(ProfilesStoreTest, TheSortSheetStoresItsOrderOnlyOnSave)
{
    // These addresses are never fetched, since the test only opens the sort sheet.
    seed({subscription(1, QStringLiteral("One"), QStringLiteral("https://one.example/")),
          subscription(2, QStringLiteral("Two"), QStringLiteral("https://two.example/")),
          subscription(3, QStringLiteral("Three"), QStringLiteral("https://three.example/"))});
    mount();
    ASSERT_EQ(storedOrder(), (QList<qint64>{1, 2, 3}));

    // Closed without Save: the order stays.
    const auto sheetShown = [&] {
        // Settles a frame on each round, because the sheet does not have to be in the window right
        // after openSort().
        return spinUntil([&] {
            scene.settle();
            return profilestest::findWidget<ReorderableProfilesSheet>(scene.window()) != nullptr;
        });
    };
    page->openSort();
    ASSERT_TRUE(sheetShown());
    auto *sheet = profilestest::findWidget<ReorderableProfilesSheet>(scene.window());
    // The second index is the place after removal: moving 0 to 2 turns 1, 2, 3 into 2, 3, 1, not
    // 2, 1, 3.
    sheet->move(0, 2);
    navigator->pop();
    // Waits until the old sheet has left the window. Otherwise the next search could find it
    // instead of the newly opened one.
    ASSERT_TRUE(spinUntil([&] {
        scene.settle();
        return profilestest::findWidget<ReorderableProfilesSheet>(scene.window()) == nullptr;
    }));
    EXPECT_EQ(storedOrder(), (QList<qint64>{1, 2, 3}));

    page->openSort();
    ASSERT_TRUE(sheetShown());
    // The first sheet is gone, so the pointer has to be fetched again.
    sheet = profilestest::findWidget<ReorderableProfilesSheet>(scene.window());
    sheet->move(0, 2);
    sheet->save();
    scene.settle();
    // Checked without polling: the cell has the new order right after save(), ahead of the queued
    // write.
    EXPECT_EQ(storedOrder(), (QList<qint64>{2, 3, 1}));
    // Written to the database: the rows read back in the new order (the
    // write is queued; reads may come before it).
    const ProfilesDao dao(db(), keys);
    QList<qint64> rows;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each round starts from an empty list, or the ids of earlier reads would pile up and
            // never match.
            rows.clear();
            for (const Profile &row : awaitTask(dao.query().get()))
                rows.append(row.id);
            return rows == QList<qint64>{2, 3, 1};
        },
        60'000));
    EXPECT_EQ(rows, (QList<qint64>{2, 3, 1}));
}

TEST_F(ProfilesStoreTest, DeletingAProviderNamesItsUsersAndCancelKeepsIt)
{
    // The custom profile becomes a user of the subscription through its group, whose use list
    // holds "Sub", the label of profile 1.
    Profile mixed = Profile::custom(QStringLiteral("Mix"));
    mixed.id = 2;
    seed({subscription(1, QStringLiteral("Sub"), QStringLiteral("https://sub.example/a")), mixed});
    ProxyGroup group;
    group.id = 11;
    group.name = QStringLiteral("G");
    group.proxies = {QStringLiteral("DIRECT")};
    group.use = QStringList{QStringLiteral("Sub")};
    // Watched while it writes, as the editor watches it.
    Heard<cells::NotifierProvider<ProxyGroups>> groupsKept(cells(), proxyGroupsProvider(mixed.id));
    cells().notifier(proxyGroupsProvider(mixed.id)).setAll({group});
    const auto action = cells().read(profilesActionProvider);
    const Profile sub = cells().read(profilesProvider).front();
    // The group is written after setAll() returns, and the look-up of users reads the database.
    // Deleting before the write has landed could ask without naming Mix.
    ASSERT_TRUE(spinUntil([&] { return !awaitTask(action->providerUsers(sub)).isEmpty(); }));

    // The question comes over the root navigator, where it is answered.
    mount();
    // The scope and the answers are locals, so they end with the test body, before TearDown
    // deletes the navigator they refer to.
    const ui::RootNavigatorScope root(navigator);
    testsupport::DialogAnswers answers(navigator);
    // One entry for the one question to come; false cancels it, so both profiles must still be
    // there afterwards.
    answers.answers = {false};
    awaitTask(profilecommands::deleteProfile(action, sub));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(QStringLiteral("Sub is still used by Mix")))
        << answers.asked()[0].text.toStdString();
    EXPECT_EQ(storedOrder(), (QList<qint64>{1, 2}));

    // The list is set again for the second question. asked() keeps counting across both calls, so
    // it reaches 2.
    answers.answers = {true};
    awaitTask(profilecommands::deleteProfile(action, sub));
    EXPECT_EQ(answers.asked().size(), 2);
    // Polled because the removed row may leave the cell only after the command has finished.
    EXPECT_TRUE(spinUntil([&] { return storedOrder() == QList<qint64>{2}; }));
}

TEST_F(ProfilesStoreTest, TheQrCodeAndFileRowsAddWhatThePickerGives)
{
    const QString qrencode = QStandardPaths::findExecutable(QStringLiteral("qrencode"));
    // The code image comes from an outside tool, so the whole test, including its file part, is
    // skipped on machines without it.
    if (qrencode.isEmpty())
        GTEST_SKIP() << "skipped: qrencode is missing";
    server.setHandler([](const ReceivedRequest &) {
        TestReply reply;
        reply.body = kValidConfig;
        return reply;
    });
    auto service = std::make_shared<profilesactiontest::PreparedPicker>();
    // The picker is reached through a global accessor, so the service set here has to be taken out
    // again at the end, or it would still be in place for later tests.
    picker().setService(service);
    host = new QWidget(&scene.window());
    cells::provideContainer(host, cells());
    auto *view = makeScreen<AddProfileView>(nullptr, nullptr, true, host);
    scene.mount(host, QSize(400, 420));
    view->setGeometry(host->rect());

    // A QR code made by qrencode from a served subscription address.
    const QString served = server.url(QStringLiteral("/scanned"));
    const QString image = dir.filePath(QStringLiteral("code.png"));
    QProcess encode;
    // The option -s sets the size of one module in pixels, here 6, and -o names the image to
    // write.
    encode.start(qrencode, {QStringLiteral("-o"), image, QStringLiteral("-s"), QStringLiteral("6"), served});
    ASSERT_TRUE(encode.waitForFinished());
    ASSERT_EQ(encode.exitCode(), 0);
    service->image = image;
    view->addFromQrCode();
    // Nothing was seeded, so a count of one means that the scanned address was turned into a
    // profile.
    ASSERT_TRUE(spinUntil([&] { return cells().read(profilesProvider).size() == 1; }));
    EXPECT_EQ(cells().read(profilesProvider).front().url, served);
    EXPECT_EQ(cells().read(profilesProvider).front().type, ProfileType::url);

    // An image without a code says so and adds nothing.
    const QString blank = dir.filePath(QStringLiteral("blank.png"));
    // The file holds plain text in spite of its ending, so no picture can be read from it at all.
    // The user gets the same request for a valid code.
    filetest::put(blank, "not an image");
    service->image = blank;
    view->addFromQrCode();
    ASSERT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
    EXPECT_EQ(notices.notices().back().text, QStringLiteral("Please upload a valid QR code"));
    EXPECT_EQ(cells().read(profilesProvider).size(), 1);

    // A file becomes a profile named after it.
    const QString path = dir.filePath(QStringLiteral("office.yaml"));
    filetest::put(path, kValidConfig);
    // The label comes from the name given here and keeps its suffix, so "office.yaml" is what the
    // list must contain.
    service->file = PickedFile{.name = QStringLiteral("office.yaml"), .path = path};
    view->addFromFile();
    ASSERT_TRUE(spinUntil([&] { return cells().read(profilesProvider).size() == 2; }));
    QStringList labels;
    for (const Profile &p : cells().read(profilesProvider))
        labels.append(p.label);
    // Looks for the label anywhere in the list, so the test does not depend on where a new profile
    // is placed.
    EXPECT_TRUE(labels.contains(QStringLiteral("office.yaml"))) << labels.join(u',').toStdString();
    picker().setService(nullptr);
}

} // namespace profilesstoretest
