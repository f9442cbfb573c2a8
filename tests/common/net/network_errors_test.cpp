#include "app/common/net/http_client.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/net/network_errors.h"

#include <gtest/gtest.h>

namespace {

const QString kTimeout = QStringLiteral("The request timed out. Check your network or proxy, then try again");
const QString kHostLookup =
    QStringLiteral("Couldn't resolve the server address. Check that the URL is correct and DNS is working");
const QString kConnection =
    QStringLiteral("Couldn't connect to the server. Check your network connection or proxy settings");
const QString kTls = QStringLiteral(
    "Secure connection failed. The server's certificate may be invalid, or the connection is being intercepted");
const QString kCancelled = QStringLiteral("The request was cancelled");
const QString kUnknown = QStringLiteral("Unknown network error");

QString denied(int code)
{
    return QStringLiteral("The server denied access (HTTP %1). The link may have expired, or the credentials are wrong")
        .arg(code);
}

QString notFound(int code)
{
    return QStringLiteral("Nothing was found at this address (HTTP %1). Check that the URL is correct").arg(code);
}

QString serverError(int code)
{
    return QStringLiteral("The server ran into a problem (HTTP %1). Try again later").arg(code);
}

QString rejected(int code)
{
    return QStringLiteral("The server rejected the request (HTTP %1)").arg(code);
}

const QUrl kUrl(QStringLiteral("https://sub.example/path"));

HttpException clientFailure(HttpFailureKind kind, const QString &message = {},
                            std::optional<TransportError> error = std::nullopt,
                            std::optional<int> status = std::nullopt)
{
    std::optional<HttpResponse> response;
    if (status)
        response = HttpResponse{*status};
    return HttpException(kind, kUrl, message, std::move(error), std::move(response));
}

TransportError transport(TransportError::Kind kind, const char *message = "")
{
    return {kind, QString::fromUtf8(message)};
}

TEST(NetworkErrorMessage, WordsEachKindOfClientFailure)
{
    using K = HttpFailureKind;
    using T = TransportError::Kind;
    const std::pair<HttpException, QString> cases[] = {
        {clientFailure(K::connectionTimeout), kTimeout},
        {clientFailure(K::sendTimeout), kTimeout},
        {clientFailure(K::receiveTimeout, QStringLiteral("did not finish within 20 s")), kTimeout},
        {clientFailure(K::badCertificate), kTls},
        {clientFailure(K::cancel), kCancelled},
        {clientFailure(K::badResponse, {}, {}, 403), denied(403)},
        {clientFailure(K::badResponse, QStringLiteral("no answer")),
         QStringLiteral("Network request failed: no answer")},
        {clientFailure(K::connectionError, QStringLiteral("x"), transport(T::tls)), kTls},
        {clientFailure(K::connectionError, QStringLiteral("x"), transport(T::timeout)), kTimeout},
        {clientFailure(K::connectionError, QStringLiteral("x"), transport(T::socket, "Connection refused")),
         kConnection},
        {clientFailure(K::connectionError, QStringLiteral("x"), transport(T::protocol, "Stopped after 5 redirects")),
         kConnection},
        {clientFailure(K::connectionError, QStringLiteral("odd")), kConnection},
        {clientFailure(K::unknown, QStringLiteral("x"), transport(T::socket, "Failed host lookup: 'nowhere'")),
         kHostLookup},
        {clientFailure(K::unknown, QStringLiteral("  "), transport(T::other, "boom")),
         QStringLiteral("Network request failed: boom")},
        {clientFailure(K::unknown, QStringLiteral("  ")), kUnknown},
        {clientFailure(K::unknown, QStringLiteral("Unsupported URL scheme")),
         QStringLiteral("Network request failed: Unsupported URL scheme")},
    };
    for (const auto &[failure, expected] : cases)
        EXPECT_EQ(networkErrorMessage(failure), expected) << failure.what();
}

TEST(NetworkErrorMessage, WordsStatusesByClass)
{
    const std::pair<int, QString> cases[] = {
        {401, denied(401)},      {403, denied(403)},
        {407, denied(407)},      {404, notFound(404)},
        {410, notFound(410)},    {429, QStringLiteral("Too many requests (HTTP 429). Wait a moment and try again")},
        {500, serverError(500)}, {503, serverError(503)},
        {599, serverError(599)}, {418, rejected(418)},
        {304, rejected(304)},
    };
    for (const auto &[status, expected] : cases)
        EXPECT_EQ(networkErrorMessage(clientFailure(HttpFailureKind::badResponse, {}, {}, status)), expected) << status;
}

class DavFailure : public std::runtime_error, public WebDavStatusFailure
{
public:
    explicit DavFailure(std::optional<int> status)
        : std::runtime_error("WebDAV PUT /larkmoor/backup.zip failed")
        , _status(status)
    {
    }
    std::optional<int> webDavStatusCode() const override { return _status; }

private:
    std::optional<int> _status;
};

class CoreFailure : public std::runtime_error, public CoreRequestFailure
{
public:
    explicit CoreFailure(Facts facts)
        : std::runtime_error(facts.message.toStdString())
        , _facts(std::move(facts))
    {
    }
    Facts coreRequestFacts() const override { return _facts; }

private:
    Facts _facts;
};

CoreFailure core(const char *code, const char *message, std::optional<QString> reason = std::nullopt,
                 std::optional<qint64> status = std::nullopt)
{
    return CoreFailure({QString::fromUtf8(code), QString::fromUtf8(message), std::move(reason), status});
}

TEST(NetworkErrorMessage, WordsWebDavAndCoreFailures)
{
    EXPECT_EQ(networkErrorMessage(DavFailure(401)), denied(401));
    EXPECT_EQ(networkErrorMessage(DavFailure(std::nullopt)), kConnection);

    const std::pair<CoreFailure, std::optional<QString>> cases[] = {
        {core("request_bad_response", "404 Not Found"), notFound(404)},
        {core("request_bad_response", "gateway said no", QStringLiteral("timeout")), kTimeout},
        {core("request_bad_response", "404 ignored", std::nullopt, 503), serverError(503)},
        {core("request_error", "lookup sub.example: no such host", QStringLiteral("dns")), kHostLookup},
        {core("request_error", "handshake", QStringLiteral("tls")), kTls},
        {core("request_error", "refused", QStringLiteral("connection")), kConnection},
        {core("request_error", "read: reset by peer", QStringLiteral("weird")),
         QStringLiteral("Network request failed: read: reset by peer")},
        {core("request_error", "", std::nullopt), kUnknown},
        {core("request_error", "Get \"https://u:pw@sub.example/s?token=abc\": EOF"),
         QStringLiteral("Network request failed: Get \"https://***@sub.example/s?***\": EOF")},
        {core("request_error", "fetch https://a.example/x,https://user:PW@b.example/y: refused"),
         QStringLiteral("Network request failed: fetch https://a.example/x,https://***@b.example/y: refused")},
        {core("config_invalid", "404 whatever"), std::nullopt},
    };
    for (const auto &[failure, expected] : cases)
        EXPECT_EQ(networkErrorMessage(failure), expected) << failure.what();
}

TEST(NetworkErrorMessage, LeavesOtherFailuresToTheGeneralWording)
{
    EXPECT_EQ(networkErrorMessage(MessageException(QStringLiteral("Profile is empty"))), std::nullopt);
    EXPECT_EQ(networkErrorMessage(std::exception_ptr()), std::nullopt);
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(42)), std::nullopt);
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(clientFailure(HttpFailureKind::cancel))), kCancelled);
}

TEST(NetworkErrorMessage, UsesTheLocalesMessages)
{
    struct German : NetworkMessages
    {
        QString networkTimeoutError() const override { return QStringLiteral("Zeitüberschreitung"); }
        QString networkNotFoundError(int code) const override
        {
            return QStringLiteral("Nicht gefunden (%1)").arg(code);
        }
    } german;
    EXPECT_EQ(networkErrorMessage(clientFailure(HttpFailureKind::receiveTimeout), german),
              QStringLiteral("Zeitüberschreitung"));
    EXPECT_EQ(networkErrorMessage(clientFailure(HttpFailureKind::badResponse, {}, {}, 410), german),
              QStringLiteral("Nicht gefunden (410)"));
    EXPECT_EQ(networkErrorMessage(clientFailure(HttpFailureKind::cancel), german), kCancelled);
}

} // namespace
