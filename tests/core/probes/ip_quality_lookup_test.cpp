// The lookup against one local server per service, on a stepped clock: the
// servers hold or answer each request as the test says.

#include "app/common/net/request.h"
#include "app/core/probes/ip_quality.h"
#include "tests/common/net/test_http_server.h"
#include "tests/core/probes/probes_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using S = IpQualitySource;
using St = IpQualitySourceStatus;
using namespace std::chrono_literals;

// The address every lookup here asks about. Replies that carry an address repeat this one, except
// for one in the second test.
const QString kLookedUp = QStringLiteral("203.0.113.7");

TestReply jsonReply(const char *json)
{
    return TestReply{200, {{"Content-Type", "application/json"}}, json};
}

TestReply statusReply(int status)
{
    // An empty object with status 200 counts as noType further down, so a failed or rateLimited
    // result for these replies comes from the status alone.
    return TestReply{status, {}, "{}"};
}

class IpQualityLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const S source : enumValues<S>()) {
            // The reply is looked up when the request arrives, so a test can fill in replies after
            // SetUp but should do so before start(). A source without an entry gets its request
            // held open until answer() releases it.
            auto server = std::make_unique<TestHttpServer>([this, source](const ReceivedRequest &) {
                const auto it = replies.find(source);
                TestReply held;
                held.hold = true;
                return it == replies.end() ? held : it->second;
            });
            // A fatal failure in SetUp keeps the test body from running, so no test meets a source
            // without a server.
            ASSERT_TRUE(server->start());
            servers[source] = std::move(server);
        }
    }

    IpQualityHosts hosts() const
    {
        // Each service has a server of its own, so the request counts tell exactly which sources
        // were asked.
        const auto origin = [this](S source) { return servers.at(source)->url(QString()); };
        return IpQualityHosts{.identMe = origin(S::identMe),
                              .ipApiCom = origin(S::ipApiCom),
                              .ipQuery = origin(S::ipQuery),
                              .ipLocate = origin(S::ipLocate),
                              .proxyCheck = origin(S::proxyCheck),
                              .ipApiIs = origin(S::ipApiIs)};
    }

    void start()
    {
        // Sets the lookup going and returns without waiting for the end; the outcome lands in
        // state. That leaves the test free to answer requests, step the clock or cancel in the
        // meantime.
        await_detail::drive(lookupIpQuality(service.releaseCheckClient(), kLookedUp, &token, hosts(), clock), state);
    }

    [[nodiscard]] qsizetype requestsTo(S source) const { return servers.at(source)->requests().size(); }
    bool waitForRequest(S source)
    {
        return spinUntil([&] { return requestsTo(source) > 0; });
    }
    // Index 0 is the first request the server received, so waitForRequest() for the same source
    // has to succeed first.
    bool answer(S source, const TestReply &reply) { return servers.at(source)->answerHeld(0, reply); }
    bool waitUntilDone()
    {
        return spinUntil([&] { return state->done; });
    }
    [[nodiscard]] QList<IpQualityLookupException::Failure> failures() const
    {
        // Rethrows the stored failure to read it by type. A lookup that succeeded, or failed with
        // another type, ends at ADD_FAILURE and gives an empty list.
        try {
            if (state->failure)
                std::rethrow_exception(state->failure);
        } catch (const IpQualityLookupException &e) {
            return e.failures();
        } catch (...) {
        }
        ADD_FAILURE() << "expected an IpQualityLookupException";
        return {};
    }

    // Moves only through advance(), so the limits and the starts of later waves fall exactly where
    // a test puts them.
    SteppedTimerSource clock;
    CancelToken token;
    Request service;
    std::map<S, TestReply> replies;
    std::map<S, std::unique_ptr<TestHttpServer>> servers;
    std::shared_ptr<await_detail::State<IpQuality>> state = std::make_shared<await_detail::State<IpQuality>>();
};

TEST_F(IpQualityLookupTest, AnEarlyDefiniteAnswerEndsTheLookupAndCancelsTheRest)
{
    start();
    for (const S source : {S::identMe, S::ipApiCom, S::ipQuery})
        ASSERT_TRUE(waitForRequest(source));
    // Still short of the second after which the next wave would start, so only the first three
    // sources have been asked.
    clock.advance(200ms);
    ASSERT_TRUE(answer(S::identMe, jsonReply(R"({"ip": "203.0.113.7", "type": "hosting", "asn": 13335})")));

    ASSERT_TRUE(waitUntilDone());
    ASSERT_TRUE(state->value) << compactError(state->failure).toStdString();
    EXPECT_EQ(*state->value, (IpQuality{.ip = kLookedUp, .source = S::identMe, .type = IpType::hosting, .asn = 13335}));
    // The other two requests of the wave were aborted.
    EXPECT_TRUE(spinUntil([&] {
        return servers[S::ipApiCom]->openConnections() == 0 && servers[S::ipQuery]->openConnections() == 0;
    }));
    EXPECT_EQ(clock.pendingCount(), 0u);
    // Later waves would start at 1, 2 and 3 s, so any wave timer left running would show as a
    // request below.
    clock.advance(10s);
    for (const S source : {S::ipLocate, S::ipApiIs, S::proxyCheck})
        EXPECT_EQ(requestsTo(source), 0) << enumName(source).toStdString();
}

TEST_F(IpQualityLookupTest, AWaveThatComesBackWithoutADefiniteAnswerStartsTheNextAtOnceAndTheAssumedAnswerIsKept)
{
    // This reply names a different address from the one looked up, and it is not the answer that
    // is kept.
    replies[S::identMe] = jsonReply(R"({"ip": "198.51.100.1", "type": "isp"})");
    replies[S::ipApiCom] = jsonReply(R"({"status": "success", "org": "Home Net", "as": "AS64500 Home"})");
    replies[S::ipLocate] = statusReply(500);
    replies[S::ipApiIs] = jsonReply(R"({"is_proxy": true})");
    replies[S::proxyCheck] = jsonReply(R"({"status": "ok"})");
    start();
    // ipQuery has no reply prepared, so its held request alone keeps the first wave from ending.
    ASSERT_TRUE(waitForRequest(S::ipQuery));
    EXPECT_TRUE(spinUntil([&] {
        return servers[S::identMe]->openConnections() == 0 && servers[S::ipApiCom]->openConnections() == 0;
    }));
    // Not before the last of the wave is back.
    EXPECT_EQ(requestsTo(S::ipLocate), 0);
    // A failure completes the wave just as an answer would, and the next wave follows without a
    // step of the clock.
    ASSERT_TRUE(answer(S::ipQuery, statusReply(502)));

    ASSERT_TRUE(waitUntilDone());
    // All later waves ran with the clock at zero: none of them waited for its second.
    EXPECT_EQ(clock.now(), 0ms);
    ASSERT_TRUE(state->value) << compactError(state->failure).toStdString();
    // ipApiCom reported success without any flag, which is read as residential, and "AS64500 Home"
    // gives the number 64500. Being only assumed, this answer did not end the lookup, so the other
    // three sources were still asked once each, and none of them replaced it.
    EXPECT_EQ(*state->value, (IpQuality{.ip = kLookedUp,
                                        .source = S::ipApiCom,
                                        .type = IpType::residential,
                                        .organization = QStringLiteral("Home Net"),
                                        .asn = 64500}));
    for (const S source : {S::ipLocate, S::ipApiIs, S::proxyCheck})
        EXPECT_EQ(requestsTo(source), 1) << enumName(source).toStdString();
}

TEST_F(IpQualityLookupTest, WhenEverySourceFailsAllSixAreReportedInDeclaredOrder)
{
    replies[S::identMe] = statusReply(429);
    replies[S::ipApiCom] = TestReply{200, {}, "not json"};
    replies[S::ipQuery] = statusReply(503);
    replies[S::ipLocate] = jsonReply("{}");
    replies[S::ipApiIs] = jsonReply("[1]");
    replies[S::proxyCheck] = jsonReply(R"({"status": "denied"})");
    start();

    ASSERT_TRUE(waitUntilDone());
    // Declared order is not asking order: proxyCheck is listed before ipApiIs although it is asked
    // after it. Status 429 and proxyCheck's "denied" both count as rateLimited, an empty object as
    // noType, and an array is no object, so it has failed.
    const QList<IpQualityLookupException::Failure> expected = {
        {S::identMe, St::rateLimited}, {S::ipApiCom, St::failed},      {S::ipQuery, St::failed},
        {S::ipLocate, St::noType},     {S::proxyCheck, St::rateLimited}, {S::ipApiIs, St::failed},
    };
    EXPECT_EQ(failures(), expected);
}

// Bodies that are no readable JSON object, or hold values of the wrong kind,
// are failures of their source like any other; the lookup still settles
// with its own failure.
TEST_F(IpQualityLookupTest, DamagedAnswersAreFailuresOfTheirSource)
{
    // 1e400 is beyond the range of a double (about 1.8e308). That spoils the whole reply, even
    // though its type and address would have been a definite answer.
    replies[S::identMe] = jsonReply(R"({"ip": "203.0.113.7", "type": "hosting", "asn": 1e400})");
    replies[S::ipApiCom] = jsonReply(R"({"status": "success", "hosting": true, "lat": -1e400})");
    replies[S::ipQuery] = jsonReply(R"({"ip": "203.0.113.7", "risk": {"is_vpn": tr)");
    // Five hundred arrays are opened and never closed: deep nesting and a cut-off body in one.
    const std::string deep = R"({"ip": "203.0.113.7", "privacy": )" + std::string(500, '[');
    replies[S::ipLocate] = jsonReply(deep.c_str());
    replies[S::proxyCheck] = jsonReply(R"({"status": 1e999})");
    // Readable JSON with values of the wrong kind. Nothing usable is left, so this source ends as
    // noType while the five others have failed.
    replies[S::ipApiIs] = jsonReply(R"({"ip": 5, "company": [], "asn": "x", "is_datacenter": "yes"})");
    start();

    ASSERT_TRUE(waitUntilDone());
    const QList<IpQualityLookupException::Failure> expected = {
        {S::identMe, St::failed},  {S::ipApiCom, St::failed},   {S::ipQuery, St::failed},
        {S::ipLocate, St::failed}, {S::proxyCheck, St::failed}, {S::ipApiIs, St::noType},
    };
    EXPECT_EQ(failures(), expected);
}

TEST_F(IpQualityLookupTest, ASlowSourceTimesOutAfterItsLimitWhileLaterWavesKeepTheirPace)
{
    replies[S::identMe] = statusReply(500);
    replies[S::ipApiCom] = statusReply(500);
    replies[S::ipLocate] = statusReply(500);
    replies[S::ipApiIs] = statusReply(500);
    replies[S::proxyCheck] = statusReply(500);
    start();
    ASSERT_TRUE(waitForRequest(S::ipQuery));
    ASSERT_TRUE(spinUntil([&] {
        return servers[S::identMe]->openConnections() == 0 && servers[S::ipApiCom]->openConnections() == 0;
    }));
    // ipQuery is still out, so each later wave waits for its second.
    for (const S source : {S::ipLocate, S::ipApiIs, S::proxyCheck}) {
        EXPECT_EQ(requestsTo(source), 0) << enumName(source).toStdString();
        // Each step of one second starts exactly one wave: ipLocate at 1 s, ipApiIs at 2 s,
        // proxyCheck at 3 s. Waiting for the connection to close makes sure that the reply is back
        // before the clock moves again.
        clock.advance(1s);
        ASSERT_TRUE(waitForRequest(source)) << enumName(source).toStdString();
        ASSERT_TRUE(spinUntil([&] { return servers[source]->openConnections() == 0; }));
    }
    // The clock stands at 3 s, so this brings it to 7.999 s. The last millisecond reaches the 8 s
    // limit of ipQuery, counted from its own start at zero and not from the latest wave.
    clock.advance(4999ms);
    EXPECT_FALSE(state->done);
    clock.advance(1ms);

    ASSERT_TRUE(waitUntilDone());
    const QList<IpQualityLookupException::Failure> expected = {
        {S::identMe, St::failed},  {S::ipApiCom, St::failed},   {S::ipQuery, St::timeout},
        {S::ipLocate, St::failed}, {S::proxyCheck, St::failed}, {S::ipApiIs, St::failed},
    };
    EXPECT_EQ(failures(), expected);
    // Running into the limit also aborts the request; the server never answered it.
    EXPECT_TRUE(spinUntil([&] { return servers[S::ipQuery]->openConnections() == 0; }));
}

TEST_F(IpQualityLookupTest, CancellingTheCallersTokenAbortsTheRequestsAndSettlesAsFailed)
{
    start();
    for (const S source : {S::identMe, S::ipApiCom, S::ipQuery})
        ASSERT_TRUE(waitForRequest(source));
    // No reply was given and the clock has not moved, so only the token can end the lookup.
    token.cancel();

    ASSERT_TRUE(waitUntilDone());
    QList<IpQualityLookupException::Failure> expected;
    // All six are reported as failed, including the three that were never asked, as the last check
    // confirms.
    for (const S source : enumValues<S>())
        expected.append({source, St::failed});
    EXPECT_EQ(failures(), expected);
    EXPECT_TRUE(spinUntil([&] {
        return servers[S::identMe]->openConnections() + servers[S::ipApiCom]->openConnections() +
                   servers[S::ipQuery]->openConnections() ==
            0;
    }));
    for (const S source : {S::ipLocate, S::ipApiIs, S::proxyCheck})
        EXPECT_EQ(requestsTo(source), 0) << enumName(source).toStdString();
}

} // namespace
