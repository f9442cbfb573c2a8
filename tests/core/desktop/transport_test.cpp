/*
 * Drives the desktop IPC transport, alone and behind its replaceable binding, against scripted
 * peers on local sockets, and checks state, event stream, log lines and failure texts side by
 * side. Opening binds the socket, so a peer is created only after open() has finished. Event logs
 * are attached before opening so that the first "ready" is caught, and the tests then wait for a
 * running total of events instead of sleeping. The last test puts the connection wait on a stepped
 * clock, so its ten seconds pass only when the test says so.
 */
#include "app/core/core_failures.h"
#include "app/core/desktop/transport.h"
#include "packages/tenlow/tenlow_errors.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using coretest::LevelLog;
using coretest::ScriptedPeer;
using coretest::TransportEventLog;

namespace {

template <class F>
QString raisedText(F &&call)
{
    // Success is turned into text too, so a call that wrongly returns shows up as "no failure" in
    // the comparison. Something thrown that is not a std::exception passes through.
    try {
        call();
        return QStringLiteral("no failure");
    } catch (const std::exception &e) {
        // Has to be called inside the handler: std::current_exception() is null once the handler
        // is left.
        return coretest::failureText(std::current_exception());
    }
}

template <class T>
QString taskFailure(QCoro::Task<T> task)
{
    // Capturing the task by reference is enough, because raisedText runs the lambda before
    // taskFailure returns.
    return raisedText([&] { awaitTask(std::move(task)); });
}

} // namespace

class CoreTransportTest : public ::testing::Test
{
protected:
    void SetUp() override { coretest::ensureTenlow(); }
};

TEST_F(CoreTransportTest, GenerationsCountPerTransportAndStartAgainAfterReplace)
{
    LevelLog lines;
    const QString path = coretest::socketPath(QStringLiteral("generations"));
    auto binding = std::make_shared<DesktopCoreTransportBinding>(std::make_shared<IpcCoreTransport>(path));
    // Attached to the binding, not to the transport inside it, so the same log runs on across
    // replace() below.
    TransportEventLog log(binding->events());
    EXPECT_EQ(binding->state(), DesktopTransportState::idle);
    // Both opens are started before either is awaited. The second joins the first: the expected
    // events hold a single "ready" for this transport.
    auto opening = binding->open();
    auto again = binding->open();
    EXPECT_EQ(binding->state(), DesktopTransportState::starting);
    awaitTask(std::move(opening));
    awaitTask(std::move(again));
    EXPECT_EQ(binding->state(), DesktopTransportState::ready);
    {
        ScriptedPeer first(path);
        // The number is the total since the log began: "ready" and "connected 1" make 2.
        ASSERT_TRUE(log.waitFor(2));
        EXPECT_EQ(binding->state(), DesktopTransportState::connected);
        first.close();
        ASSERT_TRUE(log.waitFor(3));
    }
    // Losing the peer is no failure. The transport goes back to listening, and the next peer
    // becomes generation 2.
    EXPECT_EQ(binding->state(), DesktopTransportState::ready);
    ScriptedPeer second(path);
    ASSERT_TRUE(log.waitFor(4));

    auto fresh = std::make_shared<IpcCoreTransport>(path);
    // Replaced while the second peer is connected, which adds the fifth event, the "was replaced"
    // failure. The new transport starts unopened, hence the open() that follows.
    awaitTask(binding->replace(fresh));
    EXPECT_EQ(binding->current(), fresh);
    // The old server closed the peer's connection.
    EXPECT_TRUE(second.waitForExit());
    awaitTask(binding->open());
    ScriptedPeer third(path);
    ASSERT_TRUE(log.waitFor(7));

    // Generations belong to one transport, so "connected 1" appears twice; across a replace the
    // number alone does not identify a connection.
    EXPECT_EQ(log.texts(), (QStringList{"ready", "connected 1", "disconnected 1", "connected 2",
                                        "failed: Connected IPC transport was replaced", "ready", "connected 1"}));
    // The replacement failure is among the events but not among these log lines.
    EXPECT_EQ(lines.matching(QStringLiteral("IPC ")),
              (QStringList{"info: [APP] IPC Ready", "info: [APP] IPC Connected: 1", "info: [APP] IPC Disconnected",
                           "info: [APP] IPC Connected: 2", "info: [APP] IPC Ready", "info: [APP] IPC Connected: 1"}));
    awaitTask(binding->close());
}

TEST_F(CoreTransportTest, ADisconnectWithAReasonCarriesIt)
{
    LevelLog lines;
    const QString path = coretest::socketPath(QStringLiteral("reason"));
    IpcCoreTransport transport(path);
    TransportEventLog log(transport.events());
    awaitTask(transport.open());
    ScriptedPeer peer(path);
    ASSERT_TRUE(log.waitFor(2));
    // A header that announces ten bytes, then three of them.
    peer.sendRaw("0000000a616263");
    // Seven of the ten announced bytes are still owed at this point, which is what gives the
    // disconnect its reason.
    peer.close();
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.texts().last(),
              QStringLiteral("disconnected 1: IPC error: the connection closed in the middle of a frame"));
    // The log line leaves out the event's "IPC error: " prefix and is a warning, while the
    // disconnect without a reason in the test above is logged as info.
    EXPECT_EQ(lines.matching(QStringLiteral("IPC Disconnected")),
              QStringList{"warning: [APP] IPC Disconnected: the connection closed in the middle of a frame"});
    awaitTask(transport.close());
}

TEST_F(CoreTransportTest, UseInTheWrongStateRaisesAStateFailure)
{
    const QString path = coretest::socketPath(QStringLiteral("states"));
    auto transport = std::make_shared<IpcCoreTransport>(path);
    EXPECT_EQ(raisedText([&] { transport->send("x"); }), QStringLiteral("IPC transport is not open"));
    awaitTask(transport->open());
    // Open, but nobody to send to: the server's own failure.
    EXPECT_EQ(raisedText([&] { transport->send("x"); }), QStringLiteral("no client is connected"));
    awaitTask(transport->close());
    EXPECT_EQ(transport->state(), DesktopTransportState::closed);
    EXPECT_EQ(raisedText([&] { transport->send("x"); }), QStringLiteral("IPC transport is closed"));
    // Closed is final: open() does not revive the transport, so the binding below gets a new one
    // on the same path.
    EXPECT_EQ(taskFailure(transport->open()), QStringLiteral("IPC transport is closed"));
    EXPECT_EQ(taskFailure(transport->waitUntilConnected(10s)), QStringLiteral("IPC transport is closed"));

    auto current = std::make_shared<IpcCoreTransport>(path);
    DesktopCoreTransportBinding binding(current);
    TransportEventLog log(binding.events());
    awaitTask(binding.open());
    // Two overlapping closes both complete, and the log still shows one "end".
    auto closing = binding.close();
    auto closingAgain = binding.close();
    awaitTask(std::move(closing));
    awaitTask(std::move(closingAgain));
    EXPECT_EQ(current->state(), DesktopTransportState::closed);
    EXPECT_EQ(log.texts(), (QStringList{"ready", "end"}));
    const QString closed = QStringLiteral("IPC transport binding is closed");
    // The binding answers with its own text instead of the transport's, and even a fresh transport
    // cannot bring it back.
    EXPECT_EQ(taskFailure(binding.replace(std::make_shared<IpcCoreTransport>(path))), closed);
    EXPECT_EQ(taskFailure(binding.open()), closed);
    EXPECT_EQ(taskFailure(binding.waitUntilConnected(10s)), closed);
    EXPECT_EQ(raisedText([&] { binding.send("x"); }), closed);
}

TEST_F(CoreTransportTest, AFailedBindKillsTheTransport)
{
    LevelLog lines;
    int binds = 0;
    IpcCoreTransport transport(QStringLiteral("/nonexistent-folder/core.sock"), [&](const QString &path) {
        ++binds;
        return IpcServer::bind(path);
    });
    TransportEventLog log(transport.events());
    const QString failure = taskFailure(transport.open());
    // The wording comes from the failed bind, so it is captured and compared with later reports.
    // This line makes sure that the captured text is a real failure.
    EXPECT_NE(failure, QStringLiteral("no failure"));
    EXPECT_EQ(transport.state(), DesktopTransportState::failed);
    EXPECT_EQ(log.texts(), QStringList{QStringLiteral("failed: ") + failure});
    EXPECT_EQ(lines.matching(QStringLiteral("IPC error: ")), QStringList{QStringLiteral("debug: [APP] IPC error: ") + failure});
    // The recorded failure answers from now on; nothing binds again.
    EXPECT_EQ(taskFailure(transport.open()), failure);
    EXPECT_EQ(taskFailure(transport.waitUntilConnected(10s)), failure);
    EXPECT_EQ(binds, 1);
}

TEST_F(CoreTransportTest, TheServerStoppingBehindTheTransportsBackFailsIt)
{
    const QString path = coretest::socketPath(QStringLiteral("stopped"));
    std::optional<IpcServer> kept;
    IpcCoreTransport transport(path, [&](const QString &socket) -> QCoro::Task<IpcServer> {
        IpcServer server = co_await IpcServer::bind(socket);
        kept = server;
        co_return server;
    });
    TransportEventLog log(transport.events());
    awaitTask(transport.open());
    // Closed through the copy taken during bind, so the transport sees a stop it did not ask for.
    // This relies on copies of IpcServer sharing one server.
    awaitTask(kept->close());
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.texts(), (QStringList{"ready", "failed: IPC server stopped unexpectedly"}));
    EXPECT_EQ(transport.state(), DesktopTransportState::failed);
    EXPECT_EQ(taskFailure(transport.waitUntilConnected(10s)), QStringLiteral("IPC server stopped unexpectedly"));
    EXPECT_EQ(taskFailure(transport.open()), QStringLiteral("IPC server stopped unexpectedly"));
    // Closing a failed transport ends its streams.
    awaitTask(transport.close());
    EXPECT_EQ(log.texts().last(), QStringLiteral("end"));
}

TEST_F(CoreTransportTest, WaitingForTheConnectionRunsOnTheStepsOfItsClock)
{
    // Declared before the transport, which keeps using it, so that it is destroyed after it.
    SteppedTimerSource clock;
    const QString path = coretest::socketPath(QStringLiteral("waiting"));
    IpcCoreTransport transport(path, {}, clock);
    awaitTask(transport.open());

    auto unanswered = transport.waitUntilConnected(10s);
    // Checks the edge of the limit: still waiting at 9,999 ms, failed at exactly 10,000 ms.
    clock.advance(9'999ms);
    EXPECT_FALSE(unanswered.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(unanswered.isReady());
    try {
        awaitTask(std::move(unanswered));
        ADD_FAILURE() << "no timeout";
    } catch (const TimeoutFailure &e) {
        EXPECT_EQ(e.duration(), 10s);
    }

    // The clock stands still from here on, so only the peer can end this wait.
    auto answered = transport.waitUntilConnected(10s);
    ScriptedPeer peer(path);
    EXPECT_EQ(awaitTask(std::move(answered)).generation, 1);
    // Connected: at once, whatever the limit.
    auto current = transport.waitUntilConnected(0ms);
    ASSERT_TRUE(current.isReady());
    EXPECT_EQ(awaitTask(std::move(current)).generation, 1);

    peer.close();
    // The transport has to notice the disconnect first; while it still counts as connected, the
    // next wait would finish at once with generation 1.
    ASSERT_TRUE(spinUntil([&] { return transport.state() == DesktopTransportState::ready; }));
    auto cutShort = transport.waitUntilConnected(10s);
    awaitTask(transport.close());
    EXPECT_EQ(taskFailure(std::move(cutShort)), QStringLiteral("IPC transport is closed"));
    // Neither the answered wait nor the one cut short leaves a timer on the clock.
    EXPECT_EQ(clock.pendingCount(), 0u);
}
