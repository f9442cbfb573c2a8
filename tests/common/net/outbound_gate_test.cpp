// The outbound gate in front of every HTTP client: a closed gate holds the
// request inside the program (the local server sees nothing), opening it
// lets the request go as it would have, and a cancelled request leaves the
// queue without ever going out.

#include "app/common/net/http_overrides.h"
#include "app/common/net/outbound_gate.h"
#include "app/common/net/request.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

namespace {

class OutboundGateTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    void TearDown() override { outboundGate().open(); }

    [[nodiscard]] QStringList targets() const
    {
        QStringList out;
        for (const ReceivedRequest &request : server.requests())
            out.append(QString::fromLatin1(request.target));
        return out;
    }

    TestHttpServer server{[](const ReceivedRequest &) { return TestReply{200, {}, "answer"}; }};
    std::unique_ptr<QNetworkAccessManager> manager{BrannockHttpOverrides::createNetworkAccessManager(nullptr)};
    HttpClient client{manager.get()};
};

TEST_F(OutboundGateTest, AClosedGateHoldsEveryClientsRequestsUntilItOpens)
{
    outboundGate().close();
    Request service;
    std::optional<Outcome<HttpResponse>> direct;
    std::optional<Outcome<HttpTextResponse>> download;
    std::optional<Outcome<std::optional<JsonMap>>> release;
    QCoro::Task<> first = capture(client.get(QUrl(server.url(QStringLiteral("/a")))), direct);
    QCoro::Task<> second = capture(service.getTextResponseForUrl(server.url(QStringLiteral("/b"))), download);
    QCoro::Task<> third = capture(service.checkForUpdate(server.url(QString()), QStringLiteral("1.0.0")), release);
    ASSERT_TRUE(spinUntil([] { return outboundGate().waiting() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(server.openConnections(), 0);

    outboundGate().open();
    ASSERT_TRUE(spinUntil([&] { return direct && download && release; }));
    EXPECT_EQ(outboundGate().waiting(), 0);
    ASSERT_TRUE(direct->value) << "the held request goes out as it would have";
    EXPECT_EQ(direct->value->body, "answer");
    ASSERT_TRUE(download->value);
    EXPECT_EQ(download->value->body, QStringLiteral("answer"));
    EXPECT_TRUE(release->error) << "the manifest is no JSON object, but it was asked for";
    EXPECT_EQ(targets().size(), 3);
    EXPECT_TRUE(targets().contains(QStringLiteral("/app-latest.json")));
}

TEST_F(OutboundGateTest, AnOpenGateLetsTheRequestGoAtOnce)
{
    ASSERT_TRUE(outboundGate().isOpen());
    const Outcome<HttpResponse> outcome = runTask(client.get(QUrl(server.url(QStringLiteral("/now")))));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(targets(), QStringList{QStringLiteral("/now")});
    EXPECT_EQ(outboundGate().waiting(), 0);
}

// Also when the token's owner ends it instead of cancelling it.
TEST_F(OutboundGateTest, ARequestCancelledWhileItWaitsNeverGoesOut)
{
    const std::pair<const char *, void (*)(std::unique_ptr<CancelToken> &)> ends[] = {
        {"cancelled", [](std::unique_ptr<CancelToken> &token) { token->cancel(); }},
        {"ended", [](std::unique_ptr<CancelToken> &token) { token.reset(); }},
    };
    for (const auto &[name, end] : ends) {
        SCOPED_TRACE(name);
        outboundGate().close();
        auto token = std::make_unique<CancelToken>();
        std::optional<Outcome<HttpResponse>> held;
        QCoro::Task<> waiting = capture(client.get(QUrl(server.url(QStringLiteral("/x"))), token.get()), held);
        ASSERT_TRUE(spinUntil([] { return outboundGate().waiting() == 1; }));
        end(token);
        ASSERT_TRUE(spinUntil([&] { return held.has_value(); }));
        EXPECT_EQ(held->httpFailure().kind(), HttpFailureKind::cancel);
        EXPECT_EQ(outboundGate().waiting(), 0);
        EXPECT_FALSE(outboundGate().isOpen());

        outboundGate().open();
        QCoreApplication::processEvents();
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

} // namespace
