// The core's start, initialisation and single-flight restart against the
// stand-in core, started as a real child process behind the real
// controller. The setup action that re-applies the profile is a recorder.

#include "app/actions/core_action.h"

#include "app/core/core_handler_provider.h"
#include "app/models/group.h"
#include "app/providers/app_state_cells.h"
#include "tests/actions/action_core_support.h"
#include "tests/actions/recording_setup_action.h"

#include <gtest/gtest.h>

namespace coreactiontest {

using namespace actioncoretest;
using recordingsetup::RecordingSetupAction;

// Runs CoreAction against a controller whose traffic passes a relay, and compares what the relay
// saw with the status changes and the recorded setup calls. The relay's lifecycle list tells how
// often a process was started or restarted, its sent calls tell how often the core was
// initialised, and the process id tells whether the core is a new one. Several tests start
// overlapping requests on purpose, since sharing one start or restart is the behaviour they check.
// Counts in the relay build up within a test, so they are cleared or noted before the step under
// test.
class CoreActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The version is fixed at 14 so that the arguments of the init call can be compared
        // exactly.
        cells = std::make_unique<cells::ProviderContainer>(
            QList<cells::Override>{coreHandlerProvider.overrideWithValue(core.controller.get()),
                                   recordingsetup::recordingSetup(setup), versionProvider.overrideWithValue(14)});
        // Only changes are collected; the status at the time of listening is not in the list. An
        // empty list therefore means that nothing was announced.
        statuses = cells->listen(coreStatusProvider, [this](CoreStatus status) { seen.append(status); });
    }

    [[nodiscard]] CoreAction &action() { return *cells->read(coreActionProvider); }
    // Reads the provider first so that the override has run and the pointer can be used, even when
    // the action under test has not asked for the setup action yet.
    [[nodiscard]] RecordingSetupAction &recorded()
    {
        (void)cells->read(setupActionProvider);
        return *setup;
    }
    [[nodiscard]] QList<SentCall> initCalls() const { return core.relay->calls(QStringLiteral("initClash")); }

    CoreUnderTest core{QStringLiteral("coreact")};
    DialogsRecorder notices;
    LogCapture log;
    std::shared_ptr<RecordingSetupAction> setup;
    std::unique_ptr<cells::ProviderContainer> cells;
    QList<CoreStatus> seen;
    // Members are destroyed in reverse order: this listener goes before the list it appends to,
    // and the container goes before the core whose controller it was given.
    cells::Subscription statuses;
};

TEST_F(CoreActionTest, StartingInitialisesTheCoreWithItsHomeAndVersionBeforeItCountsAsConnected)
{
    awaitTask(action().startCore());

    EXPECT_EQ(seen, (QList<CoreStatus>{CoreStatus::connecting, CoreStatus::connected}));
    ASSERT_EQ(initCalls().size(), 1);
    // Compared as parsed JSON, so the order of the keys does not matter.
    const nlohmann::json arguments = nlohmann::json::parse(initCalls().first().arguments.toStdString());
    EXPECT_EQ(arguments, (nlohmann::json{{"home-dir", core.home.toStdString()}, {"version", 14}}));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[APP] init result: true")));
    EXPECT_TRUE(notices.notices().isEmpty());

    // An initialised core only has its groups read again.
    ASSERT_EQ(core.configure("proxies:\n  - {name: X, type: http, server: 127.0.0.1, port: 1}\n"
                             "proxy-groups:\n  - {name: G, type: select, proxies: [X]}\n"),
              QString());
    awaitTask(action().initCore());
    // Still the one call from startCore: the second initialisation must not send initClash again.
    EXPECT_EQ(initCalls().size(), 1);
    EXPECT_TRUE(getGroup(cells->read(groupsProvider), QStringLiteral("G")).has_value());
}

TEST_F(CoreActionTest, AStartAskedAheadInitialisesTheCoreAndShowsNothingBeforeTheStartStep)
{
    action().startCoreAhead();
    action().startCoreAhead();
    // Checked without waiting, so the first call has to start the process before it returns, and
    // the second has to find that start and leave it alone.
    EXPECT_EQ(core.relay->lifecycle, QStringList{QStringLiteral("start")});
    // The core comes up and is initialised on its own; the status waits for
    // the start step.
    ASSERT_TRUE(spinUntil([&] { return initCalls().size() == 1; }));
    EXPECT_NE(core.pid(), 0);
    EXPECT_TRUE(seen.isEmpty());

    // Joins the start already made. It announces connecting and connected, but adds neither a
    // second process start nor a second init call.
    awaitTask(action().startCore());

    EXPECT_EQ(core.relay->lifecycle, QStringList{QStringLiteral("start")});
    EXPECT_EQ(seen, (QList<CoreStatus>{CoreStatus::connecting, CoreStatus::connected}));
    EXPECT_EQ(initCalls().size(), 1);
    EXPECT_TRUE(notices.notices().isEmpty());
}

TEST_F(CoreActionTest, AStartThatFailsLeavesTheCoreDisconnectedAndSaysWhy)
{
    // A controller of its own, pointed at a program path that does not exist, so the fixture's
    // core plays no part here.
    CoreController missing(CoreService::create(coretest::socketPath(QStringLiteral("nocore")),
                                               core.home + QStringLiteral("/no-such-core")));
    cells::ProviderContainer other{{coreHandlerProvider.overrideWithValue(&missing)}};
    QList<CoreStatus> otherSeen;
    const cells::Subscription watching =
        other.listen(coreStatusProvider, [&](CoreStatus status) { otherSeen.append(status); });

    // Asked for in the start step, or ahead of it: one failure, shown once,
    // by the start step.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "ahead" : "in the start step");
        const qsizetype shown = notices.notices().size();
        otherSeen.clear();
        // A new action for each round, made directly and not read from the provider, so the second
        // round does not meet a start remembered from the first.
        const std::shared_ptr<CoreAction> starting = std::make_shared<CoreAction>(other);
        if (ahead) {
            starting->startCoreAhead();
            // The failure ahead of time must stay silent; the notice comes from startCore below,
            // which brings the count to exactly one more.
            EXPECT_EQ(notices.notices().size(), shown);
        }
        awaitTask(starting->startCore());

        EXPECT_EQ(otherSeen, (QList<CoreStatus>{CoreStatus::connecting, CoreStatus::disconnected}));
        ASSERT_EQ(notices.notices().size(), shown + 1);
        EXPECT_EQ(notices.notices().last().level, MessageLevel::error);
        EXPECT_FALSE(notices.notices().last().text.isEmpty());
    }
    awaitTask(missing.close());
}

TEST_F(CoreActionTest, RequestsDuringARestartShareOneNewCoreAndOneAnswer)
{
    struct Case
    {
        const char *name;
        bool running;
        QStringList passes;
    };
    const Case cases[] = {
        {"stopped: the profile is applied with force, the listeners stay off", false, {"applyProfile(force)"}},
        {"running: a full start", true, {"runFullStart"}},
    };
    ASSERT_TRUE(core.startAndInit());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cells->notifier(runTimeProvider).setValue(c.running ? std::optional<qint64>(1) : std::nullopt);
        recorded().calls.clear();
        core.relay->lifecycle.clear();
        const qint64 before = core.pid();
        // The relay's call list is not cleared between the cases, so the expected number is one
        // more than this.
        const qsizetype initsBefore = initCalls().size();

        // A task runs as soon as it is created, up to its first wait, so the second and third
        // requests arrive while the first restart is still under way.
        QCoro::Task<bool> first = action().restartCore();
        QCoro::Task<bool> second = action().restartCore();
        QCoro::Task<bool> third = action().restartCore();
        EXPECT_TRUE(awaitTask(std::move(first)));
        EXPECT_TRUE(awaitTask(std::move(second)));
        EXPECT_TRUE(awaitTask(std::move(third)));

        EXPECT_EQ(core.relay->lifecycle, QStringList{QStringLiteral("restart")});
        EXPECT_NE(core.pid(), before);
        EXPECT_GT(core.pid(), 0);
        EXPECT_EQ(initCalls().size(), initsBefore + 1) << "the new core is initialised";
        EXPECT_EQ(recorded().calls, c.passes);
        EXPECT_TRUE(core.relay->calls(QStringLiteral("startListener")).isEmpty()) << "only through the setup action";
        EXPECT_EQ(cells->read(coreStatusProvider), CoreStatus::connected);
    }
}

TEST_F(CoreActionTest, ARequestDuringTheReapplyPassCausesOneMorePassAndNoSecondRestart)
{
    ASSERT_TRUE(core.startAndInit());
    core.relay->lifecycle.clear();
    providertest::Gate gate;
    // Holds the first setup pass open until the gate is opened, which gives the test a fixed point
    // inside the re-apply step.
    recorded().firstPass = &gate;

    QCoro::Task<bool> first = action().restartCore();
    // Once the gate is holding, the process restart is over and the pass has begun. A request made
    // earlier would share the restart and cause no extra pass.
    ASSERT_TRUE(spinUntil([&] { return gate.holding(); }));
    QCoro::Task<bool> during = action().restartCore();
    gate.open();

    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_TRUE(awaitTask(std::move(during)));
    EXPECT_EQ(core.relay->lifecycle, QStringList{QStringLiteral("restart")});
    // One pass for the restart and one for the request that came during it, since the first pass
    // may have begun from settings that have changed since.
    EXPECT_EQ(recorded().calls,
              (QStringList{QStringLiteral("applyProfile(force)"), QStringLiteral("applyProfile(force)")}));

    // The next request restarts again.
    EXPECT_TRUE(awaitTask(action().restartCore()));
    EXPECT_EQ(core.relay->lifecycle.size(), 2);
}

TEST_F(CoreActionTest, AFailedRestartReachesEveryCallerAndLeavesTheCoreDisconnected)
{
    ASSERT_TRUE(core.startAndInit());
    // With the controller closed, the restart below has to fail.
    awaitTask(core.controller->close());

    QCoro::Task<bool> first = action().restartCore();
    // Made while the first is pending, so it must receive the failure too and not wait for ever or
    // report success.
    QCoro::Task<bool> second = action().restartCore();
    EXPECT_ANY_THROW(awaitTask(std::move(first)));
    EXPECT_ANY_THROW(awaitTask(std::move(second)));
    EXPECT_EQ(cells->read(coreStatusProvider), CoreStatus::disconnected);
    // A restart that failed must not go on to apply the profile.
    EXPECT_TRUE(recorded().calls.isEmpty());
}

} // namespace coreactiontest
