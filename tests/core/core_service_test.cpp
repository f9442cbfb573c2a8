#include "app/foundation/base/message_exception.h"
#include "app/core/core_event_manager.h"
#include "app/core/core_service.h"
#include "app/core/desktop/transport.h"
#include "tests/core/core_test_support.h"
#include "tests/core/fake_core_handler.h"

#include <gtest/gtest.h>

#include <csignal>

using coretest::LevelLog;

namespace servicetest {

class CrashRecorder : public CoreEventListener
{
public:
    QStringList crashes;
    QCoro::Task<> onCrash(const QString &message) override
    {
        crashes.append(message);
        co_return;
    }
};

// Gives the outcome's name, or the code when the request throws a DesktopCoreFailure; any other
// exception leaves the function and fails the test.
QString lifecycleOutcome(QCoro::Task<CoreLifecycleResult> request)
{
    try {
        return enumName(awaitTask(std::move(request)).outcome);
    } catch (const DesktopCoreFailure &e) {
        return e.code();
    }
}

} // namespace servicetest

using namespace servicetest;

class CoreServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { coretest::ensureTenlow(); }

    // The factory lambda holds its own copy of the path and makes a new transport on each call.
    std::shared_ptr<DesktopCoreLifecycle> lifecycleOn(const QString &socketPath)
    {
        return std::make_shared<DesktopCoreLifecycle>(
            [socketPath] { return std::make_shared<IpcCoreTransport>(socketPath); },
            HelperLauncherResolver(std::make_shared<DirectCoreLauncher>()));
    }

    CoreEventManager events;
};

TEST_F(CoreServiceTest, EachFailureOfTheCoreBecomesOneCrashEvent)
{
    auto lifecycle = lifecycleOn(coretest::socketPath(QStringLiteral("svc")));
    auto recorder = std::make_shared<CrashRecorder>();
    events.addListener(recorder);
    CoreService service(lifecycle, events);
    // Failures go straight into the lifecycle's stream. The first has no cause and is reported as
    // "core done"; the second carries an exception, whose message becomes the crash text.
    lifecycle->failures().add(DesktopCoreFailure(QStringLiteral("unexpected_disconnect"), DesktopCorePhase::running, 1));
    lifecycle->failures().add(DesktopCoreFailure(QStringLiteral("transport_failed"), DesktopCorePhase::running, 2, {},
                                                 std::make_exception_ptr(MessageException(QStringLiteral("IPC error: gone")))));
    EXPECT_TRUE(spinUntil([&] { return recorder->crashes.size() == 2; }));
    EXPECT_EQ(recorder->crashes, (QStringList{"core done", "IPC error: gone"}));
    awaitTask(service.close());
}

TEST_F(CoreServiceTest, StartLogOnAFailedTransportOnlyLogsAtDebug)
{
    auto lifecycle = lifecycleOn(QStringLiteral("/nonexistent-folder/core.sock"));
    CoreService service(lifecycle, events);
    // The folder does not exist, so no socket can be made there; the failed open leaves the
    // transport in the state startLog has to cope with.
    EXPECT_ANY_THROW(awaitTask(lifecycle->binding()->open()));
    // Created after the open, so that only lines logged from here on are counted.
    LevelLog log;
    EXPECT_NO_THROW(awaitTask(service.startLog()));
    const QStringList lines = log.matching(QStringLiteral("startLog"));
    ASSERT_EQ(lines.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(
        QStringLiteral("debug: [APP] startLog failed: CoreMethodException(transport_error, Unable to send startLog to Core")))
        << lines.first().toStdString();
    awaitTask(service.close());
}

TEST_F(CoreServiceTest, AfterCloseTheCoreIsGoneForGood)
{
    const auto service = coretest::standInCore(QStringLiteral("svc"));
    EXPECT_EQ(lifecycleOutcome(service->start()), QStringLiteral("applied"));
    // Read while the session exists; the check after the close needs the number.
    const qint64 pid = service->state().session->pid();
    EXPECT_FALSE(awaitTask(service->isInit()));

    // Both requests are made before either is awaited, so the second close meets one already
    // begun, and it must report applied too.
    auto first = service->close();
    auto second = service->close();
    EXPECT_EQ(lifecycleOutcome(std::move(first)), QStringLiteral("applied"));
    EXPECT_EQ(lifecycleOutcome(std::move(second)), QStringLiteral("applied"));
    // A killed but unreaped child would still count as existing, so this also shows that the
    // process was waited for.
    EXPECT_FALSE(coretest::processExists(pid));
    EXPECT_EQ(service->state().phase, DesktopCorePhase::closed);

    EXPECT_EQ(lifecycleOutcome(service->start()), QStringLiteral("lifecycle_closed"));
    EXPECT_EQ(lifecycleOutcome(service->restart()), QStringLiteral("lifecycle_closed"));
    EXPECT_EQ(coretest::outcomeOf(service->isInit(), [](bool) { return QStringLiteral("answered"); }),
              QStringLiteral("CoreMethodException(transport_disconnected, Core RPC client is closed, null)"));
}

// A core killed under the service: once it is known lost, a call fails at
// once with "Core is not running" rather than waiting for a connection that
// no start will bring; the restart brings a core that answers again.
TEST_F(CoreServiceTest, CallsToALostCoreFailAtOnceUntilItStartsAgain)
{
    const auto service = coretest::standInCore(QStringLiteral("svc"));
    ASSERT_EQ(lifecycleOutcome(service->start()), QStringLiteral("applied"));
    const qint64 pid = service->state().session->pid();
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    // Without this wait the call below could go out before the loss was noticed.
    ASSERT_TRUE(spinUntil([&] { return service->state().phase == DesktopCorePhase::failed; }));

    EXPECT_EQ(coretest::outcomeOf(service->isInit(), [](bool) { return QStringLiteral("answered"); }),
              QStringLiteral("CoreMethodException(transport_disconnected, Core is not running, null)"));

    EXPECT_EQ(lifecycleOutcome(service->restart()), QStringLiteral("applied"));
    EXPECT_EQ(coretest::outcomeOf(service->isInit(), [](bool) { return QStringLiteral("answered"); }),
              QStringLiteral("answered"));
    awaitTask(service->close());
}
