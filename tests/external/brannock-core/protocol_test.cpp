// The channel itself: frames, ids, error objects, events, the end of the
// process, and the test switches.

#include "tests/external/brannock-core/core_harness.h"
#include "tests/external/brannock-core/local_servers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>

namespace brannocktest {
namespace {

// Drives a core process through CoreHarness and checks the frames it exchanges, the events it
// sends and the ways it ends. Each test starts a core of its own, so request ids, events and exit
// codes do not carry over. The tests that open a port go through waitConnected(), init(), setup()
// with a configuration text and startListener, in that order. The BrannockSwitches tests hand
// environment variables to the constructor, as they have to be set before the process starts.
TEST(BrannockProtocol, AnswersCarryTheRequestIdAResultAndANullError)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    const Json first = core.call("getIsInit");
    // The harness counts its ids up as strings, one for each call: this one is 1, init() takes 2,
    // and the next getIsInit gets 3.
    EXPECT_EQ(first, Json::parse(R"({"id":"1","result":false,"error":null})"));
    core.init();
    EXPECT_EQ(core.call("getIsInit"), Json::parse(R"({"id":"3","result":true,"error":null})"));
}

TEST(BrannockProtocol, AnswersOutOfOrderCallsByTheirOwnIds)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    core.init();
    // A slow call (a delay test to a closed port) does not hold up a fast one.
    core.sendRaw(R"({"id":"slow","method":"asyncTestDelay","arguments":{"proxy-name":"DIRECT","timeout":3000,"test-url":"http://127.0.0.1:1/"}})");
    const Json fast = core.call("getConnectionCount");
    EXPECT_EQ(fast["result"], 0);
}

TEST(BrannockProtocol, MalformedRequestsGetErrorObjects)
{
    struct Case
    {
        const char *name;
        const char *method;
        Json arguments;
        const char *code;
    };
    // A nullptr makes a JSON null, and a list of pairs such as {{"group-name", "G"}} makes the
    // object {"group-name":"G"}. All cases run on one core, so each refusal must also leave the
    // channel usable for the next call.
    const std::vector<Case> cases = {
        {"an unknown method", "noSuchMethod", nullptr, "unknown_method"},
        {"initClash with text", "initClash", "home", "invalid_arguments"},
        {"changeProxy without the proxy name", "changeProxy", {{"group-name", "G"}}, "invalid_arguments"},
        {"watchRoute with text", "watchRoute", "yes", "invalid_arguments"},
        {"closeConnection with a number", "closeConnection", 3, "invalid_arguments"},
        {"validateProxies with an object", "validateProxies", Json::object(), "invalid_arguments"},
        {"getConfig with a list", "getConfig", Json::array(), "invalid_arguments"},
        {"clearEffect with text", "clearEffect", "12", "invalid_arguments"},
        {"probe, which this core does not offer", "probe", nullptr, "unsupported"},
    };
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    for (const Case &c : cases) {
        const Json answer = core.call(c.method, c.arguments);
        // The fatal checks come before the indexing that depends on them: reading a key from a
        // value that is not an object throws in the JSON library, and the case name would not be
        // printed.
        ASSERT_TRUE(answer.is_object()) << c.name;
        EXPECT_TRUE(answer["result"].is_null()) << c.name;
        ASSERT_TRUE(answer["error"].is_object()) << c.name;
        EXPECT_EQ(answer["error"]["code"], c.code) << c.name;
        EXPECT_TRUE(answer["error"]["message"].is_string()) << c.name;
    }
}

TEST(BrannockProtocol, DropsFramesThatAreNotRequestsAndGoesOn)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    core.sendRaw("not json");
    core.sendRaw("[1,2,3]");
    // Well formed as a quoted string, but these bytes cannot occur in UTF-8.
    core.sendRaw("\"\xff\xfe\"");
    core.sendRaw(R"({"id":"7","result":true})"); // an answer, which the core does not expect
    // An answer here shows that the four frames above neither ended the process nor upset the
    // framing.
    EXPECT_EQ(core.call("getIsInit")["result"], false);
}

TEST(BrannockProtocol, EventsAreMessageCallsWithATypeAndData)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    core.init();
    EXPECT_EQ(core.result("startLog"), true);
    const quint16 port = freePort();
    ASSERT_EQ(core.setup(QStringLiteral("mixed-port: %1\nlog-level: info\n").arg(port)), QString());
    EXPECT_EQ(core.result("startListener"), true);
    const Json log = core.waitEvent("log");
    ASSERT_TRUE(log.is_object());
    EXPECT_EQ(log["LogLevel"], "info");
    EXPECT_TRUE(log["Payload"].is_string());
    EXPECT_EQ(core.result("stopLog"), true);
    // Counted after stopLog has answered, so log events that came earlier are left out of the wait
    // below.
    const size_t seen = core.eventCount();
    EXPECT_EQ(core.result("stopListener"), true);
    // A null means that the time ran out without a matching event, so a pass takes the full 500
    // ms.
    EXPECT_TRUE(core.waitEvent("log", {}, 500, seen).is_null()) << "no log lines once stopped";
}

TEST(BrannockProtocol, ExitsWhenTheConnectionIsLost)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    // No signal is sent here: the core has to notice the closed connection and end by itself.
    core.closeConnection();
    ASSERT_TRUE(core.waitExit());
    EXPECT_EQ(core.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(core.exitCode(), 0);
}

TEST(BrannockProtocol, SigtermClosesTheListenerAndExitsWithZero)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    core.init();
    const quint16 port = freePort();
    ASSERT_EQ(core.setup(QStringLiteral("mixed-port: %1\n").arg(port)), QString());
    ASSERT_EQ(core.result("startListener"), true);
    // Without this check the failed connection at the end would prove nothing, as the port might
    // never have been open.
    ASSERT_TRUE(waitListening(port));
    core.terminate();
    ASSERT_TRUE(core.waitExit());
    EXPECT_EQ(core.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(core.exitCode(), 0);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(1000));
}

TEST(BrannockProtocol, CrashAnswersTrueThenAborts)
{
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    EXPECT_EQ(core.result("crash"), true);
    ASSERT_TRUE(core.waitExit());
    // QProcess reports a process that was ended by a signal, as abort() does, as CrashExit.
    EXPECT_EQ(core.exitStatus(), QProcess::CrashExit);
}

TEST(BrannockSwitches, NeverConnectLeavesTheServerAloneButSigtermStillEndsIt)
{
    // The innermost braces hold one variable name with its value; the standard error test below
    // passes two such pairs.
    CoreHarness core({{{QStringLiteral("BRANNOCK_TEST_NEVER_CONNECT"), QStringLiteral("1")}}});
    EXPECT_FALSE(core.waitConnected(1500));
    core.terminate();
    ASSERT_TRUE(core.waitExit());
    EXPECT_EQ(core.exitCode(), 0);
}

TEST(BrannockSwitches, ConnectAfterADelayStillConnects)
{
    CoreHarness core({{{QStringLiteral("BRANNOCK_TEST_CONNECT_DELAY_MS"), QStringLiteral("300")}}});
    ASSERT_TRUE(core.waitConnected());
    EXPECT_EQ(core.result("getIsInit"), false);
}

TEST(BrannockSwitches, IgnoringSigtermKeepsItAnswering)
{
    CoreHarness core({{{QStringLiteral("BRANNOCK_TEST_IGNORE_SIGTERM"), QStringLiteral("1")}}});
    ASSERT_TRUE(core.waitConnected());
    core.terminate();
    EXPECT_EQ(core.result("getIsInit"), false);
    EXPECT_FALSE(core.waitExit(500));
    core.kill();
}

TEST(BrannockSwitches, ExitsAfterTheGivenNumberOfRequests)
{
    CoreHarness core({{{QStringLiteral("BRANNOCK_TEST_EXIT_AFTER_REQUESTS"), QStringLiteral("2")}}});
    ASSERT_TRUE(core.waitConnected());
    EXPECT_EQ(core.result("getIsInit"), false);
    // The second request reaches the limit of 2 and is still answered. The exit code is then 1,
    // not the 0 of a lost connection.
    EXPECT_EQ(core.result("getConnectionCount"), 0);
    ASSERT_TRUE(core.waitExit());
    EXPECT_EQ(core.exitCode(), 1);
}

TEST(BrannockSwitches, DelayedAnswersStillMatchTheirRequests)
{
    CoreHarness core({{{QStringLiteral("BRANNOCK_TEST_ANSWER_DELAY_MS"), QStringLiteral("200")}}});
    ASSERT_TRUE(core.waitConnected());
    EXPECT_EQ(core.call("getIsInit"), Json::parse(R"({"id":"1","result":false,"error":null})"));
}

TEST(BrannockSwitches, WritesTheGivenBytesToStandardErrorInTwoWrites)
{
    // "é" is split between the two writes.
    const QByteArray bytes = "core says h\xc3\xa9llo\n";
    // The first 11 bytes are "core says h" and the twelfth is 0xC3, so a split at 12 leaves 0xA9
    // to open the second write. A reader that decoded each chunk alone would break the letter.
    CoreHarness core({{{QStringLiteral("BRANNOCK_TEST_STDERR"), QString::fromUtf8(bytes)},
                       {QStringLiteral("BRANNOCK_TEST_STDERR_SPLIT"), QStringLiteral("12")}}});
    ASSERT_TRUE(core.waitConnected());
    ASSERT_TRUE(pumpUntil([&] { return core.standardError().size() >= bytes.size(); }));
    EXPECT_EQ(core.standardError(), bytes);
    ASSERT_GE(core.standardErrorChunks().size(), 2);
    EXPECT_EQ(core.standardErrorChunks().first(), bytes.left(12));
}


// SIGTERM with many tunnels open still ends the core, with code 0, and
// every tunnel ends with it: not a wait for the peers.
TEST(BrannockProtocol, SigtermWithManyHeldTunnelsEndsTheCore)
{
    constexpr int held = 2000;
    HttpOrigin origin;
    CoreHarness core;
    ASSERT_TRUE(core.waitConnected());
    core.init();
    const quint16 port = freePort();
    ASSERT_EQ(core.setup(QStringLiteral("mixed-port: %1\n").arg(port)), QString());
    ASSERT_EQ(core.result("startListener"), true);
    ASSERT_TRUE(waitListening(port));
    // QTcpSocket can be neither copied nor moved, so the vector holds pointers. It also keeps the
    // client ends alive until the test is over.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    const QByteArray request = "CONNECT 127.0.0.1:" + QByteArray::number(origin.port()) + " HTTP/1.1\r\n\r\n";
    for (int i = 0; i < held; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, port);
        // connectToHost() returns before the connection is made. The socket buffers the request
        // and sends it once connected, while the loop below processes events.
        clients.back()->write(request);
    }
    QElapsedTimer waited;
    waited.start();
    // The count reaches 2000 only when every tunnel is open at the same time. The 60 seconds bound
    // the wait, and the assertion after the loop tells success from a timeout.
    while (core.result("getConnectionCount") != held && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(core.result("getConnectionCount"), held);
    core.terminate();
    ASSERT_TRUE(core.waitExit());
    EXPECT_EQ(core.exitCode(), 0);
    // Every tunnel ended with the process.
    const auto open = [&] {
        return std::count_if(clients.begin(), clients.end(), [](const std::unique_ptr<QTcpSocket> &client) {
            return client->state() != QAbstractSocket::UnconnectedState;
        });
    };
    waited.restart();
    // A socket learns that its peer is gone only while events are processed, so the states are
    // polled with the event loop turning.
    while (open() > 0 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(open(), 0);
}

} // namespace
} // namespace brannocktest
