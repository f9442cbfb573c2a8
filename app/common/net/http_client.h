#pragma once

// The application's HTTP client: one request at a time on a network access
// manager made by BrannockHttpOverrides, redirects followed by the client
// itself (so credentials can be dropped when the origin changes), an optional
// limit on the whole exchange, a cap on the body, a cancellation token, and
// failures sorted into the kinds the failure texts are worded from. Every
// request first passes the outbound gate (outbound_gate.h).
//
// A request ends with its owner: it fails with the kind `cancel` once its
// token is cancelled or ends, and once its manager ends (a manager deletes
// the replies it still holds). A coroutine that awaited it then resumes into
// that failure, so it never waits for ever; after any request it checks that
// whatever it acts on still exists.

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/stack_trace.h"
#include "app/foundation/records/enum_table.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// A URL as it may appear in logs and failure texts: user info and query
// replaced by "***", fragment dropped.
[[nodiscard]] QString maskedUrl(const QUrl &url);
// The same for every http or https address quoted inside a text, also for
// addresses joined by a comma or by nothing at all; an address that cannot
// be read as one keeps only its scheme ("https://***").
[[nodiscard]] QString maskUrlsInText(const QString &text);

// The address rules the clients share: a web address is http or https; two
// addresses have one origin when scheme, host and port agree (an absent
// port is 443 for https, else 80); 301, 302, 303, 307 and 308 redirect.
[[nodiscard]] bool isWebScheme(const QUrl &url);
[[nodiscard]] bool sameOrigin(const QUrl &a, const QUrl &b);
[[nodiscard]] bool isRedirectStatus(int status);

// The header fields of a response. Names compare without regard to case; the
// network layer already joins a repeated field into one value.
class HttpHeaders
{
public:
    HttpHeaders() = default;
    explicit HttpHeaders(HttpHeaderList fields);

    [[nodiscard]] std::optional<QString> value(QByteArrayView name) const;
    [[nodiscard]] QStringList values(QByteArrayView name) const;
    [[nodiscard]] const HttpHeaderList &fields() const { return _fields; }

private:
    HttpHeaderList _fields;
};

// The text of the quoted string of a header value whose opening quote is at
// `at`, backslash escapes undone; `at` ends on the closing quote (or the end).
[[nodiscard]] QString readQuotedString(const QString &value, qsizetype &at);

template <class Body>
struct HttpResponseOf
{
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    QUrl url; // the address that answered, after redirects
    Body body{};
};

using HttpResponse = HttpResponseOf<QByteArray>;
using HttpTextResponse = HttpResponseOf<QString>;

// The body as text: the charset of `content-type` when the platform knows it,
// else UTF-8.
[[nodiscard]] HttpTextResponse toTextResponse(HttpResponse response);

enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown,
};

constexpr auto enumTable(HttpFailureKind)
{
    using K = HttpFailureKind;
    return EnumTable<K, 8>{"HttpFailureKind",
                           {{{K::connectionTimeout, "connectionTimeout"},
                             {K::sendTimeout, "sendTimeout"},
                             {K::receiveTimeout, "receiveTimeout"},
                             {K::badCertificate, "badCertificate"},
                             {K::badResponse, "badResponse"},
                             {K::cancel, "cancel"},
                             {K::connectionError, "connectionError"},
                             {K::unknown, "unknown"}}}};
}

// The underlying error of a client failure, as the transport reported it.
struct TransportError
{
    enum class Kind {
        tls,      // handshake or certificate
        timeout,  // an operation ran out of time
        socket,   // resolving, connecting, reading or writing failed
        protocol, // the HTTP exchange itself (also redirects) went wrong
        other,
    };
    Kind kind = Kind::other;
    QString message;
};

// A failure of the HTTP client. Its text form names the kind, the message and
// the requested URL with user info and query masked.
class HttpException : public std::runtime_error, public CompactDescribable, public StackCarrier
{
public:
    HttpException(HttpFailureKind kind, const QUrl &url, const QString &message,
                  std::optional<TransportError> error = std::nullopt,
                  std::optional<HttpResponse> response = std::nullopt);

    [[nodiscard]] HttpFailureKind kind() const { return _kind; }
    [[nodiscard]] const QUrl &url() const { return _url; }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const std::optional<TransportError> &error() const { return _error; }
    [[nodiscard]] const std::optional<HttpResponse> &response() const { return _response; }

    // "HttpException(badResponse, HTTP 404)"
    [[nodiscard]] QString compactText() const override;

private:
    HttpFailureKind _kind;
    QUrl _url;
    QString _message;
    std::optional<TransportError> _error;
    std::optional<HttpResponse> _response;
};

// Cancels the requests that were given it; a cancelled request fails with the
// kind `cancel`. Cancelling twice does nothing more. A token that ends
// cancels too, so an owner that holds one ends its requests with it.
class CancelToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CancelToken() override;

    void cancel();
    [[nodiscard]] bool isCancelled() const { return _cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    bool _cancelled = false;
};

// The most body bytes a request takes unless it says otherwise: far above
// any real profile, provider or script, far below what exhausts memory.
inline constexpr qint64 kMaxBodyBytes = qint64(32) * 1024 * 1024;

// Time-outs of the phases of one exchange, each waiting for progress: the
// connection until the first request byte goes out (TLS handshake
// included), sending while the request is written, receiving once it is
// sent. A phase with no progress for its time aborts the exchange, which
// fails with the phase's kind. Nothing: that phase waits without limit.
struct HttpPhaseLimits
{
    std::optional<std::chrono::milliseconds> connect;
    std::optional<std::chrono::milliseconds> send;
    std::optional<std::chrono::milliseconds> receive;
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaderList headers;
    QByteArray body;
    // Statuses 200-299 succeed unless every status is accepted.
    bool acceptAnyStatus = false;
    // Redirects followed before the exchange fails; 0 hands 3xx answers back.
    int maxRedirects = 5;
    // A limit on the whole exchange (connection, redirects, headers and body);
    // when it fires the request is aborted and fails as a receive time-out.
    std::optional<std::chrono::milliseconds> limit;
    HttpPhaseLimits phaseLimits;
    // The most body bytes taken, counted as they arrive and after any
    // content-encoding is inflated: one byte more aborts the exchange, which
    // fails as a bad response. Nothing: no cap.
    std::optional<qint64> maxBodyBytes = kMaxBodyBytes;
    QPointer<CancelToken> cancelToken;
};

class HttpClient
{
public:
    // `baseHeaders` go with every request; a request's own header of the same
    // name replaces one. The manager is not owned.
    explicit HttpClient(QNetworkAccessManager *manager, HttpHeaderList baseHeaders = {});

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) const;
    [[nodiscard]] QCoro::Task<HttpResponse> get(const QUrl &url, QPointer<CancelToken> cancelToken = {}) const;

    [[nodiscard]] QNetworkAccessManager *manager() const;

private:
    QPointer<QNetworkAccessManager> _manager;
    HttpHeaderList _baseHeaders;
};
