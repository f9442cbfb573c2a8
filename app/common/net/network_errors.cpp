/*
 * Turns an exception into one sentence for the user in two steps. `failureOf` recognises the
 * exception's type and reduces it to a `Failure`, and `messageOf` words that through the
 * `NetworkMessages` it is given. An exception of no known type yields nothing at the first step,
 * and that empty result goes straight back to the caller. The base class carries the English
 * texts, while the catalogue subclass looks each one up by key.
 */
#include "app/common/net/network_errors.h"

#include "app/foundation/text/message_lookup.h"
#include "app/common/net/http_client.h"

#include <climits>

namespace network_errors_detail {

enum class Kind { timeout, hostLookup, connection, tls, httpStatus, cancelled, unknown };

// `messageOf` reads `statusCode` only for `httpStatus` and `detail` only for `unknown`; for the
// other kinds both are ignored.
struct Failure
{
    Kind kind;
    int statusCode = 0;
    QString detail;
};

// Nothing for `other`, which leaves the choice of a fallback kind to `fromHttpClient`.
std::optional<Kind> fromTransport(const TransportError &error)
{
    switch (error.kind) {
    case TransportError::Kind::tls:
        return Kind::tls;
    case TransportError::Kind::timeout:
        return Kind::timeout;
    case TransportError::Kind::socket:
        // Only the start of the message tells a failed name lookup from other socket errors. The
        // match is case-sensitive, so if the text that produces it changes, lookup failures are
        // worded as connection failures.
        return error.message.startsWith(QLatin1String("Failed host lookup")) ? Kind::hostLookup : Kind::connection;
    case TransportError::Kind::protocol:
        return Kind::connection;
    case TransportError::Kind::other:
        break;
    }
    return std::nullopt;
}

// The exception's own message wins; when it is blank, the message of the underlying transport
// error stands in, and without one the detail is empty.
QString detailOf(const HttpException &error)
{
    const QString message = error.message().trimmed();
    if (!message.isEmpty())
        return message;
    return error.error() ? error.error()->message : QString();
}

Failure fromHttpClient(const HttpException &error)
{
    switch (error.kind()) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
        return {Kind::timeout};
    case HttpFailureKind::badCertificate:
        return {Kind::tls};
    case HttpFailureKind::cancel:
        return {Kind::cancelled};
    case HttpFailureKind::badResponse:
        // A bad response without a positive status has no code to show, so it falls to `unknown`
        // with whatever detail there is.
        if (error.response() && error.response()->statusCode > 0)
            return {Kind::httpStatus, error.response()->statusCode};
        return {Kind::unknown, 0, detailOf(error)};
    case HttpFailureKind::connectionError:
    case HttpFailureKind::unknown:
        break;
    }
    // Both remaining kinds are broad, so a more exact transport error takes precedence: a
    // `connectionError` that wraps a `tls` error is worded as a certificate problem, not as a lost
    // connection.
    if (error.error()) {
        if (const auto kind = fromTransport(*error.error()))
            return {*kind};
    }
    const Kind fallback = error.kind() == HttpFailureKind::connectionError ? Kind::connection : Kind::unknown;
    return {fallback, 0, detailOf(error)};
}

// Reads the text before the first space as a number: "404 Not Found" gives 404, while "Not Found"
// gives nothing.
std::optional<int> leadingStatus(const QString &message)
{
    bool ok = false;
    const int status = message.section(u' ', 0, 0).toInt(&ok);
    return ok ? std::optional<int>(status) : std::nullopt;
}

std::optional<Failure> fromCore(const CoreRequestFailure::Facts &facts)
{
    std::optional<int> status;
    // A status in the facts rules out the one in the message, even when it does not fit an `int`;
    // it is then left empty instead of being cut to a wrong number.
    if (facts.statusCode) {
        if (*facts.statusCode >= INT_MIN && *facts.statusCode <= INT_MAX)
            status = int(*facts.statusCode);
    } else {
        status = leadingStatus(facts.message);
    }
    const bool badResponse = facts.code == QLatin1String("request_bad_response");
    // A bad response without a usable status is not given up: it goes on to be sorted by its
    // reason below.
    if (badResponse && status)
        return Failure{Kind::httpStatus, *status};
    // Any other code is not a network failure as far as this function can tell, so the caller gets
    // nothing.
    if (!badResponse && facts.code != QLatin1String("request_error"))
        return std::nullopt;
    const QString reason = facts.reason.value_or(QString());
    // A missing or unlisted reason stays `unknown`, and the core's message then becomes the detail
    // that is shown.
    Kind kind = Kind::unknown;
    if (reason == QLatin1String("timeout"))
        kind = Kind::timeout;
    else if (reason == QLatin1String("dns"))
        kind = Kind::hostLookup;
    else if (reason == QLatin1String("tls"))
        kind = Kind::tls;
    else if (reason == QLatin1String("connection"))
        kind = Kind::connection;
    return Failure{kind, 0, facts.message};
}

// The WebDAV and core interfaces do not derive from `std::exception`, so these are casts across to
// a sibling base: they succeed only for a thrown type that inherits from both. The order matters
// for a type that matches more than one, as the first match decides.
std::optional<Failure> failureOf(const std::exception &error)
{
    if (const auto *http = dynamic_cast<const HttpException *>(&error))
        return fromHttpClient(*http);
    if (const auto *dav = dynamic_cast<const WebDavStatusFailure *>(&error)) {
        // No status means that no response arrived, which is worded as a connection failure.
        if (const auto status = dav->webDavStatusCode())
            return Failure{Kind::httpStatus, *status};
        return Failure{Kind::connection};
    }
    if (const auto *core = dynamic_cast<const CoreRequestFailure *>(&error))
        return fromCore(core->coreRequestFacts());
    return std::nullopt;
}

// Groups the codes by what the user can do about them. For example, 407 counts as denied access,
// 503 as a server problem, and 400 falls through to the general rejection text.
QString httpStatusMessage(int status, const NetworkMessages &messages)
{
    if (status == 401 || status == 403 || status == 407)
        return messages.networkAccessDeniedError(status);
    if (status == 404 || status == 410)
        return messages.networkNotFoundError(status);
    if (status == 429)
        return messages.networkRateLimitedError();
    if (status >= 500 && status <= 599)
        return messages.networkServerError(status);
    return messages.networkBadResponseError(status);
}

QString messageOf(const Failure &failure, const NetworkMessages &messages)
{
    switch (failure.kind) {
    case Kind::timeout:
        return messages.networkTimeoutError();
    case Kind::hostLookup:
        return messages.networkHostLookupError();
    case Kind::connection:
        return messages.networkConnectionError();
    case Kind::tls:
        return messages.networkTlsError();
    case Kind::httpStatus:
        return httpStatusMessage(failure.statusCode, messages);
    case Kind::cancelled:
        return messages.networkCancelledError();
    case Kind::unknown:
        break;
    }
    // Details quote addresses at times (the core's do): never their secrets.
    const QString detail = maskUrlsInText(failure.detail);
    // The check comes after masking, so an empty detail gives the plain unknown text and not a
    // prefix with nothing behind it.
    return detail.isEmpty() ? messages.unknownNetworkError() : messages.networkRequestFailed(detail);
}

// Overrides every text of the base. A method added to the base but not here would show its English
// default in every locale.
class CatalogueNetworkMessages final : public NetworkMessages
{
public:
    QString networkTimeoutError() const override { return text("networkTimeoutError"); }
    QString networkHostLookupError() const override { return text("networkHostLookupError"); }
    QString networkConnectionError() const override { return text("networkConnectionError"); }
    QString networkTlsError() const override { return text("networkTlsError"); }
    QString networkCancelledError() const override { return text("networkCancelledError"); }
    QString networkRequestFailed(const QString &detail) const override
    {
        return text("networkRequestFailed", {detail});
    }
    QString unknownNetworkError() const override { return text("unknownNetworkError"); }
    QString networkAccessDeniedError(int code) const override { return text("networkAccessDeniedError", {code}); }
    QString networkNotFoundError(int code) const override { return text("networkNotFoundError", {code}); }
    QString networkRateLimitedError() const override { return text("networkRateLimitedError"); }
    QString networkServerError(int code) const override { return text("networkServerError", {code}); }
    QString networkBadResponseError(int code) const override { return text("networkBadResponseError", {code}); }

private:
    static QString text(const char *key, const QVariantList &args = {})
    {
        return lookupMessage(QLatin1String(key), args);
    }
};

} // namespace network_errors_detail

QString NetworkMessages::networkTimeoutError() const
{
    return QStringLiteral("The request timed out. Check your network or proxy, then try again");
}

QString NetworkMessages::networkHostLookupError() const
{
    return QStringLiteral("Couldn't resolve the server address. Check that the URL is correct and DNS is working");
}

QString NetworkMessages::networkConnectionError() const
{
    return QStringLiteral("Couldn't connect to the server. Check your network connection or proxy settings");
}

QString NetworkMessages::networkTlsError() const
{
    return QStringLiteral(
        "Secure connection failed. The server's certificate may be invalid, or the connection is being intercepted");
}

QString NetworkMessages::networkCancelledError() const
{
    return QStringLiteral("The request was cancelled");
}

QString NetworkMessages::networkRequestFailed(const QString &detail) const
{
    // Joined with `+` and not `arg`, so a "%1" inside the detail stays as it is.
    return QStringLiteral("Network request failed: ") + detail;
}

QString NetworkMessages::unknownNetworkError() const
{
    return QStringLiteral("Unknown network error");
}

QString NetworkMessages::networkAccessDeniedError(int code) const
{
    return QStringLiteral("The server denied access (HTTP %1). The link may have expired, or the credentials are wrong")
        .arg(code);
}

QString NetworkMessages::networkNotFoundError(int code) const
{
    return QStringLiteral("Nothing was found at this address (HTTP %1). Check that the URL is correct").arg(code);
}

QString NetworkMessages::networkRateLimitedError() const
{
    return QStringLiteral("Too many requests (HTTP 429). Wait a moment and try again");
}

QString NetworkMessages::networkServerError(int code) const
{
    return QStringLiteral("The server ran into a problem (HTTP %1). Try again later").arg(code);
}

QString NetworkMessages::networkBadResponseError(int code) const
{
    return QStringLiteral("The server rejected the request (HTTP %1)").arg(code);
}

const NetworkMessages &englishNetworkMessages()
{
    // Built on first use and kept until the process ends, so the reference can serve as a default
    // argument.
    static const NetworkMessages english;
    return english;
}

const NetworkMessages &catalogueNetworkMessages()
{
    static const network_errors_detail::CatalogueNetworkMessages messages;
    return messages;
}

std::optional<QString> networkErrorMessage(const std::exception &error, const NetworkMessages &messages)
{
    const auto failure = network_errors_detail::failureOf(error);
    if (!failure)
        return std::nullopt;
    return network_errors_detail::messageOf(*failure, messages);
}

std::optional<QString> networkErrorMessage(const std::exception_ptr &error, const NetworkMessages &messages)
{
    // `std::rethrow_exception` must not be given a null pointer.
    if (!error)
        return std::nullopt;
    // Rethrowing is how the exception's real type is regained: the handler binds a reference to
    // the thrown object, so the casts in `failureOf` still see its full type. Anything not derived
    // from `std::exception` gives nothing.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return networkErrorMessage(e, messages);
    } catch (...) {
        return std::nullopt;
    }
}
