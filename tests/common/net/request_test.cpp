/*
 * Runs the download service and its release check client against small HTTP servers inside the
 * test process, then compares what the servers received with what the caller got back, including
 * the log line and the user wording of a failure. A test starts a server whose handler picks the
 * reply by request target, runs one task to its end with `runTask`, and reads either the value or
 * the error of the outcome. Servers and the service often live through several cases, so tests
 * clear the log, count requests by difference or look at the last one. The fixture puts back the
 * application version and the HTTP overrides, which outlast a single test.
 */
#include "app/common/net/inflate.h"
#include "app/common/net/network_errors.h"
#include "app/common/net/request.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// The whole wording expected both for a refused connection and for a redirect chain that cannot be
// completed. It is compared exactly, so a change of the user text has to be made here too.
const QString kConnectionText =
    QStringLiteral("Couldn't connect to the server. Check your network connection or proxy settings");

// Leaves the length to the server, which adds a Content-Length that fits the body unless `headers`
// already carries one. Callers pass just the headers their case is about.
TestReply ok(const QByteArray &body, HttpHeaderList headers = {})
{
    return TestReply{200, std::move(headers), body};
}

// `location` goes out as it stands, so a case can use an absolute path, a relative one, another
// origin or another scheme.
TestReply redirect(int status, const QByteArray &location)
{
    return TestReply{status, {{"Location", location}}};
}

QString withUserInfo(const QString &url, const QString &userInfo)
{
    return QString(url).replace(QLatin1String("://"), QStringLiteral("://") + userInfo + u'@');
}

class RequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The version belongs to the application object, not to this test, so the old one is kept
        // for TearDown. The fixed value makes the built-in user agent predictable.
        _version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    }
    void TearDown() override
    {
        // GoogleTest also gets here when a fatal assertion ended the test body. Without this,
        // overrides installed by one test would still point the next one at a proxy port that has
        // closed, and read state that is gone.
        BrannockHttpOverrides::uninstall();
        QCoreApplication::setApplicationVersion(_version);
    }

    // Collects lines until it is cleared. Tests compare the complete list, so an additional log
    // line fails them as well as a missing one.
    LogCapture log;

private:
    QString _version;
};

TEST_F(RequestTest, DownloadSendsUrlCredentialsAndTheCurrentUserAgent)
{
    TestHttpServer server([](const ReceivedRequest &) { return ok("body"); });
    ASSERT_TRUE(server.start());
    Request service;
    const QString url = withUserInfo(server.url(QStringLiteral("/sub?flag=1")), QStringLiteral("us%40er:pa%3Ass"));

    std::optional<QString> globalUa;
    // The reader captures the variable by reference and the service stays the same through the
    // loop. A case therefore passes only if the state is read again for its request.
    service.setStateReader([&globalUa] {
        HttpState state;
        state.globalUa = globalUa;
        return state;
    });
    const std::pair<std::optional<QString>, QByteArray> cases[] = {
        {std::nullopt, "Larkmoor/v1.2.3 zivir-irovu Platform/macos"},
        {QStringLiteral(" custom/9 "), "custom/9"},
        // A choice with a line break would add a header line: the built-in
        // agent goes instead.
        {QStringLiteral("a\r\nX-Injected: 1"), "Larkmoor/v1.2.3 zivir-irovu Platform/macos"},
    };
    for (const auto &[ua, expected] : cases) {
        globalUa = ua;
        const auto outcome = runTask(service.getFileResponseForUrl(url));
        ASSERT_TRUE(outcome.value) << compactError(outcome.error).toStdString();
        EXPECT_EQ(outcome.value->statusCode, 200);
        EXPECT_EQ(outcome.value->body, "body");
        const ReceivedRequest &received = server.requests().last();
        EXPECT_EQ(received.target, "/sub?flag=1");
        // The user info arrives decoded: `us%40er:pa%3Ass` stands for `us@er:pa:ss`, and that text
        // is what gets base64-encoded. Encoding the escaped form would give a different header.
        EXPECT_EQ(received.header("authorization"), "Basic dXNAZXI6cGE6c3M=");
        EXPECT_EQ(received.header("user-agent"), expected);
        EXPECT_TRUE(received.header("x-injected").isEmpty());
    }
}

TEST_F(RequestTest, RedirectsKeepCredentialsOnlyWithinTheOrigin)
{
    TestHttpServer other([](const ReceivedRequest &) { return ok("landed elsewhere"); });
    ASSERT_TRUE(other.start());
    // Differs from the first server in both host name and port, which makes the redirect leave the
    // origin although both servers run on this machine.
    const QByteArray elsewhere = "http://localhost:" + QByteArray::number(other.serverPort()) + "/landing";
    TestHttpServer server([&](const ReceivedRequest &request) {
        if (request.target == "/same")
            return redirect(302, "/final");
        // The location has no leading slash, so it must be resolved against the request: `final`
        // seen from `/see-other` is `/final`.
        if (request.target == "/see-other")
            return redirect(303, "final");
        if (request.target == "/cross")
            return redirect(301, elsewhere);
        if (request.target == "/loop")
            return redirect(307, "/loop");
        if (request.target == "/to-file")
            return redirect(302, "file:///etc/passwd");
        return ok("final");
    });
    ASSERT_TRUE(server.start());
    Request service;

    struct Case
    {
        const char *path;
        std::optional<QByteArray> body;
        // Requests the first server gets for the case, redirects included. `/same` makes 2, the
        // original and `/final`; `/loop` makes 6, the original and five followed redirects, before
        // the client gives up.
        int requestsHere;
        // Read only for cases that end with a body; the failing ones leave the loop body before it
        // is compared.
        bool credentialsAtTheEnd;
    };
    const Case cases[] = {
        {"/same", "final", 2, true},
        {"/see-other", "final", 2, true},
        {"/cross", "landed elsewhere", 1, false},
        {"/loop", std::nullopt, 6, false},
        {"/to-file", std::nullopt, 1, false},
    };
    for (const auto &c : cases) {
        // Both servers keep the requests of earlier cases, so a case is measured by how far the
        // lists grew.
        const qsizetype before = server.requests().size();
        const qsizetype otherBefore = other.requests().size();
        const QString url = withUserInfo(server.url(QString::fromUtf8(c.path)), QStringLiteral("u:p"));
        const auto outcome = runTask(service.getFileResponseForUrl(url));
        EXPECT_EQ(server.requests().size() - before, c.requestsHere) << c.path;
        if (!c.body) {
            EXPECT_FALSE(outcome.value) << c.path;
            EXPECT_EQ(networkErrorMessage(outcome.error), kConnectionText) << c.path;
            continue;
        }
        ASSERT_TRUE(outcome.value) << c.path << ": " << compactError(outcome.error).toStdString();
        EXPECT_EQ(outcome.value->body, *c.body) << c.path;
        // The chain ended at the other server exactly when that server's list grew in this case;
        // otherwise the first server's last request is the final one. That request shows whether
        // the credentials were still sent after the redirect.
        const ReceivedRequest &last =
            other.requests().size() > otherBefore ? other.requests().last() : server.requests().last();
        EXPECT_EQ(last.hasHeader("authorization"), c.credentialsAtTheEnd) << c.path;
    }
}

TEST_F(RequestTest, StatusFailuresAreLoggedAndWorded)
{
    // Captured by reference, so one server can answer each case with its own code once the loop
    // has set it.
    int status = 0;
    TestHttpServer server([&status](const ReceivedRequest &) { return TestReply{status, {}, "nope"}; });
    ASSERT_TRUE(server.start());
    Request service;

    struct Case
    {
        int status;
        // Chooses the service method to call. The log line starts with that method's name, so this
        // must agree with `logLine`.
        bool asText;
        const char *logLine;
        QString text;
    };
    const Case cases[] = {
        {404, false, "[APP] getFileResponseForUrl error HttpException(badResponse, HTTP 404)",
         QStringLiteral("Nothing was found at this address (HTTP 404). Check that the URL is correct")},
        {403, true, "[APP] getTextResponseForUrl error HttpException(badResponse, HTTP 403)",
         QStringLiteral(
             "The server denied access (HTTP 403). The link may have expired, or the credentials are wrong")},
        {503, false, "[APP] getFileResponseForUrl error HttpException(badResponse, HTTP 503)",
         QStringLiteral("The server ran into a problem (HTTP 503). Try again later")},
    };
    for (const auto &c : cases) {
        status = c.status;
        log.clear();
        const QString url = server.url(QStringLiteral("/sub"));
        const std::exception_ptr error = c.asText ? runTask(service.getTextResponseForUrl(url)).error
                                                  : runTask(service.getFileResponseForUrl(url)).error;
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(log.lines(), QStringList{QString::fromUtf8(c.logLine)});
        EXPECT_EQ(networkErrorMessage(error), c.text);
    }
}

TEST_F(RequestTest, TheDownloadLimitAbortsASlowBody)
{
    TestHttpServer server([](const ReceivedRequest &) {
        // A stalled reply announces 1000 bytes more than it sends and leaves the connection open.
        // The client gets 15 of 1015 bytes and can end only through its own limit.
        TestReply reply = ok("the first bytes");
        reply.stall = true;
        return reply;
    });
    ASSERT_TRUE(server.start());
    // The default is checked as a value, since waiting for it would take 20 seconds; the behaviour
    // is then tried with 200 milliseconds.
    EXPECT_EQ(RequestOptions{}.downloadLimit, std::chrono::seconds(20));
    Request service(RequestOptions{std::chrono::milliseconds(200)});

    const auto outcome = runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/slow?token=t0k3n"))));
    ASSERT_FALSE(outcome.value);
    const HttpException failure = outcome.httpFailure();
    EXPECT_EQ(failure.kind(), HttpFailureKind::receiveTimeout);
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("[APP] getFileResponseForUrl error HttpException(receiveTimeout)")});
    EXPECT_EQ(networkErrorMessage(outcome.error),
              QStringLiteral("The request timed out. Check your network or proxy, then try again"));
    // The query of the address carries a token, and the failure's text must not repeat it. The
    // exact log comparison above covers the log in the same way.
    EXPECT_FALSE(QString::fromUtf8(failure.what()).contains(QLatin1String("t0k3n")));
    // The request was aborted, not left to finish later.
    EXPECT_TRUE(spinUntil([&server] { return server.openConnections() == 0; }));
}

TEST_F(RequestTest, BodiesAreInflatedOnlyWhenLabelled)
{
    // 12 bytes repeated 100 times give 1200 bytes, repetitive enough that the gzip form clearly
    // differs from the text.
    const QByteArray text = QByteArrayLiteral("proxies: []\n").repeated(100);
    TestHttpServer server([&text](const ReceivedRequest &request) {
        if (request.target == "/labelled")
            return ok(gzipOf(text), {{"Content-Encoding", "gzip"}});
        if (request.target == "/unlabelled")
            return ok(gzipOf(text), {{"Content-Type", "application/octet-stream"}});
        return ok(QStringLiteral("héllo ✓").toUtf8(), {{"Content-Type", "text/plain; charset=utf-8"}});
    });
    ASSERT_TRUE(server.start());
    Request service;

    const auto labelled = runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/labelled"))));
    ASSERT_TRUE(labelled.value);
    EXPECT_EQ(labelled.value->body, text);

    const auto unlabelled = runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/unlabelled"))));
    ASSERT_TRUE(unlabelled.value);
    // Without a Content-Encoding header the gzip bytes are the content and arrive untouched.
    // Unpacking them is a separate step for the caller, shown by the next check.
    EXPECT_EQ(unlabelled.value->body, gzipOf(text));
    EXPECT_EQ(decompressUnlabeled(unlabelled.value->body), text);

    const auto asText = runTask(service.getTextResponseForUrl(server.url(QStringLiteral("/text"))));
    ASSERT_TRUE(asText.value);
    EXPECT_EQ(asText.value->body, QStringLiteral("héllo ✓"));
    // The server sent `Content-Type`; asking in capitals checks that the lookup ignores case.
    EXPECT_EQ(asText.value->headers.value("CONTENT-TYPE"), QStringLiteral("text/plain; charset=utf-8"));
}

TEST_F(RequestTest, BodiesPastTheCapFailWhileTheyArrive)
{
    // A round number of kilobytes, because the failure text names the limit: 4096 bytes read as
    // 4KB.
    constexpr qint64 cap = 4096;
    const QByteArray atCap(cap, 'a');
    // One byte over, so that together with `atCap` it pins the boundary: 4096 bytes pass and 4097
    // fail.
    const QByteArray pastCap(cap + 1, 'a');
    TestHttpServer server([&](const ReceivedRequest &request) {
        if (request.target == "/at-cap")
            return ok(atCap);
        if (request.target == "/past-cap")
            return ok(pastCap);
        if (request.target == "/gzip-at-cap")
            return ok(gzipOf(atCap), {{"Content-Encoding", "gzip"}});
        // A run of 4097 equal bytes is far smaller than the cap once compressed. This case can
        // fail only if the limit counts inflated bytes, not those on the wire.
        if (request.target == "/gzip-past-cap")
            return ok(gzipOf(pastCap), {{"Content-Encoding", "gzip"}});
        // Announces more than it sends and then holds the connection: only
        // a cap that acts on what arrived ends this exchange.
        TestReply endless = ok(pastCap);
        endless.stall = true;
        return endless;
    });
    ASSERT_TRUE(server.start());
    Request service(RequestOptions{.maxBodyBytes = cap});

    struct Case
    {
        const char *path;
        bool passes;
    };
    const Case cases[] = {
        {"/at-cap", true},
        {"/past-cap", false},
        {"/gzip-at-cap", true},
        {"/gzip-past-cap", false},
        {"/never-ending", false},
    };
    for (const auto &c : cases) {
        log.clear();
        const auto outcome = runTask(service.getFileResponseForUrl(server.url(QString::fromUtf8(c.path))));
        if (c.passes) {
            ASSERT_TRUE(outcome.value) << c.path << ": " << compactError(outcome.error).toStdString();
            EXPECT_EQ(outcome.value->body, atCap) << c.path;
            continue;
        }
        ASSERT_FALSE(outcome.value) << c.path;
        EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::badResponse) << c.path;
        EXPECT_EQ(networkErrorMessage(outcome.error),
                  QStringLiteral("Network request failed: The response is larger than 4KB"))
            << c.path;
        EXPECT_EQ(log.lines(),
                  QStringList{QStringLiteral("[APP] getFileResponseForUrl error HttpException(badResponse)")})
            << c.path;
    }
    // The endless body was aborted, not left open.
    EXPECT_TRUE(spinUntil([&server] { return server.openConnections() == 0; }));
}

TEST_F(RequestTest, OnlyWebAddressesAreFetched)
{
    Request service;
    for (const char *url : {"file:///etc/passwd", "ftp://user:pw@host/list.yaml", "data:text/plain,hello",
                            "qrc:/profile.yaml", "https://"}) {
        log.clear();
        const auto outcome = runTask(service.getFileResponseForUrl(QString::fromUtf8(url)));
        ASSERT_FALSE(outcome.value) << url;
        EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::unknown) << url;
        EXPECT_TRUE(networkErrorMessage(outcome.error)->startsWith(QLatin1String("Network request failed: "))) << url;
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[APP] getFileResponseForUrl error HttpException(unknown)")});
    }
}

TEST_F(RequestTest, ARefusedConnectionIsAConnectionFailure)
{
    const QString url = TestHttpServer::closedUrl(QStringLiteral("/sub"));
    // The address is empty when no port could be reserved, and the test would then check an
    // invalid URL instead of a refused connection.
    ASSERT_FALSE(url.isEmpty());
    Request service;
    const auto outcome = runTask(service.getFileResponseForUrl(url));
    EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::connectionError);
    EXPECT_EQ(networkErrorMessage(outcome.error), kConnectionText);
}

TEST_F(RequestTest, ClientsGoThroughTheCoreWhileItRuns)
{
    // Stands in for the core's mixed port: answers proxied requests once they
    // carry the listener's credentials, and direct ones as they are.
    TestHttpServer core([](const ReceivedRequest &request) {
        // A client that uses a proxy for plain HTTP sends the full address as the target, while a
        // direct request sends a path. The leading slash is thus enough to tell them apart.
        if (request.target.startsWith('/'))
            return ok("direct");
        // The challenge makes the client repeat the request with credentials, so one download can
        // leave two entries in the list. The checks below look at the last one for that reason.
        if (!request.hasHeader("proxy-authorization"))
            return TestReply{407, {{"Proxy-Authenticate", "Basic realm=\"core\""}}};
        return ok("via core");
    });
    ASSERT_TRUE(core.start());
    HttpState state;
    state.isStart = true;
    state.mixedPort = core.serverPort();
    state.authenticationEnabled = true;
    state.authenticationUser = QStringLiteral("u");
    state.authenticationPassword = QStringLiteral("p@ss");
    // Returns a copy of the current `state` on each call, so later changes to the variable reach
    // both the overrides and the service.
    const HttpStateReader read = [&state] { return state; };
    BrannockHttpOverrides::install(read);
    Request service;
    service.setStateReader(read);

    const auto download = [&service](const QString &url) { return runTask(service.getFileResponseForUrl(url)); };
    const auto check = [&service](const QString &url) { return runTask(service.releaseCheckClient().get(QUrl(url))); };

    const auto proxied = download(QStringLiteral("http://localhost:1/sub"));
    ASSERT_TRUE(proxied.value) << compactError(proxied.error).toStdString();
    EXPECT_EQ(proxied.value->body, "via core");
    EXPECT_EQ(core.requests().last().target, "http://localhost:1/sub");
    EXPECT_EQ(core.requests().last().header("proxy-authorization"), "Basic " + QByteArray("u:p@ss").toBase64());

    const auto checked = check(QStringLiteral("http://localhost:1/app-latest.json"));
    ASSERT_TRUE(checked.value) << compactError(checked.error).toStdString();
    EXPECT_EQ(checked.value->body, "via core");
    EXPECT_EQ(core.requests().last().header("user-agent"), releaseCheckUserAgent().toUtf8());

    const auto loopback = download(core.url(QStringLiteral("/literal")));
    ASSERT_TRUE(loopback.value);
    EXPECT_EQ(loopback.value->body, "direct");

    // The next request reads the state anew.
    state.isSuspended = true;
    const QString local = QStringLiteral("http://localhost:%1/suspended").arg(core.serverPort());
    const auto suspended = download(local);
    ASSERT_TRUE(suspended.value) << compactError(suspended.error).toStdString();
    EXPECT_EQ(suspended.value->body, "direct");
    EXPECT_EQ(core.requests().last().target, "/suspended");
}

TEST_F(RequestTest, CancellingTheTokenEndsTheRequest)
{
    CancelToken token;
    TestHttpServer server([&token](const ReceivedRequest &) {
        // A zero timer fires from the event loop, after this handler has returned and its reply
        // has been written. The stalled body keeps the request pending until then.
        QTimer::singleShot(0, &token, &CancelToken::cancel);
        TestReply reply = ok("partial");
        reply.stall = true;
        return reply;
    });
    ASSERT_TRUE(server.start());
    Request service;

    const auto outcome = runTask(service.releaseCheckClient().get(QUrl(server.url(QStringLiteral("/json"))), &token));
    EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::cancel);
    EXPECT_EQ(networkErrorMessage(outcome.error), QStringLiteral("The request was cancelled"));
    EXPECT_TRUE(spinUntil([&server] { return server.openConnections() == 0; }));

    // A cancelled token stays cancelled: the second request fails with the same kind, and the
    // count of 1 shows that it never reached the server.
    const auto again = runTask(service.releaseCheckClient().get(QUrl(server.url(QStringLiteral("/json"))), &token));
    EXPECT_EQ(again.httpFailure().kind(), HttpFailureKind::cancel);
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
