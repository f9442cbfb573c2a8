/*
 * Runs an HTTP exchange as a coroutine on a network access manager and turns its outcome into a
 * response or an HttpException. HttpClient::send hands copies of its state to runExchange, which
 * checks the address, waits at the outbound gate and then starts a new reply for each redirect it
 * follows. While ReplyEnd holds it suspended, the timers, the cancel token and the arriving data
 * record their reason and queue an abort through the shared Exchange; the resumed coroutine reads
 * those reasons before it looks at the reply's own error. The helpers mask addresses for texts,
 * merge headers and sort network errors into failure kinds.
 */
#include "app/common/net/http_client.h"

#include "app/common/net/http_activity.h"

#include "app/foundation/text/number_helpers.h"
#include "app/common/net/outbound_gate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <utility>
#include <vector>

namespace http_client_detail {

const QString kMask = QStringLiteral("***");
const QString kEndedText = QStringLiteral("The request ended with its network access manager");

// Errors of the connection itself, as opposed to those the network layer
// derives from an HTTP status it received.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers connection errors 1 to 99 and proxy errors 101 to 199. Proxy authentication is
    // left out because it stems from a received status 407, which runExchange has to treat as an
    // answer.
    const int code = int(error);
    return (code >= 1 && code <= 99) ||
        (code >= 101 && code <= 199 && error != QNetworkReply::ProxyAuthenticationRequiredError);
}

void removeHeader(HttpHeaderList &headers, QByteArrayView name)
{
    // Takes out every field of that name, not just the first, so a repeated header leaves nothing
    // behind.
    headers.removeIf([name](const auto &field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; });
}

HttpHeaderList mergedHeaders(const HttpHeaderList &base, const HttpHeaderList &own)
{
    HttpHeaderList merged = base;
    // Removal touches only the copy of the base list, so a name repeated within `own` keeps all
    // its entries here; startRequest then lets the last one win.
    for (const auto &field : own)
        removeHeader(merged, field.first);
    merged.append(own);
    return merged;
}

QString describeLimit(std::chrono::milliseconds limit)
{
    // Whole seconds read as seconds: 2000 gives "2 s", while 1500 gives "1500 ms" instead of a
    // rounded value.
    if (limit.count() % 1000 == 0)
        return QStringLiteral("%1 s").arg(limit.count() / 1000);
    return QStringLiteral("%1 ms").arg(limit.count());
}

// The network layer's own text, with any spelling of the URL masked: some of
// its texts quote the address, query included.
QString scrubbedErrorText(const QNetworkReply &reply, const QUrl &url)
{
    QString text = reply.errorString();
    const QString masked = maskedUrl(url);
    // The same address can be quoted percent-encoded, decoded, or without its password, so each
    // form is searched for. An empty form is skipped because replacing an empty string would
    // insert the mask between all characters.
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, masked);
    }
    return text;
}

struct TransportFailure
{
    HttpFailureKind kind;
    TransportError::Kind errorKind;
};

// Sorts an error into the kind callers see and the kind of the underlying transport error. The
// named cases must come before the range test at the end: a time-out or a cancelled operation also
// lies within 1 to 99 and would otherwise count as a plain socket failure. A failed handshake is a
// bad certificate only if the reply reported certificate errors first.
TransportFailure transportFailureOf(QNetworkReply::NetworkError error, bool certificateRejected)
{
    using K = TransportError::Kind;
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return {certificateRejected ? HttpFailureKind::badCertificate : HttpFailureKind::connectionError, K::tls};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return {HttpFailureKind::connectionTimeout, K::timeout};
    case QNetworkReply::OperationCanceledError:
        return {HttpFailureKind::cancel, K::other};
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return {HttpFailureKind::connectionError, K::protocol};
    default:
        break;
    }
    if (isTransportError(error))
        return {HttpFailureKind::connectionError, K::socket};
    return {HttpFailureKind::unknown, K::other};
}

[[noreturn]] void throwTransportFailure(const QNetworkReply &reply, const QUrl &requested, const QUrl &current,
                                        bool certificateErrors)
{
    const auto error = reply.error();
    const TransportFailure failure = transportFailureOf(error, certificateErrors);
    // The text is scrubbed of the address of the current hop, since after a redirect that is the
    // one the network layer quotes; the exception itself names the address first requested.
    QString message = scrubbedErrorText(reply, current);
    // Worded the way the failure texts recognise an unresolved host.
    if (error == QNetworkReply::HostNotFoundError)
        message = QStringLiteral("Failed host lookup: '%1'").arg(current.host());
    throw HttpException(failure.kind, requested, message, TransportError{failure.errorKind, message});
}

[[noreturn]] void throwTooLarge(const QUrl &requested, qint64 cap)
{
    throw HttpException(HttpFailureKind::badResponse, requested,
                        QStringLiteral("The response is larger than %1").arg(NumExt::traffic(double(cap)).show()));
}

[[noreturn]] void throwRedirectFailure(const QUrl &requested, const QString &message)
{
    throw HttpException(HttpFailureKind::connectionError, requested, message,
                        TransportError{TransportError::Kind::protocol, message});
}

// The state of one exchange that the limit, the token and the body cap act
// on. Aborting is queued so that the request never finishes inside the caller
// of cancel(), inside the limit's own timer signal or inside readyRead.
struct Exchange
{
    // Becomes null when the reply is destroyed, and runExchange clears it once the wait is over,
    // so a late timer or cancellation finds nothing to abort.
    QPointer<QNetworkReply> reply;
    // The reasons are set before the abort is queued: an aborted reply reports only a cancelled
    // operation, and these flags are how runExchange tells a time-out from a cancellation or an
    // oversized body.
    bool timedOut = false;
    bool cancelled = false;
    bool tooLarge = false;
    bool certificateErrors = false;
    // What the current reply has delivered so far.
    QByteArray body;

    // Moves what arrived into `body`, and aborts once it passes the cap:
    // the network layer would otherwise buffer the whole body.
    void take(QNetworkReply &from, std::optional<qint64> cap)
    {
        // The data is read even after the cap was passed, so that what still arrives before the
        // queued abort runs is dropped and does not pile up in the reply.
        const QByteArray chunk = from.readAll();
        if (tooLarge)
            return;
        // Checked before appending, so `body` does not grow past the cap. With a cap of 10 and 8
        // bytes held, a chunk of 2 still fits and a chunk of 3 aborts.
        if (cap && body.size() + chunk.size() > *cap) {
            tooLarge = true;
            body.clear();
            abort();
            return;
        }
        body.append(chunk);
    }

    void abort()
    {
        if (QNetworkReply *current = reply)
            QMetaObject::invokeMethod(current, &QNetworkReply::abort, Qt::QueuedConnection);
    }
};

// The phase time-outs of one request: which phase runs, and a timer that
// progress restarts. When it fires, `stalled` holds the phase's kind and the
// exchange is aborted.
struct PhaseWatch
{
    enum class Phase { connecting, sending, receiving };

    // The connections capture the address of this object and use its timer as their context, so
    // they end together with it. The exchange must outlive it.
    PhaseWatch(const HttpPhaseLimits &limits, Exchange &exchange)
        : limits(limits)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, &exchange] {
            // Both are fixed before the abort is queued; signals delivered in between cannot
            // change which phase gets the blame.
            stalled = kind();
            stalledText = describeStall();
            exchange.abort();
        });
        restart();
    }

    // The network layer announces a request as sent once its headers are
    // out; a body is sent only when its last byte is.
    void watch(QNetworkReply *reply, bool hasBody)
    {
        // With 1000 bytes to send, a report of 500 enters or renews the sending phase and a report
        // of 1000 moves on to receiving. A report that comes after receiving has begun is ignored,
        // so the phase does not go back.
        QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, [this](qint64 sent, qint64 total) {
            if (sent <= 0 || phase == Phase::receiving)
                return;
            enter(total > 0 && sent >= total ? Phase::receiving : Phase::sending);
        });
        // With a body, this signal only leads out of the connecting phase; if upload progress has
        // already moved the phase on, it changes nothing.
        QObject::connect(reply, &QNetworkReply::requestSent, &timer, [this, hasBody] {
            if (!hasBody)
                enter(Phase::receiving);
            else if (phase == Phase::connecting)
                enter(Phase::sending);
        });
        // Some servers answer before the request is complete.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [this] { enter(Phase::receiving); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, [this](qint64 received, qint64) {
            if (received > 0)
                enter(Phase::receiving);
        });
    }

    // Entering the phase that already runs is useful too: it restarts the timer, which is what
    // makes each limit a wait for progress and not a total. Once the watch has stalled, the timer
    // stays off until the abort takes effect.
    void enter(Phase next)
    {
        if (stalled)
            return;
        phase = next;
        restart();
    }

    [[nodiscard]] const std::optional<std::chrono::milliseconds> &limit() const
    {
        return phase == Phase::connecting ? limits.connect : phase == Phase::sending ? limits.send : limits.receive;
    }

    void restart()
    {
        // A phase without a limit has to stop the timer, or the one started for the previous phase
        // would still fire. With 10 s for connecting and nothing for sending, the timer ends as
        // sending begins.
        if (const auto &limit = this->limit())
            timer.start(*limit);
        else
            timer.stop();
    }

    [[nodiscard]] HttpFailureKind kind() const
    {
        switch (phase) {
        case Phase::connecting:
            return HttpFailureKind::connectionTimeout;
        case Phase::sending:
            return HttpFailureKind::sendTimeout;
        case Phase::receiving:
            break;
        }
        return HttpFailureKind::receiveTimeout;
    }

    [[nodiscard]] QString describeStall() const
    {
        const char *what = phase == Phase::connecting ? "connecting" : phase == Phase::sending ? "sending" : "receiving";
        // Reading the limit without a test is sound because the timer runs only while the current
        // phase has one; restart() sees to that at every change of phase.
        return QStringLiteral("No progress for %1 while %2").arg(describeLimit(*limit()), QLatin1String(what));
    }

    HttpPhaseLimits limits;
    Phase phase = Phase::connecting;
    QTimer timer;
    // Taken when the timer fires: the phase may move on before the abort.
    std::optional<HttpFailureKind> stalled;
    QString stalledText;
};

// The managers whose replies are being destroyed while their exchanges
// resume: a manager deletes the replies it still holds in its destructor,
// and no new request may start on it from there.
thread_local std::vector<const QNetworkAccessManager *> endingManagers;

// Compares addresses only and does not touch the manager, which may be halfway through its
// destructor.
[[nodiscard]] bool isEnding(const QNetworkAccessManager *manager)
{
    return std::find(endingManagers.begin(), endingManagers.end(), manager) != endingManagers.end();
}

// Waits until the reply has finished or has been destroyed unfinished (its
// manager ended, taking the reply with it). Without the second an exchange
// whose manager went away would wait for ever, and every coroutine awaiting
// it with it.
class ReplyEnd
{
public:
    ReplyEnd(QNetworkReply *reply, const QNetworkAccessManager *manager)
        : _reply(reply)
        , _manager(manager)
    {
    }
    // GCC copies the awaiter into the coroutine's frame before it suspends;
    // the connections, which hold the address, are made only then.
    ReplyEnd(const ReplyEnd &) = default;
    ReplyEnd &operator=(const ReplyEnd &) = delete;

    // A reply that has already finished will not signal again, so suspending on it would wait for
    // a signal that has passed.
    [[nodiscard]] bool await_ready() const noexcept { return !_reply || _reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Either signal resumes the coroutine, whichever comes first. By the time `destroyed` is
        // emitted, the QPointer is already null, which is how await_resume tells the two apart.
        _finished = QObject::connect(_reply, &QNetworkReply::finished, [this, waiting] { end(waiting); });
        _destroyed = QObject::connect(_reply, &QObject::destroyed, [this, waiting] {
            endingManagers.push_back(_manager);
            // Copied to a local because end() may destroy this awaiter, and the entry still has to
            // be removed afterwards. The entry is added before resuming so that code running
            // inside end() sees the manager as ending.
            const auto manager = _manager;
            end(waiting);
            endingManagers.erase(std::find(endingManagers.begin(), endingManagers.end(), manager));
        });
    }

    // False when the reply went away unfinished.
    [[nodiscard]] bool await_resume() const noexcept { return !_reply.isNull(); }

private:
    // The coroutine may end this awaiter as it resumes.
    void end(std::coroutine_handle<> waiting)
    {
        // Both connections go before the coroutine resumes. A finished reply is deleted later and
        // would then emit `destroyed`, resuming the same coroutine a second time. Nothing may
        // follow the resume, as `this` may be gone.
        QObject::disconnect(_finished);
        QObject::disconnect(_destroyed);
        waiting.resume();
    }

    QPointer<QNetworkReply> _reply;
    // Serves as an identity to list and compare; it is not dereferenced here.
    const QNetworkAccessManager *_manager;
    QMetaObject::Connection _finished;
    QMetaObject::Connection _destroyed;
};

// Replies are deleted on the event loop, never inside their own signals.
struct ReplyGuard
{
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        // Runs on every way out of a hop: an answer, a thrown failure or the step to the next
        // redirect. The pointer is null if the manager has already deleted the reply.
        if (reply)
            reply->deleteLater();
    }
};

QNetworkReply *startRequest(QNetworkAccessManager &manager, const QUrl &url, const QByteArray &method,
                            const HttpHeaderList &headers, const QByteArray &body)
{
    QNetworkRequest request(url);
    // The network layer must hand redirects back, because runExchange counts them, checks the
    // target and drops credentials and body before it goes on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Only a GET or HEAD without a body has a matching call; with a body, or with another method,
    // the request goes out as a custom one that carries the method by name.
    if (body.isEmpty() && method == "GET")
        return manager.get(request);
    if (body.isEmpty() && method == "HEAD")
        return manager.head(request);
    return manager.sendCustomRequest(request, method, body);
}

} // namespace http_client_detail

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // Fills in the default port before comparing: an https address without a port matches the same
    // one with port 443, but not one with 8443.
    const auto port = [](const QUrl &url) {
        return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
        a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

bool isRedirectStatus(int status)
{
    // 300 and 304 are not among these, so they are handled as plain answers and fail as a bad
    // response unless every status is accepted.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString maskedUrl(const QUrl &url)
{
    // Scheme, host, port and path stay readable. "u:p@host/a?t=1#x" after the scheme becomes
    // "***@host/a?***".
    QUrl copy = url.adjusted(QUrl::RemoveFragment);
    if (!copy.userInfo().isEmpty())
        copy.setUserInfo(http_client_detail::kMask);
    if (copy.hasQuery())
        copy.setQuery(http_client_detail::kMask);
    return copy.toString();
}

QString maskUrlsInText(const QString &text)
{
    // An address ends at white space, a quote or an angle bracket, and where
    // the next one starts: texts run addresses together with a comma or with
    // nothing between them, and a comma may as well belong to a path.
    static const QRegularExpression address(QStringLiteral("(https?)://((?:(?!https?://)[^\\s\"'<>])*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString masked;
    // End of the last address handled. The text between two addresses is copied from here
    // unchanged, and the rest after the last one at the end.
    qsizetype copied = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        masked.append(QStringView(text).mid(copied, match.capturedStart() - copied));
        const QUrl url(match.captured());
        // If "h/a?k=1," is directly followed by a second address, the comma belongs to the first
        // match and disappears into its masked query. A bare scheme with nothing behind it is left
        // as it stands.
        if (url.isValid() && !url.host().isEmpty())
            masked.append(maskedUrl(url));
        else if (match.capturedLength(2) > 0)
            // Not readable as an address ("u:p#w@host"): what follows the
            // scheme may be all secret.
            masked.append(match.captured(1) + QLatin1String("://") + http_client_detail::kMask);
        else
            masked.append(match.captured());
        copied = match.capturedEnd();
    }
    return masked.append(QStringView(text).mid(copied));
}

HttpHeaders::HttpHeaders(HttpHeaderList fields)
    : _fields(std::move(fields))
{
}

std::optional<QString> HttpHeaders::value(QByteArrayView name) const
{
    // The first field of that name wins. A field that is present but empty gives an empty string,
    // which callers can tell from an absent one.
    for (const auto &[field, value] : _fields) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

QStringList HttpHeaders::values(QByteArrayView name) const
{
    QStringList found;
    for (const auto &[field, value] : _fields) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            found.append(QString::fromUtf8(value));
    }
    return found;
}

// `at` must stand on the opening quote, which is skipped unseen. For "a\"b" in quotes, starting at
// 0, the result is a"b and `at` ends at 5, on the closing quote. A backslash that is the very last
// character is kept, and without a closing quote `at` ends at the size of the value.
QString readQuotedString(const QString &value, qsizetype &at)
{
    QString text;
    const qsizetype n = value.size();
    for (++at; at < n && value[at] != u'"'; ++at) {
        if (value[at] == u'\\' && at + 1 < n)
            ++at;
        text += value[at];
    }
    return text;
}

HttpTextResponse toTextResponse(HttpResponse response)
{
    QByteArray charset;
    if (const auto type = response.headers.value("content-type")) {
        // Parameters are separated by semicolons; quotes around the charset are dropped, and if it
        // is given more than once the last one counts.
        for (const QString &part : type->split(u';')) {
            const QString trimmed = part.trimmed();
            if (trimmed.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
                charset = trimmed.mid(8).remove(u'"').toLatin1();
        }
    }
    QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.constData());
    // A charset name the decoder does not know makes it invalid, and the body is then read as
    // UTF-8 instead of failing.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(response.body);
    return {response.statusCode, std::move(response.statusMessage), std::move(response.headers),
            std::move(response.url), std::move(text)};
}

namespace http_client_detail {

// Masks the URL but takes the message as it stands, which is why throwTransportFailure scrubs the
// network layer's text before passing it on.
std::string describeFailure(HttpFailureKind kind, const QUrl &url, const QString &message)
{
    QString text = QStringLiteral("HttpException(%1)").arg(enumName(kind));
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    if (!url.isEmpty())
        text += QStringLiteral(" (%1)").arg(maskedUrl(url));
    return text.toStdString();
}

} // namespace http_client_detail

// The text is built with the masked URL, while the stored one loses only its user info: url()
// still holds the query and needs maskedUrl() before it is shown.
HttpException::HttpException(HttpFailureKind kind, const QUrl &url, const QString &message,
                             std::optional<TransportError> error, std::optional<HttpResponse> response)
    : std::runtime_error(http_client_detail::describeFailure(kind, url, message))
    , _kind(kind)
    , _url(url.adjusted(QUrl::RemoveUserInfo))
    , _message(message)
    , _error(std::move(error))
    , _response(std::move(response))
{
}

QString HttpException::compactText() const
{
    QString text = QStringLiteral("HttpException(") + enumName(_kind);
    // Present only when the failure carries an answer; a time-out reads just
    // "HttpException(receiveTimeout)". Message and address are left out.
    if (_response && _response->statusCode > 0)
        text += QStringLiteral(", HTTP %1").arg(_response->statusCode);
    return text + u')';
}

CancelToken::~CancelToken()
{
    // Emitted while the token is still a whole object, so the slots of its requests run before any
    // pointer to it turns null.
    cancel();
}

void CancelToken::cancel()
{
    if (_cancelled)
        return;
    // Set before the signal, so a slot that asks isCancelled() or calls cancel() again already
    // sees it done.
    _cancelled = true;
    Q_EMIT cancelled();
}

HttpClient::HttpClient(QNetworkAccessManager *manager, HttpHeaderList baseHeaders)
    : _manager(manager)
    , _baseHeaders(std::move(baseHeaders))
{
}

QNetworkAccessManager *HttpClient::manager() const
{
    return _manager;
}

QCoro::Task<HttpResponse> HttpClient::get(const QUrl &url, QPointer<CancelToken> cancelToken) const
{
    HttpRequest request;
    request.url = url;
    request.cancelToken = std::move(cancelToken);
    return send(std::move(request));
}

HttpActivity &httpActivity()
{
    // Never destroyed, as the outbound gate: requests may still end while the
    // process ends.
    static HttpActivity *const activity = [] {
        auto *made = new HttpActivity;
        // The first caller may be on another thread, so the object is moved to the application's
        // thread. Without an application yet, it stays on the thread that made it.
        if (const QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *activity;
}

namespace http_client_detail {

// Counts one request in flight for as long as it lives.
class InFlight
{
public:
    InFlight()
        : _activity(httpActivity())
    {
        ++_activity._inFlight;
    }
    ~InFlight()
    {
        // The count has dropped before the signal goes out, so a slot finds isIdle() true. With
        // two requests running, the end of the first gives 1 and no signal.
        if (--_activity._inFlight == 0)
            Q_EMIT _activity.idle();
    }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

private:
    HttpActivity &_activity;
};

QCoro::Task<HttpResponse> runExchange(QPointer<QNetworkAccessManager> manager, HttpHeaderList baseHeaders,
                                      HttpRequest request)
{
    // Declared first so that it ends last, after the reply, timers and connections of this
    // exchange. A coroutine's locals are destroyed before its awaiter resumes, so a slot connected
    // directly to idle() runs before the awaiting code has seen the result.
    const InFlight counted;
    const QUrl requested = request.url;
    if (!requested.isValid() || requested.host().isEmpty())
        throw HttpException(HttpFailureKind::unknown, requested, QStringLiteral("Invalid URL"));
    if (!isWebScheme(requested)) {
        throw HttpException(HttpFailureKind::unknown, requested,
                            QStringLiteral("Unsupported URL scheme \"%1\": only http and https addresses are fetched")
                                .arg(requested.scheme()));
    }
    const QPointer<CancelToken> token = request.cancelToken;
    // A token that ended has cancelled its requests.
    const bool hasToken = !token.isNull();
    // A null pointer alone could also mean that no token was given, hence the flag taken at the
    // start, before any wait.
    const auto tokenCancelled = [&token, hasToken] { return hasToken && (!token || token->isCancelled()); };
    OutboundGate &gate = outboundGate();
    if (!gate.isOpen()) {
        commonPrint().log(QStringLiteral("request waits for consent: ") + maskedUrl(requested), LogLevel::debug);
        (void)co_await gate.pass(token);
    }
    // The token may have been cancelled or have ended during the wait at the gate, which is also
    // why the result of that wait can be ignored.
    if (tokenCancelled())
        throw HttpException(HttpFailureKind::cancel, requested, QStringLiteral("The request was cancelled"));

    Exchange exchange;
    // Context of the connections that capture `exchange`. It is declared after it and therefore
    // destroyed before it, so none of them can run on an exchange that is gone.
    QObject scope;
    QTimer limit;
    if (request.limit) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &scope, [&exchange] {
            exchange.timedOut = true;
            exchange.abort();
        });
        // Started once, before the loop: all redirects share this time, but the wait at the gate
        // does not count.
        limit.start(*request.limit);
    }
    if (token) {
        QObject::connect(token, &CancelToken::cancelled, &scope, [&exchange] {
            exchange.cancelled = true;
            exchange.abort();
        });
    }

    QUrl url = requested.adjusted(QUrl::RemoveFragment);
    QByteArray method = request.method;
    QByteArray body = request.body;
    // Changed from hop to hop and not rebuilt: credentials dropped at a change of origin stay
    // dropped even if a later redirect leads back.
    HttpHeaderList headers = mergedHeaders(baseHeaders, request.headers);
    for (int redirects = 0;; ++redirects) {
        // The manager may have gone while the request waited at the gate.
        if (!manager)
            throw HttpException(HttpFailureKind::unknown, requested,
                                QStringLiteral("The network layer is not available"));
        // During its destructor the manager's pointer can still be non-null, so the list of ending
        // managers has to be asked as well.
        if (isEnding(manager))
            throw HttpException(HttpFailureKind::cancel, requested, kEndedText);
        ReplyGuard guard{startRequest(*manager, url, method, headers, body)};
        exchange.reply = guard.reply;
        // Cleared for each hop: certificate errors and body bytes of a redirect answer must not
        // count towards the next one.
        exchange.certificateErrors = false;
        exchange.body.clear();
        PhaseWatch phases(request.phaseLimits, exchange);
        phases.watch(guard.reply, !body.isEmpty());
        // Only noted here; it matters if the handshake then fails, when it turns a connection
        // error into a bad certificate.
        QObject::connect(guard.reply, &QNetworkReply::sslErrors, &scope,
                         [&exchange] { exchange.certificateErrors = true; });
        QObject::connect(guard.reply, &QNetworkReply::readyRead, &scope,
                         [&exchange, reply = guard.reply.data(), cap = request.maxBodyBytes] {
                             exchange.take(*reply, cap);
                         });
        const bool finished = co_await ReplyEnd(guard.reply, manager);
        exchange.reply = nullptr;

        // From here the recorded reasons are checked before the reply's own error, because an
        // abort would show up there merely as a cancelled operation. If several are set, the first
        // one tested names the failure.
        if (exchange.tooLarge)
            throwTooLarge(requested, *request.maxBodyBytes);

        if (exchange.timedOut) {
            const QString message =
                QStringLiteral("The request did not finish within %1").arg(describeLimit(*request.limit));
            throw HttpException(HttpFailureKind::receiveTimeout, requested, message,
                                TransportError{TransportError::Kind::timeout, message});
        }
        if (phases.stalled) {
            const QString message = phases.stalledText;
            throw HttpException(*phases.stalled, requested, message,
                                TransportError{TransportError::Kind::timeout, message});
        }
        // Must come before the reply is dereferenced below: a manager that ended has taken it
        // along.
        if (!finished || !guard.reply)
            throw HttpException(HttpFailureKind::cancel, requested, kEndedText);
        if (exchange.cancelled)
            throw HttpException(HttpFailureKind::cancel, requested, QStringLiteral("The request was cancelled"));

        QNetworkReply &reply = *guard.reply;
        const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const auto error = reply.error();
        // A status of 400 and above comes with an error the network layer
        // derived from it; any other error means the exchange broke.
        const bool answered =
            status > 0 && (error == QNetworkReply::NoError || (status >= 400 && !isTransportError(error)));
        // A 404 with the error derived from it counts as an answer. A 200 whose connection broke
        // during the body does not, so a truncated body is not handed out as a success.
        if (!answered)
            throwTransportFailure(reply, requested, url, exchange.certificateErrors);

        const QByteArray location = reply.rawHeader("location");
        if (request.maxRedirects > 0 && isRedirectStatus(status) && !location.isEmpty()) {
            // With a maximum of 5, five redirects are followed and the sixth redirect answer
            // fails. With 0 this branch is not entered, and the 3xx status is judged like any
            // other.
            if (redirects >= request.maxRedirects)
                throwRedirectFailure(requested, QStringLiteral("Stopped after %1 redirects").arg(request.maxRedirects));
            // A relative location is resolved against the address of this hop, not the one first
            // requested.
            const QUrl next = url.resolved(QUrl::fromEncoded(location)).adjusted(QUrl::RemoveFragment);
            if (!next.isValid() || !isWebScheme(next) || next.host().isEmpty())
                throwRedirectFailure(requested, QStringLiteral("Redirected to an unsupported address"));
            if (url.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http"))
                throwRedirectFailure(requested, QStringLiteral("Refused a redirect from https to http"));
            // Credentials were given for one origin only.
            if (!sameOrigin(url, next))
                removeHeader(headers, "authorization");
            // After a 303, every method but HEAD becomes GET; after a 301 or 302, only POST does.
            // A PUT answered with 302, and any request answered with 307 or 308, is repeated with
            // its method and body.
            if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
                if (method != "HEAD")
                    method = "GET";
                body.clear();
                // These headers describe the body that was just dropped and would be wrong on a
                // request without one.
                removeHeader(headers, "content-type");
                removeHeader(headers, "content-length");
            }
            url = next;
            // Leaving the loop body schedules the old reply for deletion and ends its phase watch;
            // the next hop starts again with the connecting phase.
            continue;
        }

        // Collects what no readyRead has delivered. These last bytes can pass the cap too, hence
        // the second test; the reply has finished by then and there is nothing left to abort.
        exchange.take(reply, request.maxBodyBytes);
        if (exchange.tooLarge)
            throwTooLarge(requested, *request.maxBodyBytes);
        HttpResponse response{status, reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                              HttpHeaders(reply.rawHeaderPairs()), url, std::exchange(exchange.body, {})};
        // The whole response goes into the exception, so a caller can still read the status,
        // headers and body of a refused answer.
        if (!request.acceptAnyStatus && (status < 200 || status > 299)) {
            throw HttpException(HttpFailureKind::badResponse, requested,
                                QStringLiteral("The server answered with status %1").arg(status), std::nullopt,
                                std::move(response));
        }
        co_return response;
    }
}

} // namespace http_client_detail

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) const
{
    // Everything is passed by value into a free function, so the coroutine does not refer to this
    // client, which may be destroyed while the request runs.
    return http_client_detail::runExchange(_manager, _baseHeaders, std::move(request));
}
