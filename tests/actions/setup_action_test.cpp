// The setup action against the stand-in core, started as a real child and
// reached through the real controller; the debounces and the run-time
// ticker run on the stepped timer source.

#include "tests/actions/setup_action_test_support.h"

#include "app/actions/live_cells.h"
#include "app/common/core_config/script_evaluator.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/database/model_mapping.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/database/scripts_dao.h"
#include "app/models/script.h"

#include <nlohmann/json.hpp>

namespace setupactiontest {

using namespace std::chrono_literals;

// What an outcome reads when its listener call was made to fail by a `fail` step.
const QString transportFailed = QStringLiteral("failed: Core transport failed");
// Both methods are looked up together, so the order between starts and stops can be compared and
// not just their numbers.
const QStringList listenerMethods{QStringLiteral("startListener"), QStringLiteral("stopListener")};

// One command or wait of an interleaving.
struct Step
{
    enum Kind {
        // `start` and `stop` issue the request and go on without waiting for the answer, so the
        // next step can act while the call is still open.
        start,
        stop,
        // The next call of `method` keeps its answer back until `release`.
        hold,
        // The next call of `method` fails.
        fail,
        // Waits until the held call has arrived, so that the steps after it fall inside the call
        // and not before it.
        waitHeld,
        release,
        // Moves the stepped time on by `by`; the other steps leave it where it is.
        advance,
        // Every command so far has answered.
        settle,
        // `count` applies have reached the core and re-read the groups.
        applied,
        // The Wi-Fi network is `network`; "office" is excluded.
        join,
        // Calls syncSuspend() on the action, as `join` itself changes just the network state.
        syncSuspend,
    };
    // The kind decides which of the fields below count: `method` for hold, fail, waitHeld and
    // release, `by` for advance, `count` for applied and `network` for join. The rest keep their
    // defaults and are ignored.
    Kind kind;
    CoreMethod method = CoreMethod::startListener;
    std::chrono::milliseconds by{0};
    int count = 0;
    QString network;
};

Step onCall(Step::Kind kind, CoreMethod method)
{
    return Step{.kind = kind, .method = method};
}
Step after(std::chrono::milliseconds by)
{
    return Step{.kind = Step::advance, .by = by};
}
Step appliedTimes(int count)
{
    return Step{.kind = Step::applied, .count = count};
}
Step joining(const QString &network)
{
    return Step{.kind = Step::join, .network = network};
}

// One row of the table: the steps are played in order and the other fields say what must hold
// afterwards. The defaults describe a configured core outside safe mode, with no listeners running
// and no apply pending.
struct RunCase
{
    std::string name;
    QList<Step> steps;
    // What each start and stop answered, in order.
    QStringList outcomes;
    // The listener calls that reached the core during the steps. There can be fewer than there
    // were requests, because a request that was overtaken before its turn is not sent.
    QStringList listenerCalls;
    // Milliseconds since the start that counts, or nullopt when stopped; isStartProvider has to
    // agree with it.
    std::optional<qint64> runTime;
    // The listeners run with options.
    bool listening = false;
    // setupConfig calls in the 600 ms after the last step.
    qsizetype appliesAfter = 0;
    bool safeMode = false;
    // The core has accepted a configuration before the first step, so it
    // can open its listener.
    bool configured = true;
};

const CoreMethod startCall = CoreMethod::startListener;
const CoreMethod stopCall = CoreMethod::stopListener;
// The steps without any data of their own, named so that the rows read as a sequence.
const Step start{Step::start};
const Step stop{Step::stop};
const Step settle{Step::settle};

// In StartAgainBeforeTheStopRan the first start is held while 500 ms and 300 ms pass, with a stop
// and a new start. The stop is overtaken, so the core sees two starts, and the run time is 0 and
// not 800 because the newest start counts. Its apply is still due, hence appliesAfter 1. In
// SuspendEndingStartsTheListeners 1200 ms pass but the run time reads 1000, the last full second
// the ticker reported.
const RunCase runCases[] = {
    {.name = "StopBeforeTheStartWasAnswered",
     .steps = {onCall(Step::hold, startCall), start, onCall(Step::waitHeld, startCall), stop,
               onCall(Step::release, startCall), settle},
     .outcomes = {"true", "true"},
     .listenerCalls = {"startListener", "stopListener"},
     .runTime = std::nullopt},
    {.name = "StartAgainBeforeTheStopRan",
     .steps = {onCall(Step::hold, startCall), start, onCall(Step::waitHeld, startCall), after(500ms), stop,
               after(300ms), start, onCall(Step::release, startCall), settle},
     .outcomes = {"true", "true", "true"},
     .listenerCalls = {"startListener", "startListener"},
     .runTime = 0,
     .listening = true,
     .appliesAfter = 1},
    {.name = "StartWhileRunningKeepsTheStartTime",
     .steps = {start, settle, after(600ms), appliedTimes(1), after(400ms), start, settle},
     .outcomes = {"true", "true"},
     .listenerCalls = {"startListener", "startListener"},
     .runTime = 1000,
     .listening = true,
     .appliesAfter = 1},
    {.name = "FailedStartWhileRunningEndsStopped",
     .steps = {start, settle, after(400ms), onCall(Step::fail, startCall), start, settle},
     .outcomes = {"true", transportFailed},
     .listenerCalls = {"startListener", "startListener"},
     .runTime = std::nullopt,
     .listening = true},
    {.name = "FailedStopRunsOnFromTheOldStart",
     .steps = {start, settle, after(1500ms), appliedTimes(1), onCall(Step::fail, stopCall), stop, settle},
     .outcomes = {"true", transportFailed},
     .listenerCalls = {"startListener", "stopListener"},
     .runTime = 1500,
     .listening = true},
    {.name = "FailedStartAfterANewerStopIsNotRolledBack",
     .steps = {onCall(Step::hold, startCall), onCall(Step::fail, startCall), start, onCall(Step::waitHeld, startCall),
               stop, onCall(Step::release, startCall), settle},
     .outcomes = {transportFailed, "true"},
     .listenerCalls = {"startListener", "stopListener"},
     .runTime = std::nullopt},
    {.name = "StopWithin600MsOfAStartDropsTheApply",
     .steps = {start, settle, after(300ms), stop, settle},
     .outcomes = {"true", "true"},
     .listenerCalls = {"startListener", "stopListener"},
     .runTime = std::nullopt},
    {.name = "StartWhileSuspendedLeavesTheListenersOff",
     .steps = {joining("office"), start, settle},
     .outcomes = {"true"},
     .listenerCalls = {},
     .runTime = 0,
     .appliesAfter = 1},
    {.name = "SuspendEndingStartsTheListeners",
     .steps = {joining("office"), start, settle, after(600ms), appliedTimes(1), joining("home"),
               Step{Step::syncSuspend}, after(600ms)},
     .outcomes = {"true"},
     .listenerCalls = {"startListener"},
     .runTime = 1000,
     .listening = true},
    {.name = "SafeModeChangesOnlyTheLocalState",
     .steps = {start, settle, after(200ms), stop, settle},
     .outcomes = {"true", "true"},
     .listenerCalls = {},
     .runTime = std::nullopt,
     .safeMode = true},
    {.name = "ListenerThatDoesNotStartIsAFailedStart",
     .steps = {start, settle},
     .outcomes = {"failed: Core did not start the listener"},
     .listenerCalls = {"startListener"},
     .runTime = std::nullopt,
     .configured = false},
};

// GoogleTest finds this overload by argument lookup and uses it in failure messages; without it a
// row would be printed as raw bytes.
void PrintTo(const RunCase &c, std::ostream *out)
{
    *out << c.name;
}

// Turns the steps of a row into calls on the action and keeps one outcome per request, so answers
// can be compared after the interleaving is over.
class SetupActionRunTest : public SetupActionTest, public ::testing::WithParamInterface<RunCase>
{
protected:
    // A failed ASSERT in here returns from play() alone, so the caller has to check
    // HasFatalFailure() after each step.
    void play(const Step &step)
    {
        switch (step.kind) {
        case Step::start:
            // Held by pointer, so an outcome that is still pending keeps its address when the
            // vector grows.
            _outcomes.push_back(std::make_unique<Outcome>(action().setRunning(true)));
            break;
        case Step::stop:
            _outcomes.push_back(std::make_unique<Outcome>(action().setRunning(false)));
            break;
        case Step::hold:
            hold(step.method);
            break;
        case Step::fail:
            // Applies to one call and is set before it. Together with `hold` on the same method,
            // the held call is the one that fails once it is released.
            core->failOnce.insert(step.method);
            break;
        case Step::waitHeld:
            ASSERT_TRUE(waitUntilHeld(step.method));
            break;
        case Step::release:
            release(step.method);
            break;
        case Step::advance:
            advance(step.by);
            break;
        case Step::settle:
            // With no request made yet this passes at once, as all_of is true for an empty range.
            ASSERT_TRUE(spinUntil([this] {
                return std::all_of(_outcomes.begin(), _outcomes.end(), [](const auto &o) { return o->done(); });
            }));
            break;
        case Step::applied:
            // The reads are counted from the beginning of the test, not from the previous step, so
            // `count` is a running total.
            ASSERT_TRUE(spinUntil([&] { return proxies->groupReads >= step.count; }));
            break;
        case Step::join:
            // The exclusion is in place before the network changes, so the new network is judged
            // against it.
            world().notifier(excludeSSIDsProvider).setValue({QStringLiteral("office")});
            world().notifier(currentSSIDProvider).setValue(step.network);
            break;
        case Step::syncSuspend:
            action().syncSuspend();
            break;
        }
    }

    // In the order the requests were made, which need not be the order in which they were
    // answered.
    [[nodiscard]] QStringList outcomes() const
    {
        QStringList out;
        for (const auto &outcome : _outcomes)
            out.append(outcome->text());
        return out;
    }

private:
    std::vector<std::unique_ptr<Outcome>> _outcomes;
};

// Compares the state right after the steps, then lets 600 ms pass to see which applies were still
// pending, and ends with a plain apply that would reveal one too many.
TEST_P(SetupActionRunTest, ListenersFollowTheLatestRequest)
{
    const RunCase &c = GetParam();
    world({.safeMode = c.safeMode});
    if (c.configured)
        configureCore();
    for (const Step &step : c.steps) {
        play(step);
        if (HasFatalFailure())
            return;
    }

    EXPECT_EQ(outcomes(), c.outcomes);
    EXPECT_EQ(runTime(), c.runTime);
    EXPECT_EQ(world().read(isStartProvider), c.runTime.has_value());
    // Listener calls may still be on their way here. The result of the wait is not checked,
    // because after a timeout the comparison below fails and shows the calls that were made.
    spinUntil([&] { return core->callsOf(listenerMethods).size() >= c.listenerCalls.size(); });
    EXPECT_EQ(core->callsOf(listenerMethods), c.listenerCalls);
    EXPECT_TRUE(spinUntil([&] { return world().read(runningVpnOptionsProvider).has_value() == c.listening; }));

    // Taken before time moves on, so the differences below leave out the applies that happened
    // during the steps.
    const qsizetype setups = core->count(QStringLiteral("setupConfig"));
    const int reads = proxies->groupReads;
    advance(600ms);
    if (c.appliesAfter > 0) {
        // The target is a total as well: with one read so far and one apply expected, it asks for
        // the second read.
        EXPECT_EQ(setupsAfterGroupReads(reads + int(c.appliesAfter)) - setups, c.appliesAfter);
    }
    // With no configuration accepted so far, the plain apply below would send one of its own and
    // upset the count.
    if (!c.configured)
        return;
    // A later apply queues behind any that the debounce started.
    ASSERT_TRUE(awaitTask(action().applyProfile()));
    // The plain apply finds the configuration unchanged and adds nothing, so a higher number means
    // that an apply which should have been dropped still ran.
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")) - setups, c.appliesAfter) << "the forced applies only";
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Interleavings, SetupActionRunTest, ::testing::ValuesIn(runCases),
                         [](const auto &info) { return info.param.name; });

// An apply is skipped when the configuration equals the last one the core accepted. The test
// follows that memory through a success, a skip, a failure that wipes it and a retry.
TEST_F(SetupActionTest, AnUnchangedConfigurationIsSentOnceAndAgainAfterAFailure)
{
    world();
    ASSERT_TRUE(awaitTask(action().applyProfile()));
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
    EXPECT_EQ(core->count(QStringLiteral("getProxies")), 1);

    // Anything written now would replace the marker.
    filetest::put(configFile(), "marker");
    ASSERT_TRUE(awaitTask(action().applyProfile()));
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
    EXPECT_EQ(core->count(QStringLiteral("getProxies")), 1) << "the groups are not read again";
    EXPECT_EQ(filetest::contentOf(configFile()), "marker");

    // Force is needed here: a plain apply would be skipped as unchanged and never reach the
    // failing call.
    core->failOnce.insert(CoreMethod::setupConfig);
    EXPECT_FALSE(awaitTask(action().applyProfile({.force = true})));
    ASSERT_EQ(notices.notices().size(), 1);
    EXPECT_EQ(notices.notices().first().level, MessageLevel::error);

    ASSERT_TRUE(awaitTask(action().applyProfile()));
    // Three calls: the first apply, the forced one that failed and this one. The skipped apply is
    // not among them.
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 3) << "a failed apply leaves nothing to skip against";
    EXPECT_NE(filetest::contentOf(configFile()), "marker");
}

// Since configureCore() has already given the core this configuration, a setup can get through
// only if the force of the first request survives the plain request after it.
TEST_F(SetupActionTest, AForcedDebouncedApplyStaysForcedThroughTheBurst)
{
    world();
    configureCore();

    action().applyProfileDebounce({.force = true});
    advance(300ms);
    action().applyProfileDebounce();
    // The second request at 300 ms restarts the 600 ms wait, so the apply is due at 900 ms. This
    // stops at 899 ms, and the single millisecond below sets it off.
    advance(599ms);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 0);
    advance(1ms);
    EXPECT_EQ(setupsAfterGroupReads(1), 1);

    // Alone, a plain one finds the configuration unchanged.
    action().applyProfileDebounce();
    advance(600ms);
    // Waiting for one more apply lets the debounced one finish before the count is read; neither
    // may add to the 1 from above.
    ASSERT_TRUE(awaitTask(action().applyProfile()));
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
}

// Settings that each have to end in a closed controller: safe mode in spite of a secret, and an
// empty secret outside safe mode.
struct ControllerCase
{
    std::string name;
    bool safeMode = false;
    bool tun = false;
    QString secret;
};

void PrintTo(const ControllerCase &c, std::ostream *out)
{
    *out << c.name;
}

class SetupActionControllerTest : public SetupActionTest, public ::testing::WithParamInterface<ControllerCase>
{
};

// Both rows ask for an open controller. What counts is the configuration that arrived at the core,
// not the saved settings, which keep their values.
TEST_P(SetupActionControllerTest, TheCoreGetsNoTunAndAClosedControllerWhateverTheSettingsSay)
{
    const ControllerCase &c = GetParam();
    world({.safeMode = c.safeMode});
    changeGeneral([&](PatchClashConfig &p) {
        p.tun.enable = c.tun;
        p.externalController = ExternalControllerStatus::open;
        p.secret = c.secret;
    });

    ASSERT_TRUE(awaitTask(action().applyProfile({.force = true})));
    const Json applied = appliedConfig();
    // The fallback "missing" tells an absent key from one that is present and empty; the key has
    // to be sent with an empty value.
    EXPECT_EQ(applied.value("external-controller", std::string("missing")), "");
    EXPECT_FALSE(appliedTun());
    // With TUN switched on in safe mode, the user must not even be asked for the rights.
    EXPECT_EQ(authorizing->asked, 0);
    EXPECT_TRUE(notices.notices().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Settings, SetupActionControllerTest,
                         ::testing::Values(ControllerCase{"SafeMode", true, true, "s3cret"},
                                           ControllerCase{"EmptySecret", false, false, ""}),
                         [](const auto &info) { return info.param.name; });

// A refusal is written back to the settings, and that is what keeps the next apply from asking
// again. The apply itself still succeeds, just without TUN.
TEST_F(SetupActionTest, RefusedTunRightsTurnTunOffOnceAndTheProfileIsAppliedWithout)
{
    world();
    authorizing->answer = AuthorizeCode::error;
    changeGeneral([](PatchClashConfig &p) { p.tun.enable = true; });

    ASSERT_TRUE(awaitTask(action().applyProfile({.force = true})));
    EXPECT_EQ(authorizing->asked, 1);
    EXPECT_FALSE(world().read(patchClashConfigProvider).tun.enable) << "the saved setting is off";
    EXPECT_EQ(world().read(authorizedTunEnableProvider), TunAuthorizationState::none);
    EXPECT_EQ(notices.notices(), (QList<RecordingDialogs::Notice>{{tunRefusedText, MessageLevel::error}}));
    EXPECT_FALSE(appliedTun());
    EXPECT_EQ(coreAction->restarts, 0);

    // TUN is off in the settings by now, so neither the question nor the notice is repeated.
    ASSERT_TRUE(awaitTask(action().applyProfile({.force = true})));
    EXPECT_EQ(authorizing->asked, 1);
    EXPECT_EQ(notices.notices().size(), 1);
}

// The answer is true although this apply sent nothing: newly granted rights need a restarted core,
// and sending the setup here too would apply the profile twice.
TEST_F(SetupActionTest, GrantedTunRightsHandTheApplyToACoreRestart)
{
    world();
    authorizing->answer = AuthorizeCode::success;
    changeGeneral([](PatchClashConfig &p) { p.tun.enable = true; });

    EXPECT_TRUE(awaitTask(action().applyProfile({.force = true})));
    EXPECT_EQ(coreAction->restarts, 1);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 0) << "the restart applies the profile itself";
    EXPECT_EQ(world().read(authorizedTunEnableProvider), TunAuthorizationState::authorized);
}

TEST_F(SetupActionTest, AFailingScriptLeavesTheFileAndTheCoreAsTheyWere)
{
    const Script script{.id = 7, .label = "tweak", .lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1000)};
    // Added before world() is first called, as in the other tests that change `profiles` or
    // `current`, so the state is built with it.
    profiles.append(statetest::profile(2, ProfileType::file, QStringLiteral("scripted")).copyWith([](Profile &p) {
        p.extendType = ExtendType::script;
        p.scriptId = 7;
    }));
    world();
    awaitTask(ScriptsDao(db()).putAll({toCompanion(script)}));
    filetest::put(awaitTask(appPath().getScriptPath(7)), "const main = (config) => config;");
    // The evaluator is shared beyond this test. It is put back before the first check, so a failed
    // ASSERT cannot leave the throwing one to later tests.
    const ScriptEvaluator previous = scriptEvaluator();
    scriptEvaluator() = [](QString, QString) -> QCoro::Task<QString> {
        throw MessageException(QStringLiteral("the script threw"));
        // Never reached, but the co_return is what makes this lambda a coroutine. Without it the
        // exception would leave the call itself instead of being carried by the task.
        co_return QString();
    };
    configureCore();
    // The contents written for the configuration the core has now, before the scripted profile
    // becomes current.
    const QByteArray before = filetest::contentOf(configFile());

    world().notifier(currentProfileIdProvider).setValue(2);
    const bool applied = awaitTask(action().applyProfile({.force = true}));
    scriptEvaluator() = previous;

    EXPECT_FALSE(applied);
    EXPECT_EQ(filetest::contentOf(configFile()), before);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 0);
    ASSERT_EQ(notices.notices().size(), 1);
    // The script's own message reaches the user unchanged.
    EXPECT_EQ(notices.notices().first().text, QStringLiteral("the script threw"));
}

// The mode is saved in either case; what depends on a current profile is the choice of the group.
TEST_F(SetupActionTest, ChangingToGlobalMakesItTheCurrentGroupOnlyWithAProfile)
{
    current = std::nullopt;
    world();
    action().changeMode(Mode::global);
    EXPECT_EQ(world().read(patchClashConfigProvider).mode, Mode::global);
    EXPECT_TRUE(proxies->currentGroupNames.isEmpty());

    world().notifier(currentProfileIdProvider).setValue(1);
    // The mode is global already, so it goes to direct first to make the next call a real change.
    // The single entry below also shows that direct chose no group.
    action().changeMode(Mode::direct);
    action().changeMode(Mode::global);
    EXPECT_EQ(proxies->currentGroupNames, QStringList{"GLOBAL"});
}

TEST_F(SetupActionTest, FullSetupWaitsForStartUpThenClearsTheFeedsAndAppliesWithForce)
{
    world().notifier(initProvider).setValue(false);
    world().notifier(requestCountProvider).setValue(5);
    // Before start-up has finished, a full setup answers true and does nothing: the counter keeps
    // its 5, no delay test is cancelled and the core hears nothing.
    EXPECT_TRUE(awaitTask(action().fullSetup()));
    EXPECT_EQ(world().read(requestCountProvider), 5);
    EXPECT_EQ(proxies->delayTestCancels, 0);
    EXPECT_TRUE(core->sent.isEmpty());

    configureCore();
    world().notifier(initProvider).setValue(true);
    EXPECT_TRUE(awaitTask(action().fullSetup()));
    EXPECT_EQ(world().read(requestCountProvider), 0);
    EXPECT_EQ(proxies->delayTestCancels, 1);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1) << "forced: the configuration is unchanged";
}

// Start-up's restore as the bootstrap awaits it, for an Outcome.
QCoro::Task<bool> restored(SetupAction &action)
{
    co_await action.initStatus();
    co_return true;
}

// Start-up is stopped in the middle of applying without a profile while profile 1 becomes current.
// The early full setup is ignored, so the profile would be lost if the end of start-up did not
// bring another apply.
TEST_F(SetupActionTest, AProfileChosenWhileStartUpAppliesTheOneBeforeReachesTheCoreOnceStartUpHasAttached)
{
    current = std::nullopt;
    world();
    world().notifier(initProvider).setValue(false);
    // Set before start-up begins, so its setup call cannot slip through.
    hold(CoreMethod::setupConfig);
    Outcome startUp(restored(action()));
    ASSERT_TRUE(waitUntilHeld(CoreMethod::setupConfig)) << "start-up has read the current profile";

    // A link added meanwhile becomes current; its full setup comes too early.
    world().notifier(currentProfileIdProvider).setValue(1);
    EXPECT_TRUE(awaitTask(action().fullSetup()));
    release(CoreMethod::setupConfig);
    ASSERT_TRUE(spinUntil([&] { return startUp.done(); }));
    // Still the one from start-up: the full setup above added none.
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);

    // No apply is requested here; the change of initProvider alone has to bring the second setup.
    world().notifier(initProvider).setValue(true);
    EXPECT_EQ(setupsAfterGroupReads(2), 2);
    EXPECT_EQ(appliedConfig().value("mixed-port", 0), world().read(patchClashConfigProvider).mixedPort);
    // A start now finds the profile's port in the core.
    ASSERT_TRUE(awaitTask(action().setRunning(true)));
    EXPECT_EQ(core->callsOf(listenerMethods), QStringList{QStringLiteral("startListener")});
    EXPECT_TRUE(world().read(runningVpnOptionsProvider).has_value());
}

TEST_F(SetupActionTest, AStartDuringTheFirstProfilesSetupOpensTheListenerOnceTheCoreHasIt)
{
    current = std::nullopt;
    world();
    // The core holds the configuration without a profile: no port.
    configureCore();
    world().notifier(currentProfileIdProvider).setValue(1);
    // The setup is still reading the profile: nothing has gone to the core.
    hold(CoreMethod::getConfig);
    Outcome setup(action().fullSetup());
    ASSERT_TRUE(waitUntilHeld(CoreMethod::getConfig));

    // Kept as an outcome and not awaited, because the start has to wait for the setup, which
    // cannot go on before the release below.
    Outcome start(action().setRunning(true));
    release(CoreMethod::getConfig);
    ASSERT_TRUE(spinUntil([&] { return setup.done() && start.done(); }));
    EXPECT_EQ(setup.text(), QStringLiteral("true"));
    EXPECT_EQ(start.text(), QStringLiteral("true"));
    // The order is the point: a listener started before the setup would meet a configuration
    // without a port.
    EXPECT_EQ(core->callsOf({"setupConfig", "startListener"}), (QStringList{"setupConfig", "startListener"}));
    EXPECT_TRUE(world().read(runningVpnOptionsProvider).has_value());
}

TEST_F(SetupActionTest, TheRunTimeTickerRunsOnlyWhileTheWindowOrTheTitleShowsIt)
{
    world();
    configureCore();
    ASSERT_TRUE(awaitTask(action().setRunning(true)));
    EXPECT_EQ(runTime(), 0);
    advance(1000ms);
    EXPECT_EQ(runTime(), 1000);

    // Hiding the window is not enough to stop the ticker, since the title is still on; both have
    // to be gone.
    world().notifier(appVisibleProvider).setValue(false);
    advance(1000ms);
    EXPECT_EQ(runTime(), 2000) << "the status-bar title still shows the speed";
    statetest::changeSection(world(), appSettingProvider, [](AppSettingProps &s) { s.showTrayTitle = false; });
    // Nothing shows the run time now, so it stays at 2000 although the run goes on.
    advance(3000ms);
    EXPECT_EQ(runTime(), 2000);

    world().notifier(appVisibleProvider).setValue(true);
    // Caught up at once and without a tick: 1000 + 1000 + 3000 ms since the start. The value is
    // worked out from the start time and not by adding up ticks, so a pause loses nothing.
    EXPECT_EQ(runTime(), 5000);
    advance(1000ms);
    EXPECT_EQ(runTime(), 6000);
    EXPECT_EQ(common->trafficReads, 0) << "the traffic is read by the live traffic cell alone";
}

// The live traffic cell reads through the common action while the proxy
// runs and someone watches it; a stop ends the reads and empties the
// history.
TEST_F(SetupActionTest, TheLiveTrafficIsReadEachSecondWhileTheProxyRunsAndIsWatched)
{
    world();
    configureCore();
    world().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    // The subscription stands for a visible reader. It must stay alive while reads are expected,
    // and closing it further down is what ends them.
    cells::Subscription watching =
        world().effect([](cells::Ref &ref) { keepPolling(ref, trafficPollProvider); }, QStringLiteral("watcher"));
    advance(3000ms);
    EXPECT_EQ(common->trafficReads, 0) << "not running";

    ASSERT_TRUE(awaitTask(action().setRunning(true)));
    // Time has not moved since the start, so this read comes from the start itself and not from
    // the one-second timer.
    EXPECT_EQ(common->trafficReads, 1) << "a read as the run starts";
    advance(1000ms);
    EXPECT_EQ(common->trafficReads, 2);
    EXPECT_EQ(world().read(trafficsProvider).size(), 2);
    EXPECT_EQ(world().read(totalTrafficProvider), (Traffic{.up = 4, .down = 4}));

    ASSERT_TRUE(awaitTask(action().setRunning(false)));
    advance(3000ms);
    // Three seconds after the stop the count is still 2, so the watcher alone does not keep the
    // reads going.
    EXPECT_EQ(common->trafficReads, 2);
    EXPECT_TRUE(world().read(trafficsProvider).isEmpty());
    EXPECT_EQ(world().read(totalTrafficProvider), Traffic{});

    ASSERT_TRUE(awaitTask(action().setRunning(true)));
    EXPECT_EQ(common->trafficReads, 3);
    watching.close();
    // Lets the closing take effect before time moves, so that a poll still registered cannot add a
    // read.
    cells::drainMicrotasks();
    advance(3000ms);
    EXPECT_EQ(common->trafficReads, 3) << "nobody watches";
}

// With autoRun set, start-up applies the profile and then starts the listener, and the first start
// is used up by it.
TEST_F(SetupActionTest, StartUpRestoresTheRunOnceWithAFullStart)
{
    world();
    world().notifier(initProvider).setValue(false);
    statetest::changeSection(world(), appSettingProvider, [](AppSettingProps &s) { s.autoRun = true; });

    awaitTask(action().initStatus());
    EXPECT_EQ(runTime(), 0);
    EXPECT_FALSE(globalState().firstStart);
    EXPECT_EQ(core->callsOf({"setupConfig", "startListener"}), (QStringList{"setupConfig", "startListener"}));
    EXPECT_TRUE(world().read(runningVpnOptionsProvider).has_value());

    // A second restore must not set the core up again, so the count stays at 1.
    awaitTask(action().initStatus());
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
}

TEST_F(SetupActionTest, LiveSettingsGoOutOnceABurstEndsAndTheCoresRefusalIsShown)
{
    world();
    configureCore();
    action().changeMode(Mode::global);
    action().updateConfigDebounce();
    // The requests come at 0 and 300 ms, and the second restarts the 600 ms wait. One update goes
    // out at 900 ms, carrying the mode chosen last.
    advance(300ms);
    action().changeMode(Mode::direct);
    action().updateConfigDebounce();
    advance(600ms);
    EXPECT_TRUE(spinUntil([&] { return core->count(QStringLiteral("updateConfig")) == 1; }));

    // Authorised TUN reaches this core, which cannot open a device.
    world().notifier(authorizedTunEnableProvider).setValue(TunAuthorizationState::authorized);
    changeGeneral([](PatchClashConfig &p) { p.tun.enable = true; });
    awaitTask(action().updateConfig());
    // One from the burst and one from the direct call. An update for the first request of the
    // burst would make it three.
    EXPECT_EQ(core->count(QStringLiteral("updateConfig")), 2);
    ASSERT_EQ(notices.notices().size(), 1);
    EXPECT_EQ(notices.notices().first().text, QStringLiteral("this core cannot open a TUN device"));
    // The rights are already marked as granted, so the user is not asked, and the notice comes
    // from the core's answer.
    EXPECT_EQ(authorizing->asked, 0);
}

TEST_F(SetupActionTest, ACurrentIdWithoutItsProfileFallsBackToTheFirstProfile)
{
    current = 9;
    world();
    ASSERT_TRUE(awaitTask(action().applyProfile()));
    // The fallback is stored and not just used for this apply, so the id without a profile is gone
    // for later readers too.
    EXPECT_EQ(world().read(currentProfileIdProvider), 1);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] profile 9 is missing, falling back to 1")));
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
}

// Without a profile to run, a start and a full start alike are refused
// with a notice that says why, and nothing changes.
class StartWithoutProfileTest : public SetupActionTest
{
protected:
    // Expects `profiles` and `current` to be set beforehand, since world() is built in here. Both
    // kinds of start run against the same world, so the second also shows that the first left
    // nothing behind.
    void expectStartsRefused()
    {
        world();
        for (const bool initialize : {false, true}) {
            SCOPED_TRACE(initialize ? "a full start" : "a start");
            // Notices pile up over the two rounds, so each round compares with its own count.
            const qsizetype before = notices.notices().size();
            EXPECT_FALSE(awaitTask(action().setRunning(true, {.initialize = initialize})));
            // Longer than the 600 ms debounce, so an apply scheduled by the refused start would
            // show up in the checks below.
            advance(700ms);
            EXPECT_EQ(runTime(), std::nullopt);
            EXPECT_TRUE(core->sent.isEmpty()) << "nothing reaches the core";
            // A refused start does not use up the first start.
            EXPECT_TRUE(globalState().firstStart);
            EXPECT_EQ(world().read(currentProfileIdProvider), std::nullopt) << "nothing is chosen for the user";
            ASSERT_EQ(notices.notices().size(), before + 1);
            EXPECT_EQ(notices.notices().last().text, QStringLiteral("startNeedsProfileTip"));
            EXPECT_EQ(notices.notices().last().level, MessageLevel::warning);
        }
    }
};

TEST_F(StartWithoutProfileTest, WithNoProfilesAtAll)
{
    profiles = {};
    current = std::nullopt;
    expectStartsRefused();
}

// Having profiles is not enough: no current id means that no choice was made, and the first
// profile is not taken in its place.
TEST_F(StartWithoutProfileTest, WithProfilesButNoneChosen)
{
    current = std::nullopt;
    expectStartsRefused();
}

// Here an id is set but its profile does not exist, which leads to the first profile, unlike
// having no id at all, which is refused.
TEST_F(SetupActionTest, AStartWhoseProfileIsGoneRunsTheFirstProfileInstead)
{
    current = 9;
    world();
    configureCore();
    ASSERT_TRUE(awaitTask(action().setRunning(true)));
    EXPECT_EQ(world().read(currentProfileIdProvider), 1);
    EXPECT_EQ(runTime(), 0);
    EXPECT_EQ(core->callsOf(listenerMethods), QStringList{QStringLiteral("startListener")});
    EXPECT_TRUE(notices.notices().isEmpty());
}

// The refusal covers the run and not the setup: the core still gets its configuration, and
// startListener is not among the calls.
TEST_F(SetupActionTest, AnAutoRunWithoutAProfileSaysWhyAndStillAppliesWithTheListenersOff)
{
    profiles = {};
    current = std::nullopt;
    world();
    world().notifier(initProvider).setValue(false);
    statetest::changeSection(world(), appSettingProvider, [](AppSettingProps &s) { s.autoRun = true; });

    awaitTask(action().initStatus());
    EXPECT_EQ(runTime(), std::nullopt);
    EXPECT_EQ(core->callsOf({"setupConfig", "startListener"}), QStringList{QStringLiteral("setupConfig")});
    ASSERT_EQ(notices.notices().size(), 1);
    EXPECT_EQ(notices.notices().first().text, QStringLiteral("startNeedsProfileTip"));
}

TEST_F(SetupActionTest, WithoutAnyProfileTheEmptyConfigurationIsSentAndAccepted)
{
    profiles = {};
    current = std::nullopt;
    world();
    // The marker makes sure that the empty file below was written by the apply and was not empty
    // before.
    filetest::put(configFile(), "marker");
    ASSERT_TRUE(awaitTask(action().applyProfile({.force = true})));
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
    EXPECT_EQ(filetest::contentOf(configFile()), "");
    EXPECT_TRUE(notices.notices().isEmpty());
    EXPECT_FALSE(world().read(currentProfileIdProvider).has_value()) << "nothing is chosen";

    ASSERT_TRUE(awaitTask(action().applyProfile()));
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1) << "empty again and not forced: skipped";
}

TEST_F(SetupActionTest, ClosingAnEditorAppliesWhenTheInputsChanged)
{
    world();
    configureCore();
    // Changes an input after the core took its configuration; without a difference the apply would
    // be skipped.
    changeGeneral([](PatchClashConfig &p) { p.allowLan = true; });
    action().autoApplyProfile();
    // Without frames it runs on the next turn of the source.
    advance(0ms);
    EXPECT_EQ(setupsAfterGroupReads(1), 1);
    // The fallback is false, so a missing key fails the check too.
    EXPECT_TRUE(appliedConfig().value("allow-lan", false));
}

// The keys of a map of the configuration, none when it is missing.
QStringList keysOf(const Json &config, const char *map)
{
    QStringList out;
    // A key that holds something other than an object, such as null, counts as missing too.
    if (const auto it = config.find(map); it != config.end() && it->is_object()) {
        for (const auto &[key, value] : it->items())
            out.append(QString::fromStdString(key));
    }
    return out;
}

// Profile 3 refers to one proxy provider and one rule provider, profile 4 to none. Comparing the
// two shows that providers are picked by use and not because they exist.
TEST_F(SetupActionTest, APreviewInjectsOnlyTheProvidersACustomProfileUses)
{
    profiles.append(statetest::profile(3, ProfileType::custom, QStringLiteral("composed")));
    profiles.append(statetest::profile(4, ProfileType::custom, QStringLiteral("bare")));
    world();
    // The group's `use` names the proxy provider "plain"; the other group lists a proxy directly
    // and so needs no provider.
    const ProxyGroup chain{.id = 31, .name = "Chain", .use = QList<QString>{"plain"}};
    const ProxyGroup alone{.id = 32, .name = "Alone", .proxies = QList<QString>{"DIRECT"}};
    awaitTask(ProxyGroupsDao(db()).order(3, "a0", chain));
    awaitTask(ProxyGroupsDao(db()).order(4, "a0", alone));
    // A RULE_SET rule names its provider, here "ads"; the DOMAIN_SUFFIX rule of the other profile
    // has none.
    awaitTask(RulesDao(db()).putRule(
        Rule{.id = 10, .ruleAction = RuleAction::RULE_SET, .ruleTarget = "Chain", .ruleProvider = "ads"}, 3));
    awaitTask(RulesDao(db()).putRule(
        Rule{.id = 11, .ruleAction = RuleAction::DOMAIN_SUFFIX, .content = "bare.example", .ruleTarget = "Alone"}, 4));
    // Both are stored, but no rule refers to "unused", so it may turn up neither in the preview
    // nor among the prepared providers.
    awaitTask(ClashProvidersDao(db()).putAll({toCompanion(ClashProvider{.id = 7, .label = "ads"}),
                                              toCompanion(ClashProvider{.id = 8, .label = "unused"})}));

    const QString composedYaml = awaitTask(action().getProfileWithId(3));
    const Json composed = loadPlainYaml(composedYaml);
    ASSERT_EQ(keysOf(composed, "proxy-providers"), QStringList{"plain"}) << composedYaml.toStdString();
    const Json plain = composed["proxy-providers"]["plain"];
    EXPECT_EQ(plain.value("type", std::string()), "file");
    // The provider is backed by another profile: its path is the file of profile 1.
    EXPECT_EQ(QString::fromStdString(plain.value("path", std::string())), awaitTask(appPath().getProfilePath(1)));
    EXPECT_EQ(keysOf(composed, "rule-providers"), QStringList{"ads"});
    EXPECT_EQ(clashProviders->prepared, QStringList{"ads"});

    // Emptied so that the check below sees what the second preview prepared and not "ads" from the
    // first.
    clashProviders->prepared.clear();
    const Json bare = loadPlainYaml(awaitTask(action().getProfileWithId(4)));
    EXPECT_TRUE(keysOf(bare, "proxy-providers").isEmpty());
    EXPECT_TRUE(keysOf(bare, "rule-providers").isEmpty());
    EXPECT_TRUE(clashProviders->prepared.isEmpty());
    EXPECT_TRUE(notices.notices().isEmpty());

    // An unknown id does not throw at the caller: it gives an empty text, and the error is shown
    // as a notice.
    EXPECT_EQ(awaitTask(action().getProfileWithId(99)), QString()) << "no file to read";
    ASSERT_EQ(notices.notices().size(), 1);
    EXPECT_EQ(notices.notices().first().level, MessageLevel::error);
}

} // namespace setupactiontest
