/*
 * Drives the account client against a local server and checks the requests it sends and what it
 * makes of the answers. The fixture builds clients for a chosen root address and replaces the
 * server's handler between calls, so one client can meet many answers. failureOf() flattens a
 * failure into one line of text, which lets the tables compare message, code and status at once.
 * The last test needs no server and looks at the text form of the exception alone.
 */
#include "app/common/net/lm_api.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class LmApiTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Passes the limits as they stand at the call, so a test that wants shorter ones changes the
    // field first and then builds a new client.
    LmApi apiAt(const QString &root) { return LmApi(root, QStringLiteral("1.0.1"), limits); }
    LmApi api() { return apiAt(server.url(QStringLiteral("/p/api/client/v1/"))); }

    void answer(int status, QByteArray body, HttpHeaderList headers = {})
    {
        // The handler runs after this function has returned, so it captures copies. It stays in
        // place for every later request until the next call.
        server.setHandler([=](const ReceivedRequest &) { return TestReply{.status = status, .headers = headers, .body = body}; });
    }

    // "message|code|status" of the failure of `task`, or "ok".
    template <class T>
    static QString failureOf(QCoro::Task<T> task)
    {
        // A missing code becomes an empty part and a missing status a dash, so a 429 without a
        // code ends in ||429 and a failure without an HTTP answer in ||-. Exceptions of other
        // types pass through to the test.
        try {
            awaitTask(std::move(task));
            return QStringLiteral("ok");
        } catch (const LmApiException &e) {
            return e.message() + u'|' + e.code().value_or(QString()) + u'|' +
                   (e.status() ? QString::number(*e.status()) : QStringLiteral("-"));
        }
    }

    HttpPhaseLimits limits{.connect = 2s, .send = 2s, .receive = 2s};
    TestHttpServer server;
};

TEST_F(LmApiTest, RequestShapes)
{
    // This answer wraps the token in data, while the one for the second step has it at the top
    // level. The client must read both forms.
    answer(200, R"({"data":{"token":"T"}})");
    LmApi client = api();
    const auto login = awaitTask(client.login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    EXPECT_EQ(login.token, QStringLiteral("T"));
    ASSERT_EQ(server.requests().size(), 1);
    // A copy, because the server's list grows with the calls that follow.
    const ReceivedRequest first = server.requests().at(0);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/p/api/client/v1/auth/login");
    EXPECT_EQ(Json::parse(first.body.toStdString()),
              Json::parse(R"({"email":"a@b.c","password":"pw","device_name":"Larkmoor macOS"})"));
    EXPECT_EQ(first.header("Accept"), "application/json");
    EXPECT_EQ(first.header("X-Client-Platform"), "macos");
    EXPECT_EQ(first.header("X-Client-Version"), "1.0.1");
    EXPECT_EQ(first.header("Content-Type"), "application/json");
    EXPECT_FALSE(first.hasHeader("Authorization"));

    answer(200, R"({"token":"T2"})");
    EXPECT_EQ(awaitTask(client.loginTwoFactor(QStringLiteral("C"), QStringLiteral("123456"))).token,
              QStringLiteral("T2"));
    // The same empty array also answers the logout and the links call, which must accept it
    // without failing.
    answer(200, "[]");
    EXPECT_TRUE(awaitTask(client.subscriptions(QStringLiteral("T"))).isEmpty());
    awaitTask(client.logout(QStringLiteral("T")));
    awaitTask(client.links(LmLinks{}));
    ASSERT_EQ(server.requests().size(), 5);
    const auto &r = server.requests();
    EXPECT_EQ(r[1].target, "/p/api/client/v1/auth/login/2fa");
    EXPECT_EQ(Json::parse(r[1].body.toStdString()), Json::parse(R"({"challenge_token":"C","code":"123456"})"));
    EXPECT_EQ(r[2].method + ' ' + r[2].target, "GET /p/api/client/v1/subscriptions");
    EXPECT_EQ(r[2].header("Authorization"), "Bearer T");
    EXPECT_EQ(r[3].method + ' ' + r[3].target, "POST /p/api/client/v1/auth/logout");
    EXPECT_EQ(r[3].header("Authorization"), "Bearer T");
    EXPECT_EQ(r[4].method + ' ' + r[4].target, "GET /p/api/client/v1/bootstrap");
    // The links are asked for without a token, even though the same client has just used one for
    // the calls before.
    EXPECT_FALSE(r[4].hasHeader("Authorization"));
}

TEST_F(LmApiTest, RefusalsMapToUserTexts)
{
    // A known code decides the text, even over a message from the server. Otherwise 401 and 429
    // have texts of their own, then a message that is not empty is shown, and last a general text
    // with the status. Codes are compared with their case: err_invalid_2fa gets the general text
    // but is still handed on.
    const struct
    {
        int status;
        const char *body;
        const char *expected;
    } cases[] = {
        {401, R"({"code":"ERR_INVALID_CREDENTIALS"})", "邮箱或密码不正确|ERR_INVALID_CREDENTIALS|401"},
        {401, "{}", "登录状态已过期，请重新登录||401"},
        {429, "{}", "请求过于频繁，请稍后再试||429"},
        {403, R"({"message":"x"})", "x||403"},
        {500, R"({"message":""})", "请求失败（500）||500"},
        {500, "", "请求失败（500）||500"},
        {400, R"({"code":"ERR_INVALID_2FA"})", "两步验证码不正确|ERR_INVALID_2FA|400"},
        {400, R"({"code":"err_invalid_2fa"})", "请求失败（400）|err_invalid_2fa|400"},
        {400, R"({"code":"ERR_CHALLENGE_EXPIRED","message":"m"})", "验证已超时，请重新登录|ERR_CHALLENGE_EXPIRED|400"},
    };
    LmApi client = api();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        answer(c.status, c.body);
        EXPECT_EQ(failureOf(client.subscriptions(QStringLiteral("T"))), QString::fromUtf8(c.expected));
    }

    // A redirect is an answer like any other: the password is not sent on.
    answer(302, "", {{"Location", server.url(QStringLiteral("/elsewhere")).toUtf8()}});
    const qsizetype before = server.requests().size();
    EXPECT_EQ(failureOf(client.login(QStringLiteral("a@b.c"), QStringLiteral("pw"))),
              QStringLiteral("请求失败（302）||302"));
    // One more request and not two: the client did not go to the address in the Location header.
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(LmApiTest, PayloadsAndTransportFailures)
{
    LmApi client = api();
    // The status is 200, yet a login without a token is a failure, reported without a status. The
    // same answer gives an empty list of subscriptions and leaves the links at the fallback passed
    // in.
    answer(200, R"({"data":null})");
    EXPECT_EQ(failureOf(client.login(QStringLiteral("a"), QStringLiteral("b"))),
              QStringLiteral("登录返回异常，请稍后重试||-"));
    EXPECT_EQ(failureOf(client.loginTwoFactor(QStringLiteral("C"), QStringLiteral("1"))),
              QStringLiteral("验证返回异常，请稍后重试||-"));
    EXPECT_TRUE(awaitTask(client.subscriptions(QStringLiteral("T"))).isEmpty());
    const LmLinks fallback{.official = QStringLiteral("https://site.test")};
    EXPECT_EQ(awaitTask(client.links(fallback)), fallback);

    // A body that is not JSON does not fail the login, unlike the null data above; it gives an
    // empty result.
    answer(200, "not json");
    EXPECT_EQ(awaitTask(client.login(QStringLiteral("a"), QStringLiteral("b"))), LmLoginResult{});

    // The 3 is no object and is dropped, so three entries give two and B moves up to index 1. B
    // has no status and is kept all the same.
    answer(200, R"({"data":[{"id":"A","status":"active"},3,{"id":"B"}]})");
    const auto list = awaitTask(client.subscriptions(QStringLiteral("T")));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].id, QStringLiteral("B"));

    // With the fixture's 2 seconds the held request would only make the test slower; 200 ms are
    // enough to reach the timeout.
    limits.receive = 200ms;
    LmApi quick = api();
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    EXPECT_EQ(failureOf(quick.links(fallback)), QStringLiteral("网络连接超时，请检查网络后重试||-"));

    // A refused connection has its own text, different from that of a timeout.
    LmApi closed = apiAt(TestHttpServer::closedUrl(QStringLiteral("/api/client/v1/")));
    EXPECT_EQ(failureOf(closed.links(fallback)), QStringLiteral("无法连接服务器，请检查网络后重试||-"));

    const qsizetype seen = server.requests().size();
    // Without a root address the client can be built, but a login fails before anything is sent,
    // as the unchanged request count shows.
    LmApi notSetUp(std::nullopt, QStringLiteral("1.0.1"));
    EXPECT_FALSE(notSetUp.isSetUp());
    EXPECT_EQ(failureOf(notSetUp.login(QStringLiteral("a"), QStringLiteral("b"))),
              QStringLiteral("账号服务未设置||-"));
    EXPECT_EQ(server.requests().size(), seen);
}

TEST(LmApiException, CompactTextNamesOnlyStatusAndCode)
{
    // The message holds an address and a secret, and neither may appear in the compact text.
    // compactError() must give the same text, so the general way of writing errors leaves the
    // message out as well.
    const LmApiException e(QStringLiteral("a@b.c secret"), QStringLiteral("ERR_X"), 401);
    EXPECT_EQ(e.compactText(), QStringLiteral("LmApiException(status 401, code ERR_X)"));
    EXPECT_EQ(compactError(e), e.compactText());
}

} // namespace
