/*
 * Sends one GET through a chosen or routed outbound and reports status, time to the answer's head
 * and, if wanted, the body. A probe goes from `start` through `dialRoute` to a connected socket,
 * after which `readable` parses the growing `_buffer`. Success, errors, timeout and cancellation
 * all meet in `finish`, which acts once, calls `done` and schedules the probe's deletion. The
 * object has no parent and owns its own lifetime.
 */
#include "external/brannock-core/http_probe.h"

#include "external/brannock-core/core.h"
#include "external/brannock-core/dialer.h"
#include "external/brannock-core/router.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

namespace brannock {

void HttpProbe::get(Core &core, const QString &proxyName, const QUrl &url, int timeoutMs, bool wantBody,
                    QObject *context, Done done)
{
    auto *probe = new HttpProbe(core, url, timeoutMs, wantBody, context, std::move(done));
    // Deferred so that even a URL refused at once is reported after `get` has returned.
    QTimer::singleShot(0, probe, [probe, proxyName] { probe->start(proxyName); });
}

HttpProbe::HttpProbe(Core &core, QUrl url, int timeoutMs, bool wantBody, QObject *context, Done done)
    : _core(core)
    , _url(std::move(url))
    , _timeoutMs(std::max(1, timeoutMs))
    , _wantBody(wantBody)
    , _context(context)
    , _done(std::move(done))
    , _timer(new QTimer(this))
{
    // Clock and timer start here, so routing, dialing and any TLS handshake count towards both the
    // measured time and the limit.
    _startedAt = QDateTime::currentMSecsSinceEpoch();
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        _result.timedOut = true;
        finish(QStringLiteral("timed out"));
    });
    _timer->start(_timeoutMs);
    // By the time `destroyed` is emitted `_context` is already null, so `finish` cleans up without
    // calling `done`.
    if (context)
        connect(context, &QObject::destroyed, this, [this] { finish(QStringLiteral("cancelled")); });
}

void HttpProbe::start(const QString &proxyName)
{
    if ((_url.scheme() != u"http" && _url.scheme() != u"https") || _url.host().isEmpty()) {
        finish(QStringLiteral("not an http or https URL: ") + _url.toString());
        return;
    }
    const QString host = _url.host().toLower();
    if (!proxyName.isEmpty()) {
        dialRoute(proxyName, host);
        return;
    }
    // Without a named proxy the rules decide, as for a connection from this host: a literal
    // address is matched as an IP, anything else as a host name.
    MatchContext context;
    QHostAddress literal;
    if (literal.setAddress(host))
        context.ip = literal;
    else
        context.host = host;
    context.port = quint16(_url.port(_url.scheme() == u"https" ? 443 : 80));
    context.sourceIp = QHostAddress(QHostAddress::LocalHost);
    _core.router().route(context, _core.resolver(), _core.ruleSetLookup(), this,
                         [this, host](const Decision &decision, const MatchContext &) {
                             dialRoute(decision.target, host);
                         });
}

void HttpProbe::dialRoute(const QString &target, const QString &balanceKey)
{
    const Route route = _core.outbounds().resolve(target, balanceKey);
    // Stored before the checks below, so a rejected or failed probe still reports its chain.
    _result.chains = route.chains;
    if (!route.loopProxy.isEmpty())
        _core.events().push("dialerLoop", route.loopProxy.toStdString());
    if (route.reject) {
        finish(QStringLiteral("rejected by ") + route.chains.value(0));
        return;
    }
    if (!route.error.isEmpty()) {
        finish(route.error);
        return;
    }
    DialOptions options;
    options.timeoutMs = _timeoutMs;
    options.tls = _url.scheme() == u"https";
    options.skipCertVerify = _core.skipCertVerify;
    const quint16 port = quint16(_url.port(options.tls ? 443 : 80));
    Dialer::dial(_core.resolver(), route.hops, Target{_url.host(), port}, options, this,
                 [this, port](QTcpSocket *socket, const QString &error) {
                     if (!socket) {
                         finish(error);
                         return;
                     }
                     _socket = socket;
                     // The dialer hands the socket over without a parent; from here on it is
                     // deleted with the probe.
                     _socket->setParent(this);
                     connect(_socket, &QTcpSocket::readyRead, this, &HttpProbe::readable);
                     connect(_socket, &QTcpSocket::disconnected, this, [this] {
                         // Picks up the last bytes that came with the close. For an answer with
                         // neither a length nor chunks, the close is what marks the body's end,
                         // hence `bodyComplete(true)`.
                         _buffer += _socket->readAll();
                         if (!_headDone)
                             finish(QStringLiteral("the server closed the connection without an answer"));
                         else
                             finish(bodyComplete(true) ? QString() : QStringLiteral("the answer was cut short"));
                     });
                     QByteArray path = _url.path(QUrl::FullyEncoded).toUtf8();
                     if (path.isEmpty())
                         path = "/";
                     if (_url.hasQuery())
                         path += '?' + _url.query(QUrl::FullyEncoded).toUtf8();
                     // The port goes into the Host header only when the URL spells one out: with
                     // port 8080 given it is `host:8080`, without a port just `host`.
                     const bool defaultPort = _url.port() < 0;
                     const QByteArray host = _url.host(QUrl::FullyEncoded).toUtf8()
                                             + (defaultPort ? QByteArray() : ':' + QByteArray::number(port));
                     const QString agent = _core.config.globalUa.isEmpty() ? QStringLiteral("BrannockCore")
                                                                            : _core.config.globalUa;
                     _socket->write("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: "
                                    + agent.toUtf8() + "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
                 });
}

void HttpProbe::readable()
{
    _buffer += _socket->readAll();
    if (!_headDone) {
        const qsizetype end = _buffer.indexOf("\r\n\r\n");
        // The head may arrive in pieces. Waiting stops after 64 KiB without a blank line, so
        // `_buffer` cannot grow without bound.
        if (end < 0) {
            if (_buffer.size() > 64 * 1024)
                finish(QStringLiteral("the answer's head is too large"));
            return;
        }
        // Taken when the head is complete, so the time spent on the body is not part of the delay.
        _result.elapsedMs = QDateTime::currentMSecsSinceEpoch() - _startedAt;
        const QList<QByteArray> lines = _buffer.left(end).split('\n');
        // `HTTP/1.1 204 No Content` splits into parts of which the second, 204, is the status;
        // trimming also removes the `\r` left by splitting at `\n`.
        const QList<QByteArray> status = lines.first().trimmed().split(' ');
        if (status.size() < 2 || !status[0].startsWith("HTTP/")) {
            finish(QStringLiteral("not an HTTP answer"));
            return;
        }
        _result.status = status[1].toInt();
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                _contentLength = value.toLongLong();
            else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                _chunked = true;
        }
        // From here on `_buffer` holds body bytes only, which `bodyComplete` relies on when it
        // counts from offset 0.
        _buffer.remove(0, end + 4);
        _headDone = true;
        if (!_wantBody) {
            finish();
            return;
        }
    }
    // The extra 64 KiB leaves room for chunk framing; `finish` cuts the decoded body itself to
    // `maxBody`.
    if (_buffer.size() > maxBody + 64 * 1024) {
        finish(QStringLiteral("the answer is larger than %1 bytes").arg(maxBody));
        return;
    }
    if (bodyComplete(false))
        finish();
}

bool HttpProbe::bodyComplete(bool closed)
{
    // Chunked framing wins over a content length. Each call decodes again from the start and
    // stores the body only once the zero-size chunk is seen. With `4\r\nWiki\r\n0\r\n`, the first
    // size line ends at 1, the chunk needs 1 + 2 + 4 + 2 = 9 bytes, and parsing goes on at 9,
    // where size 0 completes the body `Wiki`.
    if (_chunked) {
        QByteArray body;
        qsizetype at = 0;
        while (true) {
            const qsizetype lineEnd = _buffer.indexOf("\r\n", at);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            const qint64 size = _buffer.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            if (size == 0) {
                _result.body = body;
                return true;
            }
            if (_buffer.size() < lineEnd + 2 + size + 2)
                return false;
            body += _buffer.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
    }
    if (_contentLength >= 0) {
        // Bytes beyond the declared length are ignored, and a length of 0 completes at once with
        // an empty body.
        if (_buffer.size() < _contentLength)
            return false;
        _result.body = _buffer.left(_contentLength);
        return true;
    }
    if (!closed)
        return false;
    _result.body = _buffer;
    return true;
}

void HttpProbe::finish(const QString &error)
{
    if (_finished)
        return;
    _finished = true;
    _timer->stop();
    if (_socket) {
        // Must come before `abort`, which emits `disconnected` at once: that handler would call
        // `bodyComplete(true)` and could put a partial body into the result.
        _socket->disconnect(this);
        _socket->abort();
    }
    _result.error = error;
    if (_result.body.size() > maxBody)
        _result.body.truncate(maxBody);
    if (_context && _done)
        _done(_result);
    // Deletion waits for the event loop because callers up the stack, such as `readable` or a
    // socket signal, are still running in this object.
    deleteLater();
}

} // namespace brannock
