// The profiles page on the screen fixture: the grid of every profile type at
// one, two and three columns, the empty page, the card's cross-fade, the
// menus, update all over a scripted action, the delete question, the sort
// sheet's working copy and the add-profile rows, with golden images light
// and dark.

#include "app/foundation/base/message_exception.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/actions/profiles_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/views/profiles/add_profile_view.h"
#include "app/views/profiles/profile_item.h"
#include "app/views/profiles/profile_card.h"
#include "app/views/profiles/profile_commands.h"
#include "app/views/profiles/profiles_grid.h"
#include "app/views/profiles/profiles_view.h"
#include "app/views/profiles/reorderable_profiles_sheet.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/pictures/source_icon.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/clock/wall_clock.h"
#include "app/common/tasks/timer_source.h"
#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scoped_routes.h"
#include "tests/support/screen_scene.h"
#include "tests/views/profiles/posted_barrier.h"
#include "tests/views/profiles/profiles_test_support.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace profilespagetest {

constexpr qint64 kGiB = qint64(1) << 30;
// The one "now" of these tests. Update times and expiry dates are counted from it, and the clock
// scopes return it in milliseconds, so texts that depend on the time stay the same in the golden
// images on any day.
constexpr qint64 kNowSeconds = 1'800'000'000;

Profile make(qint64 id, ProfileType type, const QString &label, const QString &url = {})
{
    Profile profile = Profile::normal(label, url);
    profile.id = id;
    profile.type = type;
    // The last update lies as many hours back as the id says, so profile 3 was updated three hours
    // ago and no two cards of the grid share an age.
    profile.lastUpdateDate = QDateTime::fromSecsSinceEpoch(kNowSeconds - 3600 * id);
    return profile;
}

// One profile of every kind: a subscription with usage, an expired one
// without a total, a file and a custom profile, and a subscription that
// fails to update.
QList<Profile> everyKind()
{
    // The ids run from 1 to 5 in list order, and the subscriptions are 1, 2 and 5. Tests below
    // count on both, for instance when they expect updates to start as {1, 2, 5} or look up a card
    // by its id.
    Profile used = make(1, ProfileType::url, QStringLiteral("Premium plan"), QStringLiteral("https://a.example/sub"));
    used.subscriptionInfo = SubscriptionInfo{.upload = kGiB / 2, .download = kGiB, .total = 100 * kGiB,
                                             .expire = kNowSeconds + 86400 * 40};
    Profile expired = make(2, ProfileType::url, QStringLiteral("Old plan"), QStringLiteral("https://b.example/sub"));
    // A total of 0 leaves out the usage, and the expiry is one day before the fixed now, so this
    // card shows a date that has passed.
    expired.subscriptionInfo = SubscriptionInfo{.total = 0, .expire = kNowSeconds - 86400};
    Profile file = make(3, ProfileType::file, QStringLiteral("Office file"));
    Profile custom = make(4, ProfileType::custom, QStringLiteral("Mixed"));
    // An ordinary subscription as it stands: its update fails only in a test that puts id 5 into
    // `failures`.
    Profile failing = make(5, ProfileType::url, QStringLiteral("Broken"), QStringLiteral("https://c.example/sub"));
    return {used, expired, file, custom, failing};
}

// Updates from a table instead of the network, after a turn of the event
// loop so that updates overlap; records what it was asked.
class ScriptedProfilesAction final : public ProfilesAction
{
public:
    using ProfilesAction::ProfilesAction;

    QCoro::Task<> updateProfile(Profile profile, UpdateProfileOptions) override
    {
        // Recorded before the first wait, so a caller can read `started` as soon as the call that
        // began the updates returns.
        started.append(profile.id);
        ++running;
        // The peak is kept apart from the running count, because the count is back at 0 by the
        // time a test can look at it.
        maxRunning = std::max(maxRunning, running);
        // The gate is looked up once, at the start, so hold() has to come before the update
        // begins. Without a gate a timer of 0 ms still gives the event loop a turn, which keeps
        // the update from ending inside the call that started it.
        if (const auto held = holds.find(profile.id); held != holds.end()) {
            co_await *held->second;
        } else {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(0);
            co_await timer;
        }
        // Counted down before the throw, so that a failed update does not stay in the running
        // count.
        --running;
        if (failures.contains(profile.id))
            throw MessageException(failures.value(profile.id));
    }

    // Gives the same list for whatever profile is asked about; a test fills `users` to make the
    // delete question name them.
    QCoro::Task<QList<Profile>> providerUsers(Profile) override { co_return users; }
    QCoro::Task<> deleteProfile(qint64 id) override
    {
        deleted.append(id);
        co_return;
    }
    void reorderProfiles(const QList<Profile> &order) override
    {
        // Only the ids are kept, one list for each call, so a test can compare both the stored
        // order and how often it was stored.
        QList<qint64> ids;
        for (const Profile &profile : order)
            ids.append(profile.id);
        reordered.append(ids);
    }

    // The updates of these profiles wait until the test opens their gate.
    void hold(std::initializer_list<qint64> ids)
    {
        for (const qint64 id : ids)
            holds[id] = std::make_unique<providertest::Gate>();
    }
    // at() throws for a profile that was never held, where operator[] would add an empty pointer
    // and then follow it.
    void release(qint64 id) { holds.at(id)->open(); }

    // Maps a profile id to the message its update throws. It is read after the wait, so an entry
    // counts if it is there when the gate opens.
    QHash<qint64, QString> failures;
    std::map<qint64, std::unique_ptr<providertest::Gate>> holds;
    QList<Profile> users;
    QList<qint64> started;
    QList<qint64> deleted;
    QList<QList<qint64>> reordered;
    int running = 0;
    int maxRunning = 0;
};

struct PageScene
{
    // Builds the whole page over the given profiles and returns only when it is at rest. The
    // defaults give one column, light colours and profile 1 as the current one; a test of the
    // empty page passes no profiles and no current id.
    explicit PageScene(QList<Profile> profiles = everyKind(), int width = 400,
                       colour::Brightness brightness = colour::Brightness::light, std::optional<qint64> current = 1)
        : scene(QStringLiteral("profiles"),
                ScreenScene::Options{
                    .overrides = {profilesStateProvider.overrideWithValue(
                                      ProfilesState{.profiles = profiles, .currentProfileId = current}),
                                  profilesActionProvider.overrideWith(
                                      [this](cells::Ref &ref) -> std::shared_ptr<ProfilesAction> {
                                          // The container owns the action through the returned
                                          // pointer, and the scene only borrows it, so `action`
                                          // must not be used once the container is gone.
                                          auto made = std::make_shared<ScriptedProfilesAction>(ref.container());
                                          action = made.get();
                                          return made;
                                      })},
                    .brightness = brightness})
    {
        // English is loaded before the page is built, since the tests compare its texts. The read
        // that follows makes the overridden provider run its function, which sets `action` before
        // any test reaches for it.
        AppLocalizations::load(Locale(QStringLiteral("en")));
        (void)scene.container().read(profilesActionProvider);
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 720));
        page = makeScreen<ProfilesView>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers = std::make_unique<testsupport::DialogAnswers>(navigator);
        // Every card placed, and the reveal of the current one done.
        EXPECT_TRUE(spinUntil([&] {
            drain();
            // With no profiles there is no current card to reveal, so waiting for the reveal would
            // never end; the empty list is let through on its item count alone.
            return page->grid()->items().size() == profiles.size() && (profiles.isEmpty() || page->hasRevealed());
        }));
        drain();
    }

    // Delivers what is posted now and runs the frames it starts: the
    // barrier before a check of what follows from a call at once; anything
    // later is waited for by its condition.
    void drain()
    {
        scene.settle();
        EXPECT_TRUE(profilestest::deliverPosted());
        scene.settle();
    }
    // Drains until `condition` holds.
    [[nodiscard]] bool drainedUntil(const std::function<bool()> &condition)
    {
        // The condition is looked at only after a drain, so even one that already holds is judged
        // with the posted work delivered.
        return spinUntil([&] {
            drain();
            return condition();
        });
    }

    // The key is written out by hand, for example "profile_2", and has to match what
    // Profile::updatingKey() gives; otherwise no card would react and the waits for isUpdating()
    // would run out.
    void setUpdating(qint64 id) { updatingKeys().start(QStringLiteral("profile_%1").arg(id)); }
    UpdatingKeys &updatingKeys() { return scene.container().notifier(updatingKeysProvider); }

    void expect(const QString &name)
    {
        // Width and brightness are part of the image name, as in "grid-800-dark", so that each
        // layout is compared with an image of its own.
        scene.expectLooksLike(QStringLiteral("%1-%2-%3")
                                  .arg(name, QString::number(scene.window().width()),
                                       scene.look().isDark() ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    // Members are destroyed from the last to the first. The clock and the dialog recorder come
    // before the scene so that they are still there while the page is torn down; the root scope
    // and the answers come after it because they work on a navigator that lives in the scene's
    // window.
    WallClockScope clock{[] { return kNowSeconds * 1000; }};
    DialogsRecorder dialogs;
    ScriptedProfilesAction *action = nullptr;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    ProfilesView *page = nullptr;
    // The page's questions come over the root navigator and are answered there.
    std::unique_ptr<ui::RootNavigatorScope> root;
    std::unique_ptr<testsupport::DialogAnswers> answers;
};

// No menu and a menu without entries both give an empty list here, so a test that cares about the
// difference has to check the optional itself.
QStringList labelsOf(const std::optional<QList<CommonPopupMenuItem>> &items)
{
    QStringList labels;
    if (items)
        for (const CommonPopupMenuItem &item : *items)
            labels.append(item.label);
    return labels;
}

TEST(ProfilesPage, GridOfEveryKindAtOneTwoAndThreeColumns)
{
    struct Case
    {
        int width;
        int columns;
    };
    // By the column rule at normal text scale two columns need 644 and three need 956, so the
    // widths 400, 800 and 1300 land on one, two and three, well away from the limits.
    for (const Case c : {Case{400, 1}, Case{800, 2}, Case{1300, 3}}) {
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            PageScene page(everyKind(), c.width, brightness);
            page.setUpdating(2);
            // The image must show card 2 updating beside four cards at rest. The key reaches the
            // card only after posted work, so an image taken without this wait could show either
            // state.
            ASSERT_TRUE(page.drainedUntil([&] { return page.page->itemOf(2)->isUpdating(); }));
            SCOPED_TRACE(c.width);
            EXPECT_EQ(page.page->grid()->columns(), c.columns);
            EXPECT_EQ(page.page->grid()->items().size(), 5);
            page.expect(QStringLiteral("grid"));
        }
    }
}

TEST(ProfilesPage, EmptyPageHasNoActions)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        PageScene page({}, 400, brightness, std::nullopt);
        EXPECT_FALSE(page.page->frameContent().primaryAction.has_value());
        EXPECT_TRUE(page.page->frameContent().barActions.isEmpty());
        EXPECT_EQ(page.page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
        page.expect(QStringLiteral("empty"));
    }
    // The counterpart with profiles: the same frame now offers the add button and two bar actions,
    // which shows that their absence above is due to the empty list.
    PageScene full;
    ASSERT_TRUE(full.page->frameContent().primaryAction.has_value());
    EXPECT_EQ(full.page->frameContent().primaryAction->tooltip, QStringLiteral("Add profile"));
    QStringList actions;
    for (const IconButtonData &action : full.page->frameContent().barActions)
        actions.append(action.tooltip);
    EXPECT_EQ(actions, (QStringList{QStringLiteral("Update"), QStringLiteral("Sort profiles")}));
}

TEST(ProfilesPage, CardsFollowTheirTypeAndUpdatingState)
{
    PageScene page;
    // These pointers are kept to the end of the test, across the change to updating, so the grid
    // has to change a card in place and not replace it.
    ProfileItem *used = page.page->itemOf(1);
    ProfileItem *file = page.page->itemOf(3);
    ProfileItem *custom = page.page->itemOf(4);
    ASSERT_TRUE(used && file && custom);
    EXPECT_TRUE(used->look()->card()->appearance().isSelected);
    EXPECT_FALSE(file->look()->card()->appearance().isSelected);
    EXPECT_NE(used->look()->icon()->button(), nullptr);
    EXPECT_EQ(file->look()->icon()->button(), nullptr);
    EXPECT_EQ(custom->look()->traffic(), nullptr);
    ASSERT_NE(used->look()->traffic(), nullptr);
    EXPECT_EQ(used->look()->traffic()->text(), QStringLiteral("1.5GB / 100GB"));
    EXPECT_EQ(labelsOf(custom->menuItems()),
              (QStringList{QStringLiteral("Edit"), QStringLiteral("Rename"), QStringLiteral("Final config"),
                           QStringLiteral("Delete")}));
    // Held in a variable because the checks below look into its entries; index 3 is "More" in the
    // order Edit, Extend, Sync, More, Delete.
    const auto usedMenu = used->menuItems();
    ASSERT_TRUE(usedMenu);
    EXPECT_TRUE(usedMenu->last().isDanger);
    EXPECT_EQ(labelsOf(usedMenu->at(3).children),
              (QStringList{QStringLiteral("Final config"), QStringLiteral("Copy link"), QStringLiteral("Export file")}));

    // The page's busy line follows the profiles' busy flag.
    EXPECT_FALSE(page.page->frameContent().isLoading);
    page.scene.container().notifier(loadingProvider(LoadingTag::profiles)).start();
    EXPECT_TRUE(page.drainedUntil([&] { return page.page->frameContent().isLoading; }));

    page.setUpdating(1);
    ASSERT_TRUE(page.drainedUntil([&] { return used->isUpdating(); }));
    // While a card updates its menu is absent, not just empty, and the region that opens it is
    // disabled too, so neither a click nor a call can start a second command on the profile.
    EXPECT_FALSE(used->menuItems().has_value());
    EXPECT_FALSE(used->menuRegion()->enabled());
    // The cast also gives null when there is no trailing child, so the check fails for an empty
    // box as well as for a wrong widget.
    EXPECT_NE(dynamic_cast<CommonCircleLoading *>(used->look()->trailing()->child()), nullptr);
}

TEST(ProfilesPage, TheCardMenuWithMoreOpen)
{
    for (const int width : {400, 1300}) {
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            PageScene page(everyKind(), width, brightness);
            ASSERT_NE(page.page->itemOf(1)->menuRegion()->openAtRow(), nullptr);
            page.scene.settle();
            auto *menu = profilestest::findWidget<CommonPopupMenu>(page.scene.window());
            ASSERT_NE(menu, nullptr);
            // Opens the children of entry 3, which is "More" for the subscription with id 1. For a
            // file profile, which has no Sync, the same index would be Delete.
            menu->push(3);
            page.expect(QStringLiteral("menu-more"));
        }
    }
}

TEST(ProfilesPage, TheSortSheetOverThePage)
{
    for (const int width : {400, 1300}) {
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            PageScene page(everyKind(), width, brightness);
            page.page->openSort();
            // The sheet comes up through posted work, so the test waits until it can be found and
            // only then takes the pointer.
            ASSERT_TRUE(page.drainedUntil([&] {
                return profilestest::findWidget<ReorderableProfilesSheet>(page.scene.window()) != nullptr;
            }));
            auto *sheet = profilestest::findWidget<ReorderableProfilesSheet>(page.scene.window());
            EXPECT_EQ(sheet->profiles().size(), 5);
            page.expect(QStringLiteral("sort-sheet"));
            // The sheet is closed through its own navigator and seen to be gone before the scene
            // ends, so its route is not still closing while the window is torn down.
            ui::Route::of(sheet)->navigator()->pop();
            ASSERT_TRUE(page.drainedUntil([&] {
                return profilestest::findWidget<ReorderableProfilesSheet>(page.scene.window()) == nullptr;
            }));
        }
    }
}

TEST(ProfilesPage, ATapMakesTheProfileCurrent)
{
    PageScene page;
    ProfileItem *file = page.page->itemOf(3);
    ASSERT_NE(file, nullptr);
    // The cell lives while someone watches it, as the app shell does.
    std::optional<qint64> current;
    auto watching = page.scene.container().listen(
        currentProfileIdProvider, [&](const std::optional<qint64> &id) { current = id; });
    file->look()->card()->click();
    EXPECT_TRUE(page.drainedUntil([&] { return current == std::optional<qint64>(3); }));
}

TEST(ProfilesPage, ACardIsPlainContentInAndIntentsOut)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    // No container above it: the card reads no cell.
    ProfileItem item;
    QList<ProfileMenuEntry> asked;
    int selected = 0;
    item.onEntry = [&](ProfileMenuEntry entry) { asked.append(entry); };
    item.onSelect = [&] { ++selected; };
    const Profile file = make(3, ProfileType::file, QStringLiteral("Office file"));
    // The second argument is the current id. It equals the card's own id here, so the card is
    // selected without any state above it.
    item.setContent(profileItemContent(file, 3, false));
    EXPECT_TRUE(item.look()->card()->appearance().isSelected);
    const auto menu = item.menuItems();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->size(), 4);
    // A file's menu is Edit, Extend, More, Delete, so index 2 is "More" and its second child is
    // "Export file". updateProfile() is then called directly and must add nothing to the two
    // recorded entries.
    menu->at(0).onPressed();
    menu->at(2).children.at(1).onPressed();
    item.updateProfile();
    EXPECT_EQ(asked, (QList<ProfileMenuEntry>{ProfileMenuEntry::edit, ProfileMenuEntry::exportFile}))
        << "Sync is offered for a subscription only";
    item.look()->card()->click();
    EXPECT_EQ(selected, 1);

    // With no current id and the updating flag set, the same card has to drop both its selection
    // and its menu, so nothing of the earlier content may stay behind.
    item.setContent(profileItemContent(file, std::nullopt, true));
    EXPECT_FALSE(item.menuItems().has_value());
    EXPECT_FALSE(item.look()->card()->appearance().isSelected);
}

TEST(ProfilesPage, CardCrossFadeFrames)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        WallClockScope clock{[] { return kNowSeconds * 1000; }};
        ScreenScene scene(QStringLiteral("profiles"), {.brightness = brightness});
        AppLocalizations::load(Locale(QStringLiteral("en")));
        auto *card = scene.mount(new ProfileCard(&scene.window()), QSize(400, 72));
        ProfileCardContent content = profileCardContent(everyKind().first(), 1, false);
        card->setContent(content);
        scene.settle();
        // Set only after the first content has settled, so that the fade looked at below comes
        // from the change of `updating` alone.
        ui::MotionScope motion(false);
        content.updating = true;
        card->setContent(content);
        EXPECT_TRUE(card->trailing()->isSwitching());
        const QString dark = brightness == colour::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The moments are totals while each step adds 150 ms, so the clock stands at 0, 150 and
        // 300 ms. The first frame is taken without any advance and shows the start of the fade.
        for (const int at : {0, 150, 300}) {
            if (at > 0)
                scene.clock().advance(std::chrono::milliseconds(150));
            scene.clock().pumpFrame();
            // Delivers what the frame has posted before the window is grabbed, so the picture
            // belongs to this moment of the clock and not to the one before.
            QCoreApplication::sendPostedEvents();
            QImage frame = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QString name = QStringLiteral("card-fade-%1-%2").arg(at).arg(dark);
            const GoldenCheck check = checkGolden(frame, scene.filesOf(name));
            EXPECT_TRUE(check.passed) << name.toStdString() << ": " << check.message.toStdString();
        }
    }
}

TEST(ProfilesPage, UpdateAllRunsSideBySideAndReportsFailuresOnce)
{
    struct Case
    {
        const char *name;
        QHash<qint64, QString> failures;
        QList<RecordingDialogs::Notice> notices;
    };
    // One failure is reported with the profile's label and its message. Two are summed up as a
    // count with a "View" action, so a long list of failures does not turn into a row of notices.
    const Case cases[] = {
        {"no failure", {}, {}},
        {"one failure", {{5, QStringLiteral("timed out")}},
         {{QStringLiteral("Broken: timed out"), MessageLevel::error, std::nullopt}}},
        {"two failures", {{5, QStringLiteral("timed out")}, {2, QStringLiteral("gone")}},
         {{QStringLiteral("2 items failed"), MessageLevel::error, QStringLiteral("View")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageScene page;
        page.action->failures = c.failures;
        // All three gates are set before the press, because an update looks for its gate only when
        // it starts. Held like this, the updates must overlap, and the peak of 3 does not depend
        // on timing.
        page.action->hold({1, 2, 5});
        page.page->updateAll();
        EXPECT_TRUE(page.page->isUpdatingAll());
        // All url profiles started before any ended; a second press does nothing.
        EXPECT_EQ(page.action->started, (QList<qint64>{1, 2, 5}));
        page.page->updateAll();
        EXPECT_EQ(page.action->started.size(), 3);
        // Opened in another order than the updates started, so the page may only end its busy
        // state once the last of them is done, whichever that is.
        for (const qint64 id : {2, 5, 1})
            page.action->release(id);
        EXPECT_TRUE(page.drainedUntil([&] { return !page.page->isUpdatingAll(); }));
        EXPECT_EQ(page.action->maxRunning, 3);
        EXPECT_EQ(page.dialogs.notices(), c.notices);
    }
}

TEST(ProfilesPage, UpdateAllFailuresComeInTheOrderTheyHappened)
{
    PageScene page;
    // A second action, used directly without the page, because here the returned list of failures
    // is the subject and not the notice made from it. The scene only lends its container.
    auto action = std::make_shared<ScriptedProfilesAction>(page.scene.container());
    action->failures = {{1, QStringLiteral("late")}, {5, QStringLiteral("early")}};
    // Profile 2 has no gate and no failure, so it ends by itself and must not appear in the
    // result.
    action->hold({1, 5});
    bool done = false;
    QList<UpdatingMessage> failures;
    // The lambda captures nothing and takes everything as parameters. Parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, before the coroutine has finished. The two references point to locals of the
    // test, which waits for `done`.
    [](auto action, auto profiles, bool &done, QList<UpdatingMessage> &out) -> QCoro::Task<> {
        out = co_await updateProfilesSideBySide(action, profiles);
        done = true;
    }(action, everyKind(), done, failures);
    ASSERT_TRUE(spinUntil([&] { return action->started.size() == 3; }));
    // Profile 5 comes last in the list but fails first, so "Broken" ahead of "Premium plan" shows
    // that failures are collected as they happen and not in list order.
    action->release(5);
    action->release(1);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0].label, QStringLiteral("Broken"));
    EXPECT_EQ(failures[1].label, QStringLiteral("Premium plan"));
    EXPECT_EQ(failures[1].message, QStringLiteral("late"));
}

TEST(ProfilesPage, UpdateAllWithoutSubscriptionsShowsNothing)
{
    PageScene page({make(3, ProfileType::file, QStringLiteral("f")), make(4, ProfileType::custom, QStringLiteral("c"))});
    page.page->updateAll();
    // Whatever the press started has had its turn.
    page.drain();
    // With only a file and a custom profile there is nothing to update, so the press must neither
    // leave the page busy nor report a success.
    EXPECT_FALSE(page.page->isUpdatingAll());
    EXPECT_TRUE(page.action->started.isEmpty());
    EXPECT_TRUE(page.dialogs.notices().isEmpty());
}

TEST(ProfilesPage, DeleteAsksNamingProviderUsersAndCancelKeeps)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    PageScene page;
    page.action->users = {make(4, ProfileType::custom, QStringLiteral("Mixed"))};
    struct Case
    {
        std::any answer;
        QList<qint64> deleted;
    };
    // The three answers are a refusal, a dialog closed without any answer, and a consent. Only a
    // plain true may delete, so the empty std::any has to count as a refusal.
    for (const Case &c : {Case{false, {}}, Case{std::any(), {}}, Case{true, {1}}}) {
        page.answers->answers = {c.answer};
        page.action->deleted.clear();
        // Run to its end before the check, so an empty `deleted` means that the command has
        // finished without deleting and not that it is still waiting.
        awaitTask(profilecommands::deleteProfile(page.scene.container().read(profilesActionProvider),
                                                 everyKind().first()));
        EXPECT_EQ(page.action->deleted, c.deleted);
    }
    // One question for each round, so even the round that deletes has asked first.
    ASSERT_EQ(page.answers->asked().size(), 3);
    const testsupport::DialogAnswers::Asked &question = page.answers->asked().first();
    EXPECT_EQ(question.title, QStringLiteral("Tip"));
    EXPECT_TRUE(question.text.contains(QStringLiteral("Premium plan is still used by Mixed"))) << question.text.toStdString();
}

TEST(ProfilesPage, EmptyScreenEntriesShowNothingAndLogOneLineEach)
{
    const Profile custom = make(4, ProfileType::custom, QStringLiteral("Mixed"));
    {
        ScopedRoutes empty([](Routes &table) { table.profile = {}; });
        LogCapture log;
        // A null context will do because the table's profile entries are empty and nothing is
        // opened. Each of the three calls must return after writing its line, which the count
        // below checks.
        profileItemCommands().edit(nullptr, custom);
        profileItemCommands().rename(nullptr, custom);
        routes::addCustomProfile(nullptr, QStringLiteral("Unnamed"), true);
        EXPECT_EQ(log.lines().size(), 3) << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    // A filled entry is called instead, with the profile: a custom profile's
    // Edit opens the custom editor, any other the edit view.
    QList<qint64> customEdits, edited;
    // The recording lists are declared before this scope because its functions hold them by
    // reference. Only the two edit entries are set, as only those are called below.
    ScopedRoutes filled([&](Routes &table) {
        table.profile.editCustom = [&](QWidget *, const Profile &profile) { customEdits.append(profile.id); };
        table.profile.edit = [&](QWidget *, const Profile &profile) { edited.append(profile.id); };
    });
    profileItemCommands().edit(nullptr, custom);
    profileItemCommands().edit(nullptr, make(3, ProfileType::file, QStringLiteral("Office file")));
    EXPECT_EQ(customEdits, QList<qint64>{4});
    EXPECT_EQ(edited, QList<qint64>{3});
}

TEST(ProfilesSortSheet, WorkingCopyIsStoredOnlyOnSave)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScriptedProfilesAction *action = nullptr;
        ScreenScene scene(QStringLiteral("profiles"),
                          {.overrides = {profilesActionProvider.overrideWith(
                               [&](cells::Ref &ref) -> std::shared_ptr<ProfilesAction> {
                                   auto made = std::make_shared<ScriptedProfilesAction>(ref.container());
                                   action = made.get();
                                   return made;
                               })},
                           .brightness = brightness});
        AppLocalizations::load(Locale(QStringLiteral("en")));
        (void)scene.container().read(profilesActionProvider);
        ASSERT_NE(action, nullptr);
        // A reference and not a copy, so the checks below see what save() adds later.
        const QList<QList<qint64>> &stored = action->reordered;
        auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(400, 520));
        auto *sheet = makeScreen<ReorderableProfilesSheet>(everyKind(), navigator);
        navigator->add(std::make_unique<ui::PageRoute>(sheet));
        scene.settle();
        // The target index counts after the row has been taken out: lifting 1 from {1, 2, 3, 4, 5}
        // leaves {2, 3, 4, 5}, and putting it at index 3 gives {2, 3, 4, 1, 5}.
        sheet->move(0, 3);
        EXPECT_TRUE(stored.isEmpty());
        QList<qint64> ids;
        for (const Profile &p : sheet->profiles())
            ids.append(p.id);
        EXPECT_EQ(ids, (QList<qint64>{2, 3, 4, 1, 5}));
        const QString dark = scene.look().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        scene.expectLooksLike(QStringLiteral("sort-%1").arg(dark));

        // Lifted by its handle, half way down the next row.
        QWidget *row = sheet->list()->rowWidget(1);
        ASSERT_NE(row, nullptr);
        // A point 40 pixels from the right edge at half height, where the handle is. It is taken
        // in global coordinates because the list, not the row, gets the events that follow.
        const QPoint grip = row->mapToGlobal(QPoint(row->width() - 40, row->height() / 2));
        sheet->list()->startItemDragReorder(1, grip);
        // A move has no button of its own, so NoButton goes with LeftButton among the held ones,
        // as Qt reports a drag. The place is given twice, in the list's coordinates and globally,
        // and both must name the same point.
        QMouseEvent move(QEvent::MouseMove, sheet->list()->mapFromGlobal(QPointF(grip + QPoint(0, 40))),
                         QPointF(grip + QPoint(0, 40)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet->list(), &move);
        EXPECT_TRUE(sheet->list()->isDragging());
        scene.expectLooksLike(QStringLiteral("sort-dragging-%1").arg(dark));
        // The drag is given up before saving, so the order must still be the one from move(0, 3),
        // and the single stored list proves that the drag has left nothing behind.
        sheet->list()->cancelReorder();
        scene.settle();
        sheet->save();
        EXPECT_EQ(stored, (QList<QList<qint64>>{{2, 3, 4, 1, 5}}));
    }
}

// The page the add-profile sheet is opened from: a plain surface.
class CallerPage final : public ui::View
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        // Painted from the theme's surface colour, so the part of the golden image beside a side
        // sheet follows the brightness.
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
};

struct AddScene
{
    // Uses the scene's own providers without overrides and stops with just the caller's page
    // shown. The sheet appears only with open(), so a test can put its routes and timers in place
    // first.
    explicit AddScene(int width, colour::Brightness brightness = colour::Brightness::light)
        : scene(QStringLiteral("profiles"), {.brightness = brightness})
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 640));
        caller = new CallerPage;
        navigator->add(std::make_unique<ui::PageRoute>(caller));
        scene.settle();
    }

    void open()
    {
        // Spawned and not awaited, because the call lasts as long as the page it shows; waiting
        // here would keep open() from returning with the page still up.
        cells::spawn(showAddProfilePage(caller), QStringLiteral("add profile"));
        scene.settle();
        view = profilestest::findWidget<AddProfileView>(scene.window());
    }

    // Closes what is still open above the caller, so no wait is left behind.
    ~AddScene()
    {
        // Done while the navigator and the scene still exist, since members are destroyed only
        // after this body. Popping down to the first route ends the wait that open() spawned, and
        // settling lets it finish.
        navigator->popUntil([](const ui::Route &route) { return route.isFirst(); });
        scene.settle();
    }

    void expect(const QString &name)
    {
        scene.expectLooksLike(QStringLiteral("%1-%2-%3")
                                  .arg(name, QString::number(scene.window().width()),
                                       scene.look().isDark() ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    // QPointers turn null when the widget is deleted, so a test can tell a closed sheet from an
    // open one without touching freed memory.
    QPointer<CallerPage> caller;
    QPointer<AddProfileView> view;
};

TEST(AddProfileSheet, AsAPageAndAsASideSheet)
{
    // The width alone decides the form: at 400 the rows fill a page, at 1000 they stand in a sheet
    // beside the caller. The four rows are the same in both.
    for (const int width : {400, 1000}) {
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            AddScene add(width, brightness);
            add.open();
            ASSERT_TRUE(add.view);
            ASSERT_EQ(add.view->rows().size(), 4);
            add.expect(QStringLiteral("add"));
        }
    }
}

TEST(AddProfileSheet, TheLinkDialogInput)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    const NamedUrlsInput input = addProfileLinkInput({QStringLiteral("https://a.example/sub")});
    EXPECT_EQ(input.title, QStringLiteral("Import from link"));
    EXPECT_EQ(input.urlLabel, QStringLiteral("Link"));
    EXPECT_EQ(input.batchTip, QStringLiteral("One link per line"));
    EXPECT_TRUE(input.withAgeSecretKey);
    EXPECT_TRUE(input.existingUrls.contains(QStringLiteral("https://a.example/sub")));
    ASSERT_TRUE(input.urlValidator);
    // The validator returns an error or nothing, so has_value() means that the link is refused:
    // the empty text is, and a plain https link is not.
    EXPECT_TRUE(input.urlValidator(QString()).has_value());
    EXPECT_FALSE(input.urlValidator(QStringLiteral("https://x.example/y")).has_value());
}

// What the custom-profile entry was asked: from where and whether to replace.
struct CustomCall
{
    // Held weakly, because the widget the entry was called from may be gone by the time the test
    // compares it.
    QPointer<QWidget> context;
    QString label;
    bool replace = false;
};

TEST(AddProfileSheet, CustomReplacesAFullPageAndWaitsBesideASideSheet)
{
    struct Case
    {
        const char *name;
        int width;
        bool callerLeaves;
    };
    for (const Case &c : {Case{"full page", 400, false}, Case{"side sheet", 1000, false},
                          Case{"side sheet, caller gone", 1000, true}}) {
        SCOPED_TRACE(c.name);
        // Time moves only when the test advances it, so the checks just before and at the delay
        // are exact. The timers and the routes are set up before the scene and so outlive it,
        // including the closing done in its destructor.
        SteppedTimerSource timers;
        ScopedTimerSource useTimers(timers);
        QList<CustomCall> calls;
        ScopedRoutes customRoute([&](Routes &table) {
            table.profile.addCustom = [&](QWidget *context, const QString &label, bool replace) {
                calls.append({context, label, replace});
            };
        });

        AddScene add(c.width);
        add.open();
        ASSERT_TRUE(add.view);
        // Spawned, because in the side sheet case the call has to wait for the delay, and the test
        // must be free to move the clock meanwhile.
        cells::spawn(add.view->toAddCustom(), QStringLiteral("custom"));
        add.scene.settle();
        if (c.width < 600) {
            // The sheet's page is replaced: the entry gets the sheet, at once.
            ASSERT_EQ(calls.size(), 1);
            EXPECT_TRUE(calls[0].replace);
            EXPECT_EQ(calls[0].label, QStringLiteral("Unnamed"));
            EXPECT_NE(calls[0].context, add.caller);
        } else {
            // The side sheet closes; the entry waits for the settled page and
            // 150 ms more, and only while the caller is shown.
            EXPECT_TRUE(calls.isEmpty());
            if (c.callerLeaves)
                add.caller->hide();
            // 149 ms must not be enough and one more must be. The scene settles after each step,
            // so an entry called too early would already be in the list.
            timers.advance(std::chrono::milliseconds(149));
            add.scene.settle();
            EXPECT_TRUE(calls.isEmpty());
            timers.advance(std::chrono::milliseconds(1));
            add.scene.settle();
            if (c.callerLeaves) {
                EXPECT_TRUE(calls.isEmpty());
            } else {
                ASSERT_EQ(calls.size(), 1);
                EXPECT_FALSE(calls[0].replace);
                EXPECT_EQ(calls[0].context, add.caller);
            }
            // The side sheet is gone in both cases: a hidden caller only stops the custom entry
            // from opening, not the sheet from closing.
            EXPECT_EQ(profilestest::findWidget<AddProfileView>(add.scene.window()), nullptr);
        }
    }
}

} // namespace profilespagetest
