/*
 * Checks the RPC client against a scripted peer process on a real socket, with a stepped clock in
 * place of real time for its limits. A call goes from the client through the binding and its
 * transport to the peer, and the answer finds its call by id on the way back; pushed events go to
 * the listeners of the event manager. Time moves only when a test advances it, but socket traffic
 * takes real time, so tests wait for a frame to arrive before they step the clock. Expired calls
 * yield null and a warning, while refusals and transport failures raise an exception.
 */
#include "app/core/core_event_manager.h"
#include "app/core/desktop/rpc_client.h"
#include "app/core/desktop/transport.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using coretest::LevelLog;
using coretest::ScriptedPeer;

namespace {

// The answer as compact JSON, "null", or the failure's text form.
QString outcomeOf(QCoro::Task<JsonValue> call)
{
    // "null" stands both for a null answer and for a call that timed out, so tests of a timeout
    // also check the logged warning.
    try {
        const JsonValue answer = awaitTask(std::move(call));
        return answer.isNull() ? QStringLiteral("null") : QString::fromStdString(answer.get().dump());
    } catch (const CoreMethodException &e) {
        return e.toString();
    }
}

// Keeps the events in the order of their delivery, each with its type in front, so one list shows
// both order and kind.
class EventTypes : public CoreEventListener
{
public:
    QStringList seen;
    QCoro::Task<> onLoaded(const QString &name) override
    {
        seen.append(QStringLiteral("loaded ") + name);
        co_return;
    }
    QCoro::Task<> onDialerLoop(const QString &name) override
    {
        seen.append(QStringLiteral("dialerLoop ") + name);
        co_return;
    }
};

} // namespace

class CoreRpcClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coretest::ensureTenlow();
        path = coretest::socketPath(QStringLiteral("rpc"));
        // The transport runs on the same stepped clock as the client, so one advance moves the
        // limits of both.
        binding = std::make_shared<DesktopCoreTransportBinding>(std::make_shared<IpcCoreTransport>(path, nullptr, clock));
        // The binding has to be open before a peer is started, as the peer connects to its socket
        // once and exits if that fails.
        awaitTask(binding->open());
        client = std::make_unique<CoreRpcClient>(binding, events, clock);
    }

    void TearDown() override
    {
        // The client uses the binding, so it goes first.
        client.reset();
        awaitTask(binding->close());
    }

    std::unique_ptr<ScriptedPeer> connectPeer()
    {
        auto peer = std::make_unique<ScriptedPeer>(path);
        // Without this wait a call made next might still be waiting for its connection, which has
        // a limit of its own.
        EXPECT_TRUE(spinUntil([&] { return binding->state() == DesktopTransportState::connected; }));
        return peer;
    }

    // Another call, answered at once: the core is alive.
    void answerAnotherCall(ScriptedPeer &peer)
    {
        auto other = client->invoke(CoreMethod::getTraffic);
        peer.answer(peer.nextRequestId(), "{}");
        EXPECT_EQ(outcomeOf(std::move(other)), QStringLiteral("{}"));
    }

    QString path;
    // Declared before the binding and the client, which are given the clock, and so destroyed
    // after them; the same holds for the event manager below and the client.
    SteppedTimerSource clock;
    CoreEventManager events;
    std::shared_ptr<DesktopCoreTransportBinding> binding;
    std::unique_ptr<CoreRpcClient> client;
};

TEST_F(CoreRpcClientTest, RequestsCarryCountingIdsAndTheExactFrame)
{
    LevelLog log;
    auto peer = connectPeer();
    auto first = client->invoke(CoreMethod::getIsInit);
    auto second = client->invoke(CoreMethod::getTraffic, Json(false));
    // The frames are compared byte by byte: ids are texts counting from "1", and missing arguments
    // are sent as null rather than left out.
    EXPECT_EQ(peer->nextFrame(), QByteArray(R"({"id":"1","method":"getIsInit","arguments":null})"));
    EXPECT_EQ(peer->nextFrame(), QByteArray(R"({"id":"2","method":"getTraffic","arguments":false})"));
    // Answers in any order; an error that is not an object is a success.
    peer->send(R"({"id":"2","result":{"up":1},"error":"ignored"})");
    peer->answer(QStringLiteral("1"), "true");
    EXPECT_EQ(outcomeOf(std::move(second)), QStringLiteral(R"({"up":1})"));
    EXPECT_EQ(outcomeOf(std::move(first)), QStringLiteral("true"));

    // A call that times out keeps its id; the next takes the one after.
    auto expiring = client->invoke(CoreMethod::validateConfig, Json("secret-path"), 1s);
    // Reading the request first makes sure the call was sent, so the second that follows counts
    // against its answer and not against the connection.
    EXPECT_EQ(peer->nextRequestId(), QStringLiteral("3"));
    clock.advance(1s);
    EXPECT_EQ(outcomeOf(std::move(expiring)), QStringLiteral("null"));
    auto fourth = client->invoke(CoreMethod::getConfig);
    EXPECT_EQ(peer->nextRequestId(), QStringLiteral("4"));
    // Drops the timeout warning of call 3, so that the check at the end sees only what the late
    // answer causes.
    log.clear();
    // Its late answer is dropped without a word, and answers nothing else.
    peer->answer(QStringLiteral("3"), "\"late\"");
    peer->answer(QStringLiteral("4"), "\"mine\"");
    // Frames are read in order, so once call 4 has its answer the late one for call 3 has been
    // read too.
    EXPECT_EQ(outcomeOf(std::move(fourth)), QStringLiteral("\"mine\""));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(CoreRpcClientTest, WithoutACoreACallYieldsNullAfterItsConnectionWait)
{
    // With no limit given, the wait for a connection is 10 s; a shorter limit such as 5 s shortens
    // it.
    const struct
    {
        std::optional<std::chrono::milliseconds> limit;
        std::chrono::milliseconds waited;
    } cases[] = {{std::nullopt, 10s}, {5s, 5s}};
    for (const auto &c : cases) {
        LevelLog log;
        auto call = client->invoke(CoreMethod::getIsInit, {}, c.limit);
        // Stops one millisecond short, at 9999 ms or 4999 ms, to show that the call does not end
        // early; the next step ends it exactly on time.
        clock.advance(c.waited - 1ms);
        EXPECT_FALSE(call.isReady());
        clock.advance(1ms);
        ASSERT_TRUE(call.isReady());
        EXPECT_EQ(outcomeOf(std::move(call)), QStringLiteral("null"));
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("warning: [APP] Core method getIsInit timed out after %1ms")
                                               .arg(c.waited.count())});
    }
    // Calls that ended leave no timer behind on the clock.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(CoreRpcClientTest, AnAnswerMayTakeLongWhileTheCoreAnswersOthers)
{
    auto listener = std::make_shared<EventTypes>();
    events.addListener(listener);
    auto peer = connectPeer();
    auto slow = client->invoke(CoreMethod::getIsInit);
    const QString slowId = peer->nextRequestId();
    // Answers to calls nobody waits for show the core alive too; the pushed
    // event after each tells when it has been read.
    for (int second = 5; second <= 195; second += 5) {
        clock.advance(5s);
        peer->send(R"({"id":"gone-)" + QByteArray::number(second) + R"(","result":1})");
        peer->send(R"({"method":"message","arguments":{"type":"loaded","data":"p"}})");
        ASSERT_TRUE(spinUntil([&] { return listener->seen.size() == second / 5; }));
    }
    // Now 200 s have passed, more than the 180 s a call may wait in silence but less than the 210
    // s cap tested below.
    clock.advance(5s);
    ASSERT_FALSE(slow.isReady());
    peer->answer(slowId, "true");
    EXPECT_EQ(outcomeOf(std::move(slow)), QStringLiteral("true"));

    // With nothing else answered, the limit counts from the call's start,
    // also when the last answer was long before it; pushed events are no
    // sign of life.
    LevelLog log;
    // Makes the last answer 100 s old before the next call begins. Counted from that answer, the
    // 180 s would run out 80 s into the call.
    clock.advance(100s);
    auto idle = client->invoke(CoreMethod::getIsInit);
    (void)peer->nextRequestId();
    clock.advance(179s);
    // The list still holds the events of the loop, which would end the wait below at once.
    listener->seen.clear();
    peer->send(R"({"method":"message","arguments":{"type":"loaded","data":"p"}})");
    ASSERT_TRUE(spinUntil([&] { return !listener->seen.isEmpty(); }));
    clock.advance(999ms);
    EXPECT_FALSE(idle.isReady());
    // 179 s, 999 ms and 1 ms make 180 s since the call began. The event pushed at 179 s has not
    // put the end off.
    clock.advance(1ms);
    EXPECT_EQ(outcomeOf(std::move(idle)), QStringLiteral("null"));
    EXPECT_EQ(log.matching(QStringLiteral("Core method")),
              QStringList{"warning: [APP] Core method getIsInit timed out after 180000ms"});
}

TEST_F(CoreRpcClientTest, NoCallOutlivesItsCap)
{
    auto peer = connectPeer();
    // The cap lies 30 s above the limit: 30 s gives 60 s, 65 s gives 95 s, and the default of 180
    // s gives 210 s.
    const struct
    {
        std::optional<std::chrono::milliseconds> limit;
        std::chrono::milliseconds cap;
    } cases[] = {{std::nullopt, 210s}, {30s, 60s}, {65s, 95s}};
    for (const auto &c : cases) {
        LevelLog log;
        auto call = client->invoke(CoreMethod::getProxies, {}, c.limit);
        (void)peer->nextRequestId();
        std::chrono::milliseconds elapsed{0};
        // The other answers every 5 s keep the silence limit from running out, so only the cap can
        // end the call. The caps are multiples of 5 s, so the elapsed time can match them exactly;
        // the extra 10 s end the loop if the cap fails to hold.
        while (!call.isReady() && elapsed < c.cap + 10s) {
            clock.advance(5s);
            elapsed += 5s;
            if (!call.isReady())
                answerAnotherCall(*peer);
        }
        EXPECT_EQ(elapsed, c.cap);
        EXPECT_EQ(outcomeOf(std::move(call)), QStringLiteral("null"));
        // The warning gives the time the call really had, 60000ms for a limit of 30 s.
        EXPECT_EQ(log.matching(QStringLiteral("Core method")),
                  QStringList{QStringLiteral("warning: [APP] Core method getProxies timed out after %1ms")
                                  .arg(c.cap.count())});
    }
}

TEST_F(CoreRpcClientTest, FramesThatCannotBeReadAreLoggedAndTheirCallWaits)
{
    LevelLog log;
    auto listener = std::make_shared<EventTypes>();
    events.addListener(listener);
    auto peer = connectPeer();
    auto call = client->invoke(CoreMethod::getIsInit);
    const QString id = peer->nextRequestId();
    peer->send("[1]");
    // Carries the id of the waiting call, but its error has no code. The call is not ended by it
    // and goes on waiting.
    peer->send(R"({"id":")" + id.toUtf8() + R"(","error":{"message":"x"}})");
    // A method the client knows but the core may not call: it gets a warning of its own and is not
    // counted as a parse failure, unlike the unknown name in the next frame.
    peer->send(R"({"id":"c1","method":"getProxies","arguments":null})");
    peer->send(R"({"method":"sparkle","arguments":null})");
    // Sent as hex because the peer's text command is no way to write a lone FF byte. The frame
    // names the waiting call, the first of this client, and still must not end it.
    peer->sendHex("7b226964223a2231222c22726573756c74223a22ff227d"); // {"id":"1","result":"<FF>"}
    peer->send(R"({"method":"message","arguments":[{"type":"loaded","data":"a"},{"type":"dialerLoop","data":"b"},)"
               R"({"type":"loaded","data":"c"}]})");
    // The last frame sent: when its answer is in, the ones before it have been read, and the log
    // can be checked.
    peer->answer(id, "false");
    EXPECT_EQ(outcomeOf(std::move(call)), QStringLiteral("false"));

    const QStringList parse = log.matching(QStringLiteral("Failed to parse transport data: "));
    // Four of the frames count: the array, the error without a code, the unknown method and the
    // bad UTF-8.
    ASSERT_EQ(parse.size(), 4) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(parse[0], QStringLiteral("error: [APP] Failed to parse transport data: "
                                       "Core transport data is not an object"));
    EXPECT_EQ(parse[1], QStringLiteral("error: [APP] Failed to parse transport data: "
                                       "Core method error has no text \"code\""));
    EXPECT_TRUE(parse[2].endsWith(QLatin1String("names an unknown method"))) << parse[2].toStdString();
    EXPECT_TRUE(parse[3].contains(QLatin1String("UTF-8")));
    EXPECT_EQ(log.matching(QStringLiteral("Unknown core callback method: ")),
              QStringList{"warning: [APP] Unknown core callback method: getProxies"});
    // One frame may carry a list of events; they reach the listener one by one and in the order of
    // the list.
    ASSERT_TRUE(spinUntil([&] { return listener->seen.size() == 3; }));
    EXPECT_EQ(listener->seen, (QStringList{"loaded a", "dialerLoop b", "loaded c"}));
}

// Answers past the length the event loop reads itself go to their call
// unread and are read on a worker, under the same rules.
TEST_F(CoreRpcClientTest, LongAnswersKeepTheRulesOfShortOnes)
{
    LevelLog log;
    auto listener = std::make_shared<EventTypes>();
    events.addListener(listener);
    auto peer = connectPeer();
    // Long enough to put each frame it is used in on the worker's path.
    const QByteArray filler(100'000, 'x');

    auto plain = client->invoke(CoreMethod::getConnections, {}, std::nullopt, CoreAnswerType::object);
    peer->send(R"({"id":")" + peer->nextRequestId().toUtf8() + R"(","result":{"pad":")" + filler +
               R"("},"error":null})");
    EXPECT_EQ(outcomeOf(std::move(plain)), QStringLiteral(R"({"pad":")") + QString::fromLatin1(filler) + QStringLiteral("\"}"));

    auto refused = client->invoke(CoreMethod::getConnections);
    peer->send(R"({"id":")" + peer->nextRequestId().toUtf8() + R"(","error":{"code":"E1","message":"bad","details":")" +
               filler + R"("}})");
    // Only the beginning is compared, as the details that follow hold the whole filler.
    EXPECT_TRUE(outcomeOf(std::move(refused)).startsWith(QLatin1String("CoreMethodException(E1, bad, ")));

    auto mistyped = client->invoke(CoreMethod::getConnections, {}, std::nullopt, CoreAnswerType::list);
    peer->send(R"({"id":")" + peer->nextRequestId().toUtf8() + R"(","result":{"pad":")" + filler + R"("}})");
    // The type is checked on this path as well: an object where a list was asked for raises the
    // same error a short answer would.
    EXPECT_EQ(outcomeOf(std::move(mistyped)),
              QStringLiteral("CoreMethodException(transport_error, Unable to send getConnections to Core, "
                             "Core answered getConnections with something other than a list)"));

    // A head that names the call on a frame that is no answer of it: the
    // frame is handled as any other, and the call waits for its answer.
    auto waiting = client->invoke(CoreMethod::getConnections);
    const QByteArray id = peer->nextRequestId().toUtf8();
    // Broken JSON: after the empty text come bare letters where a comma or brace belongs. This is
    // the one parse failure counted below.
    peer->send(R"({"id":")" + id + R"(","result":"")" + filler + "\"");
    // Looks like an answer at its head, but the method further on makes it a pushed event, so it
    // goes to the listener and not to the call.
    peer->send(R"({"id":")" + id + R"(","result":null,"method":"message","arguments":[{"type":"loaded","data":")" +
               filler + R"("}]})");
    // The id appears twice and the later one counts, so this answer belongs to "elsewhere", where
    // nobody waits, and is dropped without a parse failure.
    peer->send(R"({"id":")" + id + R"(","result":")" + filler + R"(","id":"elsewhere"})");
    peer->answer(QString::fromLatin1(id), "7");
    EXPECT_EQ(outcomeOf(std::move(waiting)), QStringLiteral("7"));
    EXPECT_EQ(log.matching(QStringLiteral("Failed to parse transport data: ")).size(), 1)
        << log.lines().join(u'\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return listener->seen.size() == 1; }));
    EXPECT_EQ(listener->seen, QStringList{QStringLiteral("loaded ") + QString::fromLatin1(filler)});

}

TEST_F(CoreRpcClientTest, ErrorAnswersAndAnswersOfTheWrongTypeRaise)
{
    auto peer = connectPeer();
    auto refused = client->invoke(CoreMethod::compileRuleSet);
    peer->send(R"({"id":")" + peer->nextRequestId().toUtf8() +
               R"(","result":null,"error":{"code":"E1","message":"bad","details":7}})");
    // The details need not be text; the number 7 is shown as it came.
    EXPECT_EQ(outcomeOf(std::move(refused)), QStringLiteral("CoreMethodException(E1, bad, 7)"));

    auto mistyped = client->invoke(CoreMethod::getIsInit, {}, std::nullopt, CoreAnswerType::boolean);
    // A well-formed answer of the wrong type is raised as a transport_error, not handed to the
    // caller.
    peer->answer(peer->nextRequestId(), "[1]");
    EXPECT_EQ(outcomeOf(std::move(mistyped)),
              QStringLiteral("CoreMethodException(transport_error, Unable to send getIsInit to Core, "
                             "Core answered getIsInit with something other than a boolean)"));

    // Null passes every type.
    auto empty = client->invoke(CoreMethod::getIsInit, {}, std::nullopt, CoreAnswerType::boolean);
    peer->answer(peer->nextRequestId(), "null");
    EXPECT_EQ(outcomeOf(std::move(empty)), QStringLiteral("null"));
}

TEST_F(CoreRpcClientTest, TheTransportDroppingFailsEveryWaitingCall)
{
    auto peer = connectPeer();
    auto first = client->invoke(CoreMethod::getIsInit);
    auto second = client->invoke(CoreMethod::getTraffic);
    (void)peer->nextFrame();
    (void)peer->nextFrame();
    // Both requests have been read by now, so the two calls are waiting for answers and not for a
    // connection when the peer goes.
    peer->close();
    const QString disconnected =
        QStringLiteral("CoreMethodException(transport_disconnected, Core transport disconnected, null)");
    EXPECT_EQ(outcomeOf(std::move(first)), disconnected);
    EXPECT_EQ(outcomeOf(std::move(second)), disconnected);

    // A call made now waits for the next core.
    auto waiting = client->invoke(CoreMethod::getIsInit);
    // The binding stays open after the drop, so a new peer can connect on the same path, and the
    // call made in between is sent to it.
    ScriptedPeer next(path);
    next.answer(next.nextRequestId(), "true");
    EXPECT_EQ(outcomeOf(std::move(waiting)), QStringLiteral("true"));

    auto replaced = client->invoke(CoreMethod::getTraffic);
    (void)next.nextFrame();
    // The request has reached the peer, so it cannot simply be sent again through the new
    // transport: the call fails, with transport_error where a dropped peer gives
    // transport_disconnected.
    awaitTask(binding->replace(std::make_shared<IpcCoreTransport>(path, nullptr, clock)));
    EXPECT_EQ(outcomeOf(std::move(replaced)),
              QStringLiteral("CoreMethodException(transport_error, Core transport failed, "
                             "Connected IPC transport was replaced)"));
}

TEST_F(CoreRpcClientTest, ClosingFailsWaitingAndLaterCalls)
{
    auto waiting = client->invoke(CoreMethod::getIsInit);
    // No peer is connected, so the close meets a call still waiting for its connection. The second
    // close overlaps the first and has to finish too.
    auto closing = client->close();
    auto again = client->close();
    awaitTask(std::move(closing));
    awaitTask(std::move(again));
    EXPECT_TRUE(client->isClosed());
    const QString closed = QStringLiteral("CoreMethodException(transport_disconnected, Core RPC client is closed, null)");
    EXPECT_EQ(outcomeOf(std::move(waiting)), closed);
    // A call made after the close fails with the same text as one that was waiting, without
    // waiting for a connection first.
    EXPECT_EQ(outcomeOf(client->invoke(CoreMethod::getIsInit)), closed);

    // A binding that is gone fails the wait for the connection.
    CoreRpcClient other(binding, events, clock);
    // Closed here and again in TearDown, so closing a binding twice has to work.
    awaitTask(binding->close());
    // This client is open and only its binding is closed, so the failure names the method and
    // carries the binding's reason as its details.
    EXPECT_EQ(outcomeOf(other.invoke(CoreMethod::getConfig)),
              QStringLiteral("CoreMethodException(transport_error, Unable to send getConfig to Core, "
                             "IPC transport binding is closed)"));
}
