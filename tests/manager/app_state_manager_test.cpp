// The app-state manager over a real container: the settings saved to a real
// preferences file on a stepped clock, the reactions with recording actions
// and a recording precache, the lifecycle texts on a test channel and the
// desktop's preferences through a fake.

#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/common/tasks/timer_source.h"
#include "app/manager/app_state_manager.h"
#include "app/manager/desktop_preferences.h"
#include "app/models/config.h"
#include "app/actions/proxies_action.h"
#include "app/actions/setup_action.h"
#include "app/actions/store_action.h"
#include "app/actions/theme_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/icon_sets.h"
#include "app/providers/route_tracker.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/run_state.h"
#include "packages/channel/method_channel.h"
#include "tests/support/await_task.h"
#include "tests/support/manual_frames.h"

#include "platform/cells/cells.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Writes a word to the shared list in place of the debounced group update, so a test sees that the
// reaction fired without the update itself running.
class RecordingProxiesAction final : public ProxiesAction
{
public:
    RecordingProxiesAction(cells::ProviderContainer &container, QStringList &calls)
        : ProxiesAction(container)
        , _calls(calls)
    {
    }
    void updateGroupsDebounce() override { _calls.append(QStringLiteral("updateGroups")); }

private:
    // Refers to the fixture's list, which is declared before the container and so outlives the
    // actions made in it.
    QStringList &_calls;
};

// Records into the same list as the proxies action, so one comparison covers both which reaction
// ran and in what order.
class RecordingSetupAction final : public SetupAction
{
public:
    RecordingSetupAction(cells::ProviderContainer &container, QStringList &calls)
        : SetupAction(container)
        , _calls(calls)
    {
    }
    void syncSuspend() override { _calls.append(QStringLiteral("syncSuspend")); }

private:
    QStringList &_calls;
};

// The icon sets as the database would hand them over: when the test says.
class HeldIconSets final : public IconSets
{
public:
    explicit HeldIconSets(QFuture<QList<IconSet>> arrival)
        : _arrival(std::move(arrival))
    {
    }
    // Stays suspended until the test finishes the promise, then hands on its list. The future is
    // copied in, so the promise stays with the fixture.
    QCoro::Task<QList<IconSet>> build(cells::Ref &) override { co_return co_await _arrival; }

private:
    QFuture<QList<IconSet>> _arrival;
};

// Stands in for the desktop: tests change its answers through switchTo and wishLessMotion, and it
// counts how often it is loaded.
class FakeDesktop final : public DesktopPreferences
{
public:
    Brightness current() const override { return brightness; }
    bool reduceMotion() const override { return reduce; }
    QCoro::Task<> load() override
    {
        ++loads;
        co_return;
    }

    void switchTo(Brightness next)
    {
        // The value is stored before the signal, so a slot that asks current() already gets the
        // new brightness.
        brightness = next;
        Q_EMIT brightnessChanged();
    }
    void wishLessMotion(bool on)
    {
        reduce = on;
        Q_EMIT reduceMotionChanged(on);
    }

    Brightness brightness = Brightness::light;
    bool reduce = false;
    int loads = 0;
};

Group groupWithIcon(const QString &name, const QString &icon)
{
    Group group;
    group.name = name;
    group.icon = icon;
    return group;
}

// A set with a single icon, whose URL is the one the tests expect to be precached for the set.
IconSet iconSet(qint64 id, const QString &firstIconUrl)
{
    IconSet set;
    set.id = id;
    set.name = QStringLiteral("set") + QString::number(id);
    IconSetIcon icon;
    icon.name = QStringLiteral("a.png");
    icon.url = firstIconUrl;
    set.icons = {icon};
    return set;
}

class AppStateManagerTest : public ::testing::Test
{
protected:
    AppStateManagerTest()
    {
        // From here the future counts as running but unfinished, so whatever awaits the icon sets
        // waits until a test adds a result and finishes it.
        iconSetsArrival.start();
    }
    ~AppStateManagerTest() override
    {
        // A load still waiting would resume into the next test.
        if (!iconSetsArrival.future().isFinished()) {
            // The waiting build takes a value from the future, so an empty list is added before
            // finishing.
            iconSetsArrival.addResult(QList<IconSet>{});
            iconSetsArrival.finish();
        }
        // Resumed work runs while the container still exists. After that the state goes first,
        // because it was created over that container.
        settle();
        state.reset();
        _cells.reset();
        // The Wi-Fi channel is process-wide.
        MethodChannel::hostEnd(QStringLiteral("wifi_ssid")).setHandler({});
    }

    // Builds the container on first use. A test that wants other settings or extra overrides must
    // fill them in before its first call here; later additions are not picked up.
    cells::ProviderContainer &cells()
    {
        if (!_cells) {
            QList<cells::Override> overrides = buildConfigOverrides(settings);
            overrides.append(preferencesStoreProvider.overrideWithValue(prefs));
            // This pointer shares ownership of the fake while pointing at its brightness
            // interface. The manager's services get the same object, so one switchTo is seen from
            // both sides.
            overrides.append(platformBrightnessProvider.overrideWithValue(
                std::shared_ptr<const PlatformBrightness>(desktop, desktop.get())));
            // The factory runs when the provider is built, and takes the container from the ref it
            // is given then.
            overrides.append(proxiesActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
                return std::make_shared<RecordingProxiesAction>(ref.container(), calls);
            }));
            overrides.append(setupActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<SetupAction> {
                return std::make_shared<RecordingSetupAction>(ref.container(), calls);
            }));
            overrides.append(iconSetsProvider.overrideWith(
                [this] { return std::make_shared<HeldIconSets>(iconSetsArrival.future()); }));
            overrides.append(extra);
            _cells = std::make_unique<cells::ProviderContainer>(overrides);
        }
        return *_cells;
    }

    AppStateManagerServices services()
    {
        AppStateManagerServices s;
        // Each call becomes one entry with its icons joined by commas, so the length of the list
        // is the number of calls.
        s.precacheTargetIcons = [this](const QStringList &icons) { precached.append(icons.join(u',')); };
        // The manager gets the app end of the pair; the tests speak from the host end.
        s.lifecycle = lifecycle.app.get();
        s.syncSystemDns = [this](bool wanted) { dnsWishes.append(wanted); };
        s.desktop = desktop.get();
        return s;
    }

    // The usual start: create, set up, then settle, so the initial reads are over when it returns.
    // Tests that need the moment before that call the steps themselves.
    void create()
    {
        state = AppStateManagerState::create(cells(), services());
        state->setUp();
        settle();
    }

    // Runs what the last step queued: the reactions, the lifecycle answers
    // and the frame's callbacks all come on this thread.
    static void settle() { ASSERT_TRUE(settlePosted()); }
    // Ends the frame: what waits for it runs.
    void frame()
    {
        frames.endFrame();
        settle();
    }

    // Sends a lifecycle text as the host would and waits for the answer, then runs what the report
    // queued. Work held back for the end of the frame still needs frame().
    void report(const char *text)
    {
        awaitTask(lifecycle.host->invokeMethod(QStringLiteral("onLifecycleState"), QString::fromLatin1(text)));
        settle();
    }

    // Reads the port from the file on disk, not from the cells. Gives nothing when the file can't
    // be opened or holds no settings yet; settings without a port would read as 0.
    std::optional<qint64> storedMixedPort()
    {
        QFile file(prefsPath);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        if (!root.contains(QStringLiteral("config")))
            return std::nullopt;
        // The settings are stored as a string of JSON inside the outer document, so they are
        // parsed a second time.
        const QJsonObject config = QJsonDocument::fromJson(root.value(QStringLiteral("config")).toString().toUtf8()).object();
        return config.value(QStringLiteral("patchClashConfig")).toObject().value(QStringLiteral("mixed-port")).toInteger();
    }

    void setMixedPort(qint64 port)
    {
        // Changes a copy and hands that back, so the old and new values can still be compared.
        cells().notifier(patchClashConfigProvider).update([port](const PatchClashConfig &patch) {
            return patch.copyWith([port](PatchClashConfig &p) { p.mixedPort = port; });
        });
    }

    // The order of these members matters: the scoped source is built from the timers, the path
    // from the folder and the preferences from the path, and they are destroyed in reverse.
    SteppedTimerSource timers;
    ScopedTimerSource scopedTimers{timers};
    QTemporaryDir dir;
    QString prefsPath = dir.filePath(QStringLiteral("prefs.json"));
    // The opener keeps its own copy of the path and opens the file only when the preferences run
    // it.
    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>(
        [path = prefsPath]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(path); },
        std::make_shared<MemoryCredentialStore>());
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    MethodChannel::Pair lifecycle = MethodChannel::makePair(QStringLiteral("lifecycle"));
    QPromise<QList<IconSet>> iconSetsArrival;
    ManualFrames frames;
    Config settings;
    // Read once, when cells() builds the container, so it must be filled before that.
    QList<cells::Override> extra;
    QStringList calls;
    QStringList precached;
    QList<bool> dnsWishes;
    std::shared_ptr<AppStateManagerState> state;

private:
    // Null until cells() is first called. Declared last, so it would also be the first member
    // destroyed.
    std::unique_ptr<cells::ProviderContainer> _cells;
};

TEST_F(AppStateManagerTest, ChangesWithinTheDebounceWriteTheSettingsOnceAndAnEqualDocumentSchedulesNothing)
{
    create();
    setMixedPort(7891);
    timers.advance(300ms);
    setMixedPort(7892);
    // The second change came at 300 ms and the clock now stands at 899 ms. A wait counted from the
    // first change would have ended at 600 ms; restarted by the second it ends at 900 ms.
    timers.advance(599ms);
    settle();
    EXPECT_EQ(storedMixedPort(), std::nullopt) << "the first change alone was saved";

    timers.advance(1ms);
    // The timer has fired, but the write finishes through queued work, so the file is polled until
    // the latest port appears.
    ASSERT_TRUE(spinUntil([&] { return storedMixedPort() == 7892; }));
    EXPECT_EQ(timers.pendingCount(), 0u);

    const Config same = cells().read(configProvider);
    // Sets the value already held, which must not start a new wait.
    cells().notifier(patchClashConfigProvider).setValue(same.patchClashConfig);
    EXPECT_EQ(timers.pendingCount(), 0u) << "an equal document scheduled a save";
}

TEST_F(AppStateManagerTest, AtCreationGroupIconsAndTheDnsWishGoAtOnceAndIconSetCoversWhenTheSetsArrive)
{
    // Has to come before create(), which builds the container.
    extra.append(groupsProvider.overrideWithValue({groupWithIcon("A", "https://icons.example/a.png"),
                                                   groupWithIcon("B", "https://icons.example/b.svg")}));
    create();
    EXPECT_EQ(precached, QStringList{"https://icons.example/a.png,https://icons.example/b.svg"});
    EXPECT_EQ(dnsWishes, QList<bool>{false});
    // Creation alone triggers neither a group update nor a suspend check; those two reactions wait
    // for a change.
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u' ').toStdString();

    // Two sets arriving together make one further precache call, holding the icon of each.
    iconSetsArrival.addResult(QList<IconSet>{iconSet(1, "https://sets.example/one.png"), iconSet(2, "https://sets.example/two.png")});
    iconSetsArrival.finish();
    ASSERT_TRUE(spinUntil([&] { return precached.size() == 2; }));
    EXPECT_EQ(precached.last(), "https://sets.example/one.png,https://sets.example/two.png");
}

TEST_F(AppStateManagerTest, LaterChangesFollowEachReactionsCondition)
{
    create();
    // Drops the call made at creation, so only later ones are counted.
    precached.clear();

    // The expectation follows without settling: the reaction runs as the value is set. The second,
    // equal list must add nothing.
    cells().notifier(groupsProvider).setValue({groupWithIcon("A", "a.png")});
    cells().notifier(groupsProvider).setValue({groupWithIcon("A", "a.png")});
    EXPECT_EQ(precached, QStringList{"a.png"}) << "an equal group list precached again";

    // Adding one to the current number makes sure the value really changes.
    cells().notifier(sortNumProvider).setValue(cells().read(sortNumProvider) + 1);
    EXPECT_EQ(calls, QStringList{"updateGroups"});

    // Suspended once the current Wi-Fi name is an excluded one.
    cells().notifier(excludeSSIDsProvider).setValue({QStringLiteral("Cafe")});
    EXPECT_EQ(calls, QStringList{"updateGroups"}) << "the exclusion list alone changed no suspension";
    // The name now matches the excluded one, which turns suspension on and gives one call. Setting
    // the same name again changes nothing and gives none.
    cells().notifier(currentSSIDProvider).setValue(QStringLiteral("Cafe"));
    cells().notifier(currentSSIDProvider).setValue(QStringLiteral("Cafe"));
    EXPECT_EQ(calls, (QStringList{"updateGroups", "syncSuspend"}));
    EXPECT_EQ(dnsWishes, QList<bool>{false}) << "the DNS wish did not change";
}

TEST_F(AppStateManagerTest, WithoutACoordinatorTheDnsWishIsNotFollowed)
{
    // Does by hand what create() does, since the services differ: the DNS function is left empty.
    // Calling an empty function would throw, so the manager has to skip this reaction altogether.
    state = AppStateManagerState::create(cells(), [&] {
        AppStateManagerServices s = services();
        s.syncSystemDns = {};
        return s;
    }());
    state->setUp();
    settle();
    EXPECT_TRUE(dnsWishes.isEmpty());
}

TEST_F(AppStateManagerTest, LifecycleTextsSetTheVisibleFlagAndAResumeRefreshesThePermissionAndCountsOneFrameLater)
{
    int permissionChecks = 0;
    // Installed before create(), so checks made during set-up would be counted too. It refers to a
    // local of this test, and the fixture's destructor replaces it with an empty handler.
    MethodChannel::hostEnd(QStringLiteral("wifi_ssid"))
        .setHandler([&permissionChecks](QString method, QVariant) -> QCoro::Task<QVariant> {
            if (method == u"checkPermission")
                ++permissionChecks;
            co_return QVariant(0);
        });
    // Held to the end of the test so the tracker has a listener throughout; the callback has
    // nothing to do.
    const auto tracked = cells().listen(routeTrackerProvider, [](const RouteState &) {});
    create();
    EXPECT_TRUE(cells().read(appVisibleProvider)) << "no report yet counts as visible";
    EXPECT_EQ(state->lifecycleState(), std::nullopt);

    // All texts go to one manager in this order. Inactive follows hidden and later detached, so it
    // must turn the flag back on each time, and the unknown text after it must leave the app
    // visible.
    const std::vector<std::pair<const char *, bool>> cases{
        {"AppLifecycleState.hidden", false},   {"AppLifecycleState.inactive", true},
        {"AppLifecycleState.paused", false},   {"AppLifecycleState.detached", false},
        {"AppLifecycleState.inactive", true},  {"AppLifecycle.bogus", true},
    };
    for (const auto &[text, visible] : cases) {
        report(text);
        EXPECT_EQ(cells().read(appVisibleProvider), visible) << text;
    }
    // None of the texts so far was a resume, and only a resume asks for the permission.
    EXPECT_EQ(permissionChecks, 0);

    // Hidden first, so the resume has a flag to turn back on.
    report("AppLifecycleState.hidden");
    report("AppLifecycleState.resumed");
    EXPECT_TRUE(cells().read(appVisibleProvider));
    EXPECT_EQ(permissionChecks, 1);
    EXPECT_EQ(cells().read(routeTrackerProvider).resumes, 0) << "counted before the frame ended";
    frame();
    EXPECT_EQ(cells().read(routeTrackerProvider).resumes, 1);
    // A second frame adds nothing: one resume is counted once.
    frame();
    EXPECT_EQ(cells().read(routeTrackerProvider).resumes, 1);
}

TEST_F(AppStateManagerTest, TheFirstReportArrivingBeforeTheInitialReadIsTheOneThatCounts)
{
    // create() would settle and let the initial read finish first. Here the report goes out
    // straight after set-up. With no report the app counts as visible, so a false flag shows that
    // the report was kept.
    state = AppStateManagerState::create(cells(), services());
    state->setUp();
    awaitTask(lifecycle.host->invokeMethod(QStringLiteral("onLifecycleState"), QStringLiteral("AppLifecycleState.hidden")));
    settle();
    EXPECT_FALSE(cells().read(appVisibleProvider));
}

TEST_F(AppStateManagerTest, AfterDisposalNeitherReportsNorTheResumeFrameReachTheState)
{
    const auto tracked = cells().listen(routeTrackerProvider, [](const RouteState &) {});
    create();
    report("AppLifecycleState.resumed");
    // Disposed between the resume and the end of its frame, while the count is still waiting; the
    // frame must then leave it at 0.
    state->dispose();
    frame();
    EXPECT_EQ(cells().read(routeTrackerProvider).resumes, 0);
    // The app end no longer has a handler, so the host's call fails with an error and the flag
    // keeps the value from the resume.
    EXPECT_THROW(awaitTask(lifecycle.host->invokeMethod(QStringLiteral("onLifecycleState"),
                                                        QStringLiteral("AppLifecycleState.hidden"))),
                 ChannelError);
    EXPECT_TRUE(cells().read(appVisibleProvider));
}

TEST_F(AppStateManagerTest, ADesktopBrightnessChangeReachesTheBrightnessCellAfterTheNextFrame)
{
    create();
    EXPECT_EQ(desktop->loads, 1);
    const Brightness before = cells().read(systemBrightnessProvider);
    // Takes the opposite of whatever the cell holds, so the switch is a change in either case.
    const Brightness other = before == Brightness::dark ? Brightness::light : Brightness::dark;
    desktop->switchTo(other);
    // The signal has already been sent, but the cell keeps its old value until the frame ends.
    EXPECT_EQ(cells().read(systemBrightnessProvider), before);
    frame();
    EXPECT_EQ(cells().read(systemBrightnessProvider), other);
}

TEST_F(AppStateManagerTest, AReducedMotionWishMakesAKitAnimationFinishAtOnce)
{
    ui::MotionScope motion(false);
    create();
    // A clock of this test's own, never advanced. The local ticker hides the fixture's frames, so
    // any value the controller reaches comes from the call itself and not from time passing.
    ui::ManualFrameClock clock;
    ui::FrameTicker frames(clock);
    ui::AnimationController controller(frames, 300ms);

    desktop->wishLessMotion(true);
    // With motion reduced, the 300 ms run ends inside this call, at 1.0 and completed.
    controller.forward();
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.status(), ui::AnimationStatus::completed);

    desktop->wishLessMotion(false);
    // Runs back from 1.0. Were motion still reduced, it would already be at 0.0; instead it is
    // under way and waits for the clock.
    controller.reverse();
    EXPECT_GT(controller.value(), 0.0) << "motion stayed reduced";
    EXPECT_TRUE(controller.isRunning());
}

} // namespace

namespace {

// A rebuilt root makes its new manager before the old one goes.
TEST_F(AppStateManagerTest, AnOlderManagerGoingLaterLeavesTheNewerOnesLifecycleHandler)
{
    create();
    const std::shared_ptr<AppStateManagerState> newer = AppStateManagerState::create(cells(), services());
    // Both managers now use the same lifecycle end, and the newer one was set up last. Disposing
    // the older must not clear the handler, though disposing a sole manager does.
    newer->setUp();
    settle();
    state->dispose();
    report("AppLifecycleState.hidden");
    EXPECT_FALSE(cells().read(appVisibleProvider));
    EXPECT_EQ(newer->lifecycleState(), AppLifecycleState::hidden);
    // The fixture only lets go of its own state, so this one is disposed here, while the container
    // still exists.
    newer->dispose();
}

} // namespace
