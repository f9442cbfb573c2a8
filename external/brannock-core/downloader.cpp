/*
 * Fetches a URL straight from this host and hands back either a body with its headers or an error
 * text; separately, it writes bytes to a file in one step. A request passes a scheme check, then
 * runs with a transfer timeout, a redirect policy and a size cap, and its outcome goes through one
 * deferred delivery. Callers therefore get `done` after `get` has returned, even for a refused
 * URL.
 */
#include "external/brannock-core/downloader.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace brannock {

Downloader::Downloader(QObject *parent)
    : QObject(parent)
    , _manager(new QNetworkAccessManager(this))
{
    _manager->setProxy(QNetworkProxy::NoProxy);
}

void Downloader::get(const QUrl &url, const QString &userAgent, int timeoutMs, qint64 maxBytes, QObject *context,
                     Done done)
{
    QPointer<QObject> guard(context);
    // The zero timer keeps `done` from running inside `get`. The guard is tested again when the
    // timer fires, since `context` may be gone by then.
    auto deliver = [guard, done](Download result) {
        QTimer::singleShot(0, guard.data(), [guard, done, result] {
            if (guard)
                done(result);
        });
    };
    if (url.scheme() != u"http" && url.scheme() != u"https") {
        deliver({{}, {}, QStringLiteral("only http and https URLs are downloaded: ") + url.toString()});
        return;
    }
    QNetworkRequest request(url);
    // Redirects may go from http to https but not back.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      userAgent.isEmpty() ? QStringLiteral("BrannockCore") : userAgent);
    QNetworkReply *reply = _manager->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, tooLarge](qint64 received, qint64) {
        if (received > maxBytes) {
            *tooLarge = true;
            // The flag has to be set first: `abort` emits `finished` at once, and the handler
            // would otherwise report a plain cancellation.
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, deliver, maxBytes, tooLarge] {
        reply->deleteLater();
        Download result;
        if (*tooLarge) {
            result.error = QStringLiteral("the download is larger than %1 bytes").arg(maxBytes);
        } else if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status < 200 || status >= 300) {
                result.error = QStringLiteral("the server answered %1").arg(status);
            } else {
                result.body = reply->readAll();
                for (const auto &[name, value] : reply->rawHeaderPairs())
                    result.headers.insert(name.toLower(), value);
            }
        }
        deliver(result);
    });
}

QString writeFileAtomically(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create the folder of ") + path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    // The result needs no check here: QSaveFile remembers a failed write and `commit` then fails,
    // leaving the old file as it was.
    file.write(content);
    if (!file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace brannock
