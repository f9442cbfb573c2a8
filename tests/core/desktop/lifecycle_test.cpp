/*
 * Runs real core processes under the desktop lifecycle and checks how start, restart and close
 * requests combine, and what is left when a core misbehaves. A recording launcher keeps the lease
 * of each core it started, so a test can count the starts and ask whether a given process still
 * exists. Environment variables make a core connect late, never connect, ignore SIGTERM or exit
 * after a request, and they must be set before the start they are meant for. Each test ends with a
 * close, which also has to work after a failure.
 */
#include "app/common/tasks/timing.h"
#include "app/core/desktop/lifecycle.h"
#include "app/core/desktop/rpc_client.h"
#include "app/core/desktop/transport.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using coretest::ScopedEnvironment;

// Named: the fixture holds the launcher.
namespace lifecycletest {

// The direct launcher, keeping every lease it gave; it can be told to give
// a lease of another session, or to give a lease only once its core
// ignores SIGTERM.
class RecordingLauncher : public CoreProcessLauncher
{
public:
    // The lease is recorded before the wait for SIGTERM, so tests can find the process while the
    // start is still pending. With a wrong session set, process and lease agree with each other,
    // and only the lifecycle can notice that the id is not the one it asked for.
    QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString socketPath, QString sessionId) override
    {
        auto lease = co_await _direct.start(std::move(socketPath), wrongSession.value_or(sessionId));
        leases.append(lease);
        // Polls every 10 ms until the core ignores SIGTERM. If the lease were given sooner, an
        // early stop could end the core by the signal's default action, and the test would not
        // meet a stubborn process.
        while (untilSigtermIgnored && !coretest::ignoresSigterm(lease->pid()))
            co_await sleepFor(std::chrono::milliseconds(10), TimerSource::system());
        co_return lease;
    }

    // In order of start, so index 0 is the first core. The leases are held past the end of their
    // processes, which keeps the pids available for later checks.
    QList<std::shared_ptr<CoreProcessLease>> leases;
    std::optional<QString> wrongSession;
    bool untilSigtermIgnored = false;

private:
    DirectCoreLauncher _direct;
};

// The outcome's name, or the failure's text form.
QString answerOf(QCoro::Task<CoreLifecycleResult> request)
{
    // Only lifecycle failures become text; another exception leaves the helper and fails the test.
    try {
        return enumName(awaitTask(std::move(request)).outcome);
    } catch (const DesktopCoreFailure &e) {
        return e.toString();
    }
}

// Returns a copy of the failure, so its fields can be checked one by one. If the request succeeds,
// the test is marked as failed and a placeholder comes back, so that the caller's checks can still
// run.
DesktopCoreFailure failureOf(QCoro::Task<CoreLifecycleResult> request)
{
    try {
        (void)awaitTask(std::move(request));
    } catch (const DesktopCoreFailure &e) {
        return e;
    }
    ADD_FAILURE() << "the request did not fail";
    return DesktopCoreFailure(QStringLiteral("none"), DesktopCorePhase::idle, 0);
}

} // namespace lifecycletest

using namespace lifecycletest;

class CoreLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coretest::ensureTenlow();
        path = coretest::socketPath(QStringLiteral("life"));
        launcher = std::make_shared<RecordingLauncher>();
    }

    // The factory holds its own copy of the path and makes a new transport at each call. The
    // launcher is shared with the fixture, which is how tests see the leases. Timeouts a test does
    // not name keep their defaults: {.connect = 300ms} changes the connection wait alone.
    std::unique_ptr<DesktopCoreLifecycle> lifecycle(DesktopCoreTimeouts timeouts = {})
    {
        return std::make_unique<DesktopCoreLifecycle>(
            [socket = path] { return std::make_shared<IpcCoreTransport>(socket); }, HelperLauncherResolver(launcher),
            timeouts);
    }

    // The lease must exist already, since QList::at does not allow an index out of range.
    qint64 pidOf(int lease) const { return launcher->leases.at(lease)->pid(); }

    QString path;
    std::shared_ptr<RecordingLauncher> launcher;
};

TEST_F(CoreLifecycleTest, StartsOneCoreForRequestsThatWantTheSame)
{
    auto life = lifecycle();
    // Neither request is awaited before the other is made. The later one carries the work and
    // answers "applied", the earlier one is folded into it and answers "coalesced".
    auto first = life->start();
    auto second = life->start();
    // The phase has changed by the time the calls return, before the event loop is run by an
    // await.
    EXPECT_EQ(life->state().phase, DesktopCorePhase::starting);
    EXPECT_EQ(answerOf(std::move(first)), QStringLiteral("coalesced"));
    EXPECT_EQ(answerOf(std::move(second)), QStringLiteral("applied"));
    ASSERT_EQ(launcher->leases.size(), 1);
    const DesktopCoreState running = life->state();
    ASSERT_EQ(running.phase, DesktopCorePhase::running);
    ASSERT_TRUE(running.session);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(running.session->id).hasMatch());
    EXPECT_EQ(running.session->generation, 1);
    EXPECT_EQ(running.session->pid(), pidOf(0));

    // Already running: nothing to do. The core answers over the binding.
    EXPECT_EQ(answerOf(life->start()), QStringLiteral("applied"));
    EXPECT_EQ(launcher->leases.size(), 1);
    CoreRpcClient client(life->binding());
    EXPECT_TRUE(awaitTask(client.invoke(CoreMethod::getIsInit, {}, 10s, CoreAnswerType::boolean)).get().is_boolean());

    // A restart stops the old core before the new one starts.
    EXPECT_EQ(answerOf(life->restart()), QStringLiteral("applied"));
    ASSERT_EQ(launcher->leases.size(), 2);
    EXPECT_FALSE(coretest::processExists(pidOf(0)));
    // The new core has a session id of its own, so the two can be told apart even if the system
    // were to reuse a pid.
    EXPECT_NE(life->state().session->id, running.session->id);
    EXPECT_EQ(life->state().session->pid(), pidOf(1));

    EXPECT_EQ(answerOf(life->close()), QStringLiteral("applied"));
    EXPECT_FALSE(coretest::processExists(pidOf(1)));
    EXPECT_EQ(life->binding()->state(), DesktopTransportState::closed);
}

TEST_F(CoreLifecycleTest, ARestartBeforeTheCoreConnectedIsSatisfiedByThatStart)
{
    auto life = lifecycle();
    auto start = life->start();
    // No core has connected yet, so the pending start already gives the fresh core a restart asks
    // for: one lease in the end, not two.
    auto restart = life->restart();
    EXPECT_EQ(answerOf(std::move(start)), QStringLiteral("coalesced"));
    EXPECT_EQ(answerOf(std::move(restart)), QStringLiteral("applied"));
    EXPECT_EQ(launcher->leases.size(), 1);
    EXPECT_EQ(answerOf(life->close()), QStringLiteral("applied"));
}

TEST_F(CoreLifecycleTest, ACloseDuringAStartSupersedesItAndEndsEverything)
{
    ScopedEnvironment environment;
    // Five seconds without a connection hold the lifecycle in its starting phase long enough for
    // the close to arrive in the middle of it.
    environment.set("BRANNOCK_TEST_CONNECT_DELAY_MS", "5000");
    auto life = lifecycle();
    auto start = life->start();
    // Waits for a real process, so that the close has something to end and the later check of its
    // pid means something.
    ASSERT_TRUE(spinUntil([&] { return launcher->leases.size() == 1; }));
    auto close = life->close();
    // Unlike two starts, two closes both answer "applied".
    auto closeAgain = life->close();
    EXPECT_EQ(answerOf(std::move(start)), QStringLiteral("superseded"));
    EXPECT_EQ(answerOf(std::move(close)), QStringLiteral("applied"));
    EXPECT_EQ(answerOf(std::move(closeAgain)), QStringLiteral("applied"));
    EXPECT_FALSE(coretest::processExists(pidOf(0)));
    EXPECT_EQ(life->binding()->state(), DesktopTransportState::closed);
    EXPECT_EQ(life->state().phase, DesktopCorePhase::closed);

    auto late = life->start();
    // The refusal is there at once, without a turn of the event loop.
    ASSERT_TRUE(late.isReady());
    EXPECT_EQ(answerOf(std::move(late)),
              QStringLiteral("DesktopCoreFailure(lifecycle_closed, DesktopCorePhase.closed, revision: 2, "
                             "session: null, owner: null, pid: null, generation: null, cause: null)"));
    // A start and two closes have brought the revision to 2, and the refused start does not move
    // it.
    EXPECT_EQ(life->revision(), 2);
}

TEST_F(CoreLifecycleTest, ACoreThatNeverConnectsFailsTheStartAndIsStopped)
{
    ScopedEnvironment environment;
    environment.set("BRANNOCK_TEST_NEVER_CONNECT", "1");
    auto life = lifecycle({.connect = 300ms});
    const DesktopCoreFailure failure = failureOf(life->start());
    EXPECT_EQ(failure.code(), QStringLiteral("start_failed"));
    EXPECT_EQ(failure.phase(), DesktopCorePhase::starting);
    // The outer failure says which step failed, the cause says why: here the 300 ms connection
    // limit ran out.
    EXPECT_EQ(coretest::failureText(failure.cause()), QStringLiteral("Core transport connection timed out"));
    EXPECT_EQ(life->state().phase, DesktopCorePhase::failed);
    // The process is already gone when the failed start answers; the caller has no clean-up of its
    // own to do.
    EXPECT_FALSE(coretest::processExists(pidOf(0)));
    EXPECT_EQ(answerOf(life->close()), QStringLiteral("applied"));
}

TEST_F(CoreLifecycleTest, ACoreThatAlsoIgnoresSigtermIsStoppedBeforeAnyOtherAndKilledOnClose)
{
    ScopedEnvironment environment;
    environment.set("BRANNOCK_TEST_NEVER_CONNECT", "1");
    environment.set("BRANNOCK_TEST_IGNORE_SIGTERM", "1");
    launcher->untilSigtermIgnored = true;
    // Both limits are short, because this test has to let them run out: first the wait for the
    // connection, then the wait for the exit after SIGTERM.
    auto life = lifecycle({.connect = 300ms, .exit = 300ms});
    const DesktopCoreFailure failure = failureOf(life->start());
    // The process that would not go outranks the connection timeout that led to the stop, so the
    // code is not start_failed and the phase is stopping.
    EXPECT_EQ(failure.code(), QStringLiteral("process_exit_unconfirmed"));
    EXPECT_EQ(failure.phase(), DesktopCorePhase::stopping);
    EXPECT_EQ(failure.pid(), pidOf(0));
    EXPECT_TRUE(coretest::processExists(pidOf(0)));

    // The next start stops that process first; it still does not go, so no
    // second core is started beside it.
    const DesktopCoreFailure again = failureOf(life->start());
    EXPECT_EQ(again.code(), QStringLiteral("process_exit_unconfirmed"));
    // A failed request counts as well: two failed starts make revision 2.
    EXPECT_EQ(again.revision(), 2);
    EXPECT_EQ(launcher->leases.size(), 1);

    // Close does not stop at SIGTERM as the two starts did: it answers "applied" and the process
    // is gone.
    EXPECT_EQ(answerOf(life->close()), QStringLiteral("applied"));
    EXPECT_FALSE(coretest::processExists(pidOf(0)));
}

// A running core that no longer ends on SIGTERM (hung, or ignoring it) is
// killed by the restart, which then starts a new core in its place.
TEST_F(CoreLifecycleTest, ARestartKillsARunningCoreThatOutlivesSigterm)
{
    ScopedEnvironment environment;
    environment.set("BRANNOCK_TEST_IGNORE_SIGTERM", "1");
    // The start must not finish before the core ignores SIGTERM, or the restart could end it the
    // ordinary way and the kill would go untested.
    launcher->untilSigtermIgnored = true;
    auto life = lifecycle({.exit = 300ms});
    ASSERT_EQ(answerOf(life->start()), QStringLiteral("applied"));
    const qint64 hung = pidOf(0);

    // SIGTERM gets its 300 ms, then the core is killed. A start that finds a leftover process
    // fails instead, as the test above shows.
    EXPECT_EQ(answerOf(life->restart()), QStringLiteral("applied"));
    EXPECT_FALSE(coretest::processExists(hung));
    ASSERT_EQ(launcher->leases.size(), 2);
    EXPECT_EQ(life->state().phase, DesktopCorePhase::running);
    EXPECT_EQ(life->state().session->pid(), pidOf(1));
    EXPECT_EQ(answerOf(life->close()), QStringLiteral("applied"));
}

TEST_F(CoreLifecycleTest, ACoreThatExitsByItselfIsReportedOnceAndNotRestarted)
{
    auto life = lifecycle();
    QList<DesktopCoreFailure> lost;
    auto watching = life->failures().listen([&](const DesktopCoreFailure &failure) { lost.append(failure); });
    {
        // The variable is set for the first core only. The block ends before the second start,
        // whose core must keep running.
        ScopedEnvironment environment;
        environment.set("BRANNOCK_TEST_EXIT_AFTER_REQUESTS", "1");
        EXPECT_EQ(answerOf(life->start()), QStringLiteral("applied"));
    }
    // Taken while the core runs, to be compared with the session named by the failure after the
    // core is lost.
    const QString session = life->state().session->id;
    // This request is sent only to make the core exit; its answer or failure is thrown away.
    CoreRpcClient client(life->binding());
    (void)awaitTask(client.invoke(CoreMethod::getIsInit, {}, 10s).then([](JsonValue) {}, [](const std::exception &) {}));
    // The report and the end of the process may come in either order, so the wait covers both.
    ASSERT_TRUE(spinUntil([&] { return !lost.isEmpty() && !coretest::processExists(pidOf(0)); }));
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost[0].code(), QStringLiteral("unexpected_disconnect"));
    EXPECT_EQ(lost[0].phase(), DesktopCorePhase::running);
    EXPECT_EQ(lost[0].session(), session);
    EXPECT_EQ(lost[0].generation(), 1);
    EXPECT_EQ(life->state().phase, DesktopCorePhase::failed);
    EXPECT_EQ(launcher->leases.size(), 1);

    // A later start starts a new core.
    EXPECT_EQ(answerOf(life->start()), QStringLiteral("applied"));
    EXPECT_EQ(launcher->leases.size(), 2);
    EXPECT_EQ(life->state().phase, DesktopCorePhase::running);
    EXPECT_EQ(answerOf(life->close()), QStringLiteral("applied"));
    // Still one: a core ended by a requested close is not reported as lost.
    EXPECT_EQ(lost.size(), 1);
}

TEST_F(CoreLifecycleTest, ALeaseOfAnotherSessionIsReleased)
{
    launcher->wrongSession = createCoreSessionId();
    auto life = lifecycle();
    const DesktopCoreFailure failure = failureOf(life->start());
    EXPECT_EQ(failure.code(), QStringLiteral("session_mismatch"));
    // The failure names the session the lease came with, not the one that was asked for.
    EXPECT_EQ(failure.session(), launcher->wrongSession);
    // The mismatched lease is not merely refused: its process is ended too, or it would be left
    // running with nobody in charge of it.
    EXPECT_FALSE(coretest::processExists(pidOf(0)));
    EXPECT_EQ(answerOf(life->close()), QStringLiteral("applied"));
}
