/*
 * Runs WebDAV operations as coroutines over one HTTP client and turns an unexpected final status
 * into an exception. Each operation goes through a single send loop, which builds the address
 * below the base, adds authorization, and then accepts the answer, retries once with Digest,
 * follows a redirect or throws. Copies of a transport share one state holding the client, the
 * adopted challenge and its request count, so a challenge learned by one operation serves the
 * next. The client class on top combines these operations with file reads and writes run as
 * background jobs.
 */
#include "app/common/net/dav_client.h"

#include "app/common/files/file_ops.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"
#include "app/common/net/http_overrides.h"
#include "app/common/tasks/background_tasks.h"
#include "app/models/dav_props.h"

#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <utility>

namespace dav_client_detail {

const QString kFolder = QStringLiteral("/Larkmoor");
// Counted in requests sent, a Digest retry included. With no retry, requests 1 to 5 may each be
// redirected, so a sixth can still succeed, but a redirect answering that sixth one fails the
// operation.
constexpr int kMaxRedirectedRequests = 5;

// Each request of the transport: no progress for this long fails it.
const HttpPhaseLimits kPhaseLimits{std::chrono::seconds(8), std::chrono::seconds(60), std::chrono::seconds(60)};

// Where a redirect leads: nothing unless `location` is present, parses and
// names a web address. A step from https down to http is refused too: the
// same body would cross the network in the clear.
std::optional<QUrl> redirectTarget(const QUrl &current, const HttpResponse &response)
{
    const QString location = response.headers.value("location").value_or(QString()).trimmed();
    if (location.isEmpty())
        return std::nullopt;
    const QUrl parsed(location, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QUrl next = current.resolved(parsed).adjusted(QUrl::RemoveFragment);
    if (!next.isValid() || !isWebScheme(next) || next.host().isEmpty())
        return std::nullopt;
    if (current.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return next;
}

// The parameters of one challenge of a `www-authenticate` value, names in
// lower case, the first of a repeated name kept.
struct Challenge
{
    QString scheme;
    QList<std::pair<QString, QString>> params;

    [[nodiscard]] std::optional<QString> param(const QString &name) const
    {
        for (const auto &[key, value] : params) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }
};

bool isTokenChar(QChar c)
{
    // The comma, the equals sign and the double quote are not in the set, so a token ends at each
    // of them; the parser below depends on that.
    return c.isLetterOrNumber() || QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

// Splits a header value into its challenges: a token that is not followed
// by "=" starts a challenge, `name=value` pairs (the value a token or a
// quoted text) belong to the challenge before them.
QList<Challenge> challengesOf(const QString &value)
{
    // For Basic realm="a", Digest nonce="n" the word Basic has no equals sign after it and opens a
    // challenge, realm becomes its parameter, then Digest opens the second challenge and takes
    // nonce.
    QList<Challenge> out;
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (value[i].isSpace() || value[i] == u','))
            ++i;
        const qsizetype start = i;
        while (i < n && isTokenChar(value[i]))
            ++i;
        if (i == start) {
            // Steps over a character that cannot start a token, so the outer loop advances on
            // malformed input as well.
            ++i;
            continue;
        }
        const QString token = value.mid(start, i - start);
        qsizetype j = i;
        while (j < n && value[j].isSpace())
            ++j;
        if (j >= n || value[j] != u'=') {
            // The position stays just behind the token, so whatever follows is read as the next
            // token.
            out.append(Challenge{token, {}});
            continue;
        }
        i = j + 1;
        while (i < n && value[i].isSpace())
            ++i;
        QString text;
        if (i < n && value[i] == u'"') {
            text = readQuotedString(value, i);
            ++i;
        } else {
            const qsizetype begin = i;
            // An unquoted value ends only at a comma or white space, so an equals sign inside it
            // is kept.
            while (i < n && value[i] != u',' && !value[i].isSpace())
                ++i;
            text = value.mid(begin, i - begin);
        }
        // A pair that comes before the first challenge has nothing to belong to and is dropped.
        if (!out.isEmpty() && !out.last().param(token.toLower()))
            out.last().params.append({token.toLower(), text});
    }
    return out;
}

QString quoted(QString value)
{
    // Backslashes are doubled first; done second, this would also double the ones added in front
    // of quotes.
    value.replace(u'\\', QLatin1String("\\\\"));
    value.replace(u'"', QLatin1String("\\\""));
    return u'"' + value + u'"';
}

QString clientNonce()
{
    // Two 32-bit words are 8 random bytes, written as 16 hex digits.
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

std::string describe(const QString &method, const QString &path, std::optional<int> status,
                     const std::optional<QString> &message)
{
    QStringList detail;
    if (status)
        detail.append(QString::number(*status));
    // A blank status message counts as none, so a bare 404 reads "failed: 404" with no trailing
    // space.
    if (message && !message->trimmed().isEmpty())
        detail.append(message->trimmed());
    const QString text = detail.isEmpty() ? QStringLiteral("no response") : detail.join(u' ');
    return (QStringLiteral("WebDAV ") + method + u' ' + path + QStringLiteral(" failed: ") + text).toStdString();
}

QUrl resolveBelow(const QUrl &base, const QString &path, bool collection)
{
    QStringList segments;
    for (const QString &segment : base.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        segments.append(segment);
    // The base's segments are taken already encoded, while those of the path are plain text and
    // encoded here: "my file" becomes "my%20file".
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts))
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    // The empty last segment makes the join end in a slash. If it is the only segment, the path is
    // just "/".
    if (collection)
        segments.append(QString());
    QUrl address;
    address.setScheme(base.scheme());
    address.setHost(base.host());
    if (base.port() != -1)
        address.setPort(base.port());
    // Tolerant mode keeps the percent sequences made above; the default mode would encode their
    // percent signs again.
    address.setPath(u'/' + segments.join(u'/'), QUrl::TolerantMode);
    return address;
}

// The manager may still be delivering a reply's signals when the last
// operation lets go of the transport.
struct LaterDelete
{
    void operator()(QNetworkAccessManager *manager) const { manager->deleteLater(); }
};

// Drops the response but still waits for it, so a failure of the request reaches the caller.
QCoro::Task<> withoutBody(QCoro::Task<HttpResponse> sent)
{
    co_await std::move(sent);
}

QCoro::Task<QByteArray> bodyOf(QCoro::Task<HttpResponse> sent)
{
    HttpResponse response = co_await std::move(sent);
    co_return std::move(response.body);
}

// The transport is taken by value, so this coroutine's own copy keeps the shared state alive while
// it is suspended.
QCoro::Task<bool> pingWith(DAVTransport transport)
{
    try {
        co_await transport.options();
        co_return true;
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("dav ping error ") + compactError(e), LogLevel::warning);
    }
    co_return false;
}

QCoro::Task<> uploadWith(DAVTransport transport, QString remotePath, QString localPath)
{
    // The folder must exist before the file is put into it. If this request fails, the local file
    // is not read at all.
    co_await transport.mkcol();
    QByteArray bytes = co_await runBackgroundJob(&fileops::readFileNow, std::move(localPath));
    co_await transport.put(std::move(remotePath), std::move(bytes));
}

QCoro::Task<> downloadWith(DAVTransport transport, QString remotePath, QString localPath)
{
    // The whole body is in memory before the write begins, so a failed request leaves the local
    // file as it was.
    QByteArray bytes = co_await transport.get(std::move(remotePath));
    co_await runBackgroundJob(&fileops::writeFileAtomicallyNow, std::move(localPath), std::move(bytes));
}

} // namespace dav_client_detail

using namespace dav_client_detail;

// The base class is initialized before the members, so the message is built while the parameters
// still hold their values; the moves come after.
DAVException::DAVException(QString method, QString path, std::optional<int> statusCode,
                           std::optional<QString> statusMessage)
    : std::runtime_error(describe(method, path, statusCode, statusMessage))
    , _method(std::move(method))
    , _path(std::move(path))
    , _statusCode(statusCode)
    , _statusMessage(std::move(statusMessage))
{
}

QString DAVException::toString() const
{
    return QString::fromStdString(what());
}

// Unusable challenges are passed over rather than ending the search: given a SHA-256 Digest
// followed by an MD5 one, the second is returned.
std::optional<DigestChallenge> DigestChallenge::parse(const QString &value)
{
    for (const Challenge &challenge : challengesOf(value)) {
        if (challenge.scheme.compare(QLatin1String("digest"), Qt::CaseInsensitive) != 0)
            continue;
        const auto nonce = challenge.param(QStringLiteral("nonce"));
        if (!nonce)
            continue;
        const auto algorithm = challenge.param(QStringLiteral("algorithm"));
        if (algorithm && algorithm->compare(QLatin1String("MD5"), Qt::CaseInsensitive) != 0)
            continue;
        std::optional<QString> qop;
        // The server may offer a list: "auth-int, auth" gives "auth". Without a qop parameter the
        // value stays empty, which selects the shorter response formula in authorize.
        for (const QString &offered : challenge.param(QStringLiteral("qop")).value_or(QString()).split(u',')) {
            if (offered.trimmed().toLower() == QLatin1String("auth"))
                qop = QStringLiteral("auth");
        }
        return DigestChallenge{challenge.param(QStringLiteral("realm")).value_or(QString()), *nonce, qop,
                               challenge.param(QStringLiteral("opaque")), algorithm};
    }
    return std::nullopt;
}

QString DigestChallenge::authorize(const QByteArray &method, int count, const QString &password,
                                   const QUrl &address, const QString &user) const
{
    using StringExtension::toMd5;
    // As the network layer writes the request target.
    const QString uri = QString::fromLatin1(address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                                              QUrl::RemoveFragment | QUrl::NormalizePathSegments));
    const QString ha1 = toMd5(user + u':' + realm + u':' + password);
    const QString ha2 = toMd5(QString::fromLatin1(method) + u':' + uri);
    // Eight hex digits padded with zeros: a count of 10 is written 0000000a. The header has to
    // carry the same text that goes into the hash.
    const QString nc = QStringLiteral("%1").arg(count, 8, 16, QLatin1Char('0'));
    const QString cnonce = clientNonce();
    const QString response = qop ? toMd5(ha1 + u':' + nonce + u':' + nc + u':' + cnonce + u':' + *qop + u':' + ha2)
                                 : toMd5(ha1 + u':' + nonce + u':' + ha2);
    QStringList items{
        QStringLiteral("username=") + quoted(user), QStringLiteral("realm=") + quoted(realm),
        QStringLiteral("nonce=") + quoted(nonce),   QStringLiteral("uri=") + quoted(uri),
        QStringLiteral("response=") + quoted(response),
    };
    if (algorithm)
        items.append(QStringLiteral("algorithm=") + *algorithm);
    if (opaque)
        items.append(QStringLiteral("opaque=") + quoted(*opaque));
    // The count and the client nonce are sent only when they went into the response hash, since
    // the server needs them to recompute it.
    if (qop) {
        items.append(QStringLiteral("qop=") + *qop);
        items.append(QStringLiteral("nc=") + nc);
        items.append(QStringLiteral("cnonce=") + quoted(cnonce));
    }
    return QStringLiteral("Digest ") + items.join(QLatin1String(", "));
}

struct DAVTransport::State
{
    QString user;
    QString password;
    QUrl base;
    // Declared before the client, which works on this manager's pointer, so the client is
    // destroyed first.
    std::unique_ptr<QNetworkAccessManager, LaterDelete> manager;
    HttpClient client;
    std::optional<DigestChallenge> challenge;
    // Requests already authorized under the current challenge; stays 0 while Basic is in use.
    int nonceCount = 0;
};

// Filled by position in the methods below, so the order of the fields matters.
struct DAVTransport::Operation
{
    QByteArray method;
    QString path;
    bool collection = false;
    // The statuses that count as success; _send checks them before anything else.
    QList<int> accepted;
    HttpHeaderList headers;
    QByteArray body;
    std::optional<qint64> maxBodyBytes = kMaxBodyBytes;
};

DAVTransport::DAVTransport(QString user, QString password, QUrl base)
{
    std::unique_ptr<QNetworkAccessManager, LaterDelete> manager(
        BrannockHttpOverrides::createNetworkAccessManager(nullptr));
    // The raw pointer stays valid when the owning pointer is moved into the state below.
    HttpClient client(manager.get());
    _state = std::make_shared<State>(
        State{std::move(user), std::move(password), std::move(base), std::move(manager), client, {}, 0});
}

const QUrl &DAVTransport::base() const
{
    return _state->base;
}

QUrl DAVTransport::resolve(const QString &path, bool collection) const
{
    return resolveBelow(_state->base, path, collection);
}

// The requests are made in plain functions: GCC 12 fails on an aggregate
// with text members built inside a coroutine.
QCoro::Task<> DAVTransport::options() const
{
    // The path "/" adds no segments, so the request goes to the base itself.
    return withoutBody(_send(_state, Operation{"OPTIONS", QStringLiteral("/"), true, {200, 204}}));
}

QCoro::Task<> DAVTransport::mkcol() const
{
    return withoutBody(_send(_state, Operation{"MKCOL", kFolder, true, {200, 201, 204, 405}}));
}

QCoro::Task<> DAVTransport::put(QString path, QByteArray bytes) const
{
    // The size is read in a statement of its own, before the bytes are moved into the operation.
    HttpHeaderList headers{{"content-type", "application/octet-stream"},
                           {"content-length", QByteArray::number(bytes.size())}};
    return withoutBody(_send(_state, Operation{"PUT", std::move(path), false, {200, 201, 204}, std::move(headers),
                                               std::move(bytes)}));
}

QCoro::Task<QByteArray> DAVTransport::get(QString path) const
{
    return bodyOf(_send(_state, Operation{"GET", std::move(path), false, {200}, {}, {}, kMaxDavDownloadBytes}));
}

QCoro::Task<HttpResponse> DAVTransport::_send(std::shared_ptr<State> state, Operation operation)
{
    const QUrl origin = resolveBelow(state->base, operation.path, operation.collection);
    QUrl address = origin;
    bool retried = false;
    for (int requests = 1;; ++requests) {
        HttpResponse response = co_await _request(state, operation, address, origin);
        const int status = response.statusCode;
        if (operation.accepted.contains(status))
            co_return response;
        // At most one retry per operation, so a wrong password ends in the exception instead of a
        // loop. The order of the conditions matters, because _adoptChallenge changes the shared
        // state and must run only for a 401 that will be retried.
        if (status == 401 && !retried && _adoptChallenge(*state, response)) {
            retried = true;
            continue;
        }
        if (isRedirectStatus(status) && requests <= kMaxRedirectedRequests) {
            if (const auto next = redirectTarget(address, response)) {
                address = *next;
                continue;
            }
        }
        throw DAVException(QString::fromLatin1(operation.method), operation.path, status, response.statusMessage);
    }
}

// The operation is a reference into the frame of _send, which awaits this task at once and so
// outlives it. Any other caller must keep the operation alive in the same way.
QCoro::Task<HttpResponse> DAVTransport::_request(std::shared_ptr<State> state, const Operation &operation,
                                                 QUrl address, QUrl origin)
{
    HttpRequest request;
    request.method = operation.method;
    request.url = address;
    request.headers = operation.headers;
    if (const auto authorization = _authorization(*state, operation.method, address, origin))
        request.headers.append({"authorization", *authorization});
    // Copied, not moved, because a retry or a redirect sends the same body again.
    request.body = operation.body;
    // Error statuses and redirects have to come back as responses, since _send decides what each
    // one means.
    request.acceptAnyStatus = true;
    request.maxRedirects = 0;
    request.maxBodyBytes = operation.maxBodyBytes;
    request.phaseLimits = kPhaseLimits;
    co_return co_await state->client.send(std::move(request));
}

std::optional<QByteArray> DAVTransport::_authorization(State &state, const QByteArray &method, const QUrl &address,
                                                       const QUrl &origin)
{
    // Checked first, so a request redirected to another origin carries no credentials and uses up
    // no nonce count.
    if (!sameOrigin(address, origin))
        return std::nullopt;
    if (state.user.isEmpty() && state.password.isEmpty())
        return std::nullopt;
    if (!state.challenge)
        return QByteArrayLiteral("Basic ") + (state.user + u':' + state.password).toUtf8().toBase64();
    // Raised before use: the first request under a new challenge has count 1, the next one 2.
    ++state.nonceCount;
    return state.challenge->authorize(method, state.nonceCount, state.password, address, state.user).toUtf8();
}

bool DAVTransport::_adoptChallenge(State &state, const HttpResponse &response)
{
    for (const QString &value : response.headers.values("www-authenticate")) {
        if (auto challenge = DigestChallenge::parse(value)) {
            state.challenge = std::move(challenge);
            // A count belongs to one nonce. When a later operation gets a 401 with a new nonce,
            // numbering starts over.
            state.nonceCount = 0;
            return true;
        }
    }
    return false;
}

DAVClient::DAVClient(const DAVProps &props)
    : _transport(props.user, props.password, QUrl(props.uri.trimmed()))
    , _fileName(props.fileName)
{
}

QCoro::Task<bool> DAVClient::ping() const
{
    return pingWith(_transport);
}

QCoro::Task<> DAVClient::upload(QString localPath) const
{
    // The task gets its own copies of the transport and the path, so it does not depend on this
    // client object while it runs.
    return uploadWith(_transport, backupFile(), std::move(localPath));
}

QCoro::Task<> DAVClient::download(QString localPath) const
{
    return downloadWith(_transport, backupFile(), std::move(localPath));
}

QString DAVClient::backupFile() const
{
    return kFolder + u'/' + _fileName;
}
