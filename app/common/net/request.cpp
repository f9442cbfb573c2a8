/*
 * Sends the service's two kinds of HTTP request, release checks and user downloads, each through a
 * client with its own network access manager. A download passes through downloadTarget, which
 * moves the credentials out of the URL, and downloadUserAgent, and is then sent under the limits
 * of the options. The public download methods wrap that task so that a failure is logged and still
 * reaches the caller. The state reader sits in a cell shared with the proxy callback, so a reader
 * set after construction serves both the proxy rule and the user agent.
 */
#include "app/common/net/request.h"

#include "app/foundation/text/common_print.h"
#include "app/common/net/release_check.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QStringDecoder>

namespace request_detail {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Nothing when the piece holds a malformed escape or decodes to invalid UTF-8.
std::optional<QString> strictlyPercentDecoded(const QString &piece)
{
    const QByteArray raw = piece.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        // A piece that ends in "%4" has no byte at i + 2 and is refused before anything past the
        // end is read.
        if (i + 2 >= raw.size() || !isHexDigit(raw[i + 1]) || !isHexDigit(raw[i + 2]))
            return std::nullopt;
        // "%41" becomes the single byte "A". Bytes are gathered first and decoded together,
        // because one character can span several escapes: "%C3%A9" is one "é".
        bytes.append(char(raw.mid(i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call and hasError would stay false.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

using Parameters = QList<std::pair<QString, std::optional<QString>>>;

// The `;`-separated parameters of a header value: names in lower case,
// quoted values unquoted.
Parameters headerParameters(const QString &value)
{
    // The text before the first semicolon is skipped. "attachment; FileName= a.txt ;x" gives
    // ("filename", "a.txt") and ("x", no value).
    Parameters parameters;
    qsizetype i = value.indexOf(u';');
    if (i < 0)
        return parameters;
    ++i;
    const qsizetype n = value.size();
    while (i < n) {
        const qsizetype nameStart = i;
        while (i < n && value[i] != u'=' && value[i] != u';')
            ++i;
        const QString name = value.mid(nameStart, i - nameStart).trimmed().toLower();
        std::optional<QString> parameter;
        if (i < n && value[i] == u'=') {
            ++i;
            while (i < n && value[i].isSpace())
                ++i;
            QString text;
            if (i < n && value[i] == u'"') {
                text = readQuotedString(value, i);
                // What is left before the next semicolon is dropped, so it cannot be taken for the
                // name of the next parameter.
                while (i < n && value[i] != u';')
                    ++i;
            } else {
                const qsizetype start = i;
                while (i < n && value[i] != u';')
                    ++i;
                text = value.mid(start, i - start).trimmed();
            }
            parameter = text;
        }
        if (i < n && value[i] == u';')
            ++i;
        if (!name.isEmpty())
            parameters.append({name, parameter});
    }
    return parameters;
}

// The last parameter of that name wins, even one without a value, which sets the result back to
// nothing. Names match exactly, so `name` must be in lower case like the keys.
std::optional<QString> parameterValue(const Parameters &parameters, QStringView name)
{
    std::optional<QString> found;
    for (const auto &[key, value] : parameters) {
        if (key == name)
            found = value;
    }
    return found;
}

// Logs a failed download with its short text and passes the failure on.
template <class T>
QCoro::Task<T> loggedDownload(QCoro::Task<T> task, QString operation)
{
    // The failure surfaces at the co_await, not where the task was made, so the co_await has to
    // stand inside the try.
    try {
        co_return co_await std::move(task);
    } catch (...) {
        commonPrint().log(operation + QStringLiteral(" error ") + compactError(std::current_exception()),
                          LogLevel::warning);
        // Rethrown as it came, so callers can still catch the original type.
        throw;
    }
}

// The conversion runs in this coroutine, so once it is wrapped in loggedDownload a failure to
// convert is logged like a failed transfer.
QCoro::Task<HttpTextResponse> asText(QCoro::Task<HttpResponse> task)
{
    co_return toTextResponse(co_await std::move(task));
}

} // namespace request_detail

DownloadTarget downloadTarget(const QString &url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return {{}, QUrl(url)};
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    // The authority ends at the first "/", "?" or "#", so an "@" in the path or query is never
    // taken for the end of the user info.
    while (authorityEnd < url.size() && url[authorityEnd] != u'/' && url[authorityEnd] != u'?' &&
           url[authorityEnd] != u'#')
        ++authorityEnd;
    // The last "@" ends the user info, so a bare "@" inside it still leaves
    // the right host.
    const qsizetype at = authorityEnd > authorityStart ? url.lastIndexOf(u'@', authorityEnd - 1) : -1;
    if (at < authorityStart)
        return {{}, QUrl(url)};
    const QString userInfo = url.mid(authorityStart, at - authorityStart);
    const QUrl address(url.left(authorityStart) + url.mid(at + 1));
    if (userInfo.isEmpty())
        return {{}, address};
    // Each piece is decoded on its own, so a malformed one stays as typed without holding back the
    // others: "a%zz:b%41" becomes "a%zz:bA".
    QStringList pieces = userInfo.split(u':');
    for (QString &piece : pieces)
        piece = request_detail::strictlyPercentDecoded(piece).value_or(piece);
    const QByteArray credentials = pieces.join(u':').toUtf8().toBase64();
    return {{{QByteArrayLiteral("authorization"), QByteArrayLiteral("Basic ") + credentials}}, address};
}

std::optional<QString> getFileNameForDisposition(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const auto parameters = request_detail::headerParameters(*value);
    if (const auto extended = request_detail::parameterValue(parameters, u"filename*")) {
        // "UTF-8''my%20file.txt" splits into the charset, which is not looked at, and
        // "my%20file.txt", which becomes "my file.txt". A value without the two quotes falls
        // through to the plain `filename`.
        const QStringList parts = extended->split(QStringLiteral("''"));
        if (parts.size() >= 2)
            return QUrl::fromPercentEncoding(parts[1].toUtf8());
    }
    return request_detail::parameterValue(parameters, u"filename");
}

QString packageUserAgent(const QString &version)
{
    return QStringLiteral("Larkmoor/v%1 zivir-irovu Platform/macos").arg(version);
}

bool isHeaderSafe(const QString &text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

void warnUnsafeUserAgent(const QString &text)
{
    // Downloads ask for the user agent one by one: one line for a refused
    // text until another text is refused.
    static QMutex mutex;
    static QByteArray lastRefused;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    {
        // The lock covers only the comparison and the update; logging happens after it is
        // released.
        const QMutexLocker lock(&mutex);
        if (digest == lastRefused)
            return;
        // Only the latest refused text is remembered: A, A, B, A logs three lines.
        lastRefused = digest;
    }
    commonPrint().log(QStringLiteral("the chosen user agent holds a line break and is not used"), LogLevel::warning);
}

QString downloadUserAgent(const std::optional<QString> &globalUa, const QString &version)
{
    // Blanks around the choice (a trailing line break among them) are no part
    // of it; only what is left must fit on one header line.
    const QString chosen = globalUa ? globalUa->trimmed() : QString();
    // A blank choice is treated like none at all and gives no warning. A refused one is logged and
    // then falls through to the application's own user agent.
    if (!chosen.isEmpty()) {
        if (isHeaderSafe(chosen))
            return chosen;
        warnUnsafeUserAgent(chosen);
    }
    return packageUserAgent(version);
}

QString releaseCheckUserAgent()
{
    return QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/120.0.0.0 Safari/537.36");
}

// Members are built in the order of their declaration, and this list depends on it: the reader
// cell comes before the download manager whose callback copies it, and both managers come before
// the clients that use them. The callback holds its own share of the cell instead of `this`, and
// looks into it at each call.
Request::Request(RequestOptions options, QObject *managerParent)
    : _options(options)
    , _reader(std::make_shared<HttpStateReader>())
    , _releaseCheckManager(BrannockHttpOverrides::createNetworkAccessManager(managerParent))
    , _downloadManager(BrannockHttpOverrides::createNetworkAccessManager(
          managerParent,
          [reader = _reader](const QUrl &url) {
              return *reader ? BrannockHttpOverrides::findProxyForReader(*reader, url) : QStringLiteral("DIRECT");
          },
          CertificatePolicy::followSettings))
    , _releaseCheck(_releaseCheckManager, {{QByteArrayLiteral("User-Agent"), releaseCheckUserAgent().toUtf8()}})
    , _download(_downloadManager)
{
}

// The managers go before the clients, which are members and end after this body. A QPointer reads
// null once a parent has deleted its manager, and deleting null does nothing; deleting a manager
// that still has a parent also takes it off the parent's list, so it is not deleted twice.
Request::~Request()
{
    delete _releaseCheckManager.data();
    delete _downloadManager.data();
}

QCoro::Task<JsonMap> Request::latestRelease(QString releaseHost) const
{
    return releasecheck::latestRelease(_releaseCheck, std::move(releaseHost));
}

QCoro::Task<std::optional<JsonMap>> Request::checkForUpdate(QString releaseHost, QString runningVersion) const
{
    return releasecheck::checkForUpdate(_releaseCheck, std::move(releaseHost), std::move(runningVersion));
}

// Assigns into the shared cell and does not replace the pointer; with a new cell the proxy
// callback would go on reading the old one.
void Request::setStateReader(HttpStateReader read)
{
    *_reader = std::move(read);
}

// A plain function, not a coroutine: `url` is read in full before the task is returned, so the
// caller's string need not outlive the call.
QCoro::Task<HttpResponse> Request::download(const QString &url) const
{
    const DownloadTarget target = downloadTarget(url);
    HttpRequest request;
    request.url = target.url;
    request.headers = target.headers;
    // The user agent current when the download starts.
    const std::optional<QString> globalUa = *_reader ? (*_reader)().globalUa : std::nullopt;
    request.headers.append({QByteArrayLiteral("User-Agent"),
                            downloadUserAgent(globalUa, QCoreApplication::applicationVersion()).toUtf8()});
    request.limit = _options.downloadLimit;
    request.maxBodyBytes = _options.maxBodyBytes;
    return _download.send(std::move(request));
}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(const QString &url) const
{
    return request_detail::loggedDownload(download(url), QStringLiteral("getFileResponseForUrl"));
}

QCoro::Task<HttpTextResponse> Request::getTextResponseForUrl(const QString &url) const
{
    return request_detail::loggedDownload(request_detail::asText(download(url)),
                                          QStringLiteral("getTextResponseForUrl"));
}

// The first call fixes the parent of the managers. Before the application object exists,
// instance() is null and they would get none. The service is never deleted, so its destructor does
// not run for this instance.
Request &request()
{
    // Lives until exit; its managers end with the application object.
    static Request *const instance = new Request({}, QCoreApplication::instance());
    return *instance;
}
