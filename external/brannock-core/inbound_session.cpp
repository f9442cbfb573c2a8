/*
 * Turns one accepted client socket into a tunnel or an error answer. Each readyRead runs the
 * handler of the current stage, which peeks at the buffer, returns while its message is
 * incomplete, and otherwise consumes it and moves on or refuses the client. SOCKS5 and HTTP meet
 * in proceed(), which asks the router for a decision; routed() resolves that to a route and dials,
 * and the dial's callback answers the client and hands both sockets to a Tunnel. The session
 * deletes itself at either outcome, and _client is null once the socket has been given away.
 */
#include "external/brannock-core/inbound_session.h"

#include "external/brannock-core/args.h"
#include "external/brannock-core/connections.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/router.h"
#include "external/brannock-core/tunnel.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <nlohmann/json.hpp>

namespace brannock {

namespace {

constexpr qint64 maxHead = 64 * 1024;
constexpr int handshakeTimeoutMs = 30000;

QByteArray httpStatus(const char *status, const QByteArray &extra = {})
{
    return QByteArray("HTTP/1.1 ") + status + "\r\n" + extra + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// "host:port" or "[v6]:port".
bool splitAuthority(const QString &authority, quint16 defaultPort, Target &out)
{
    // "host:8080" gives host and 8080, "[::1]:8443" gives ::1 and 8443. Unbracketed text with
    // several colons is taken whole as a host on the default port. A port that is not a number
    // becomes 0 through toInt() and fails the range check.
    QString host = authority;
    int port = defaultPort;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return false;
        const QString rest = host.mid(close + 1);
        host = host.mid(1, close - 1);
        if (rest.startsWith(u':'))
            port = rest.mid(1).toInt();
    } else if (host.count(u':') == 1) {
        const qsizetype colon = host.indexOf(u':');
        port = host.mid(colon + 1).toInt();
        host = host.left(colon);
    }
    if (host.isEmpty() || port <= 0 || port > 65535)
        return false;
    out = {host, quint16(port)};
    return true;
}

} // namespace

InboundSession::InboundSession(QTcpSocket *client, Core &core, QObject *parent)
    : QObject(parent)
    , _client(client)
    , _core(core)
{
    // The server created the socket as its own child; without the new parent, stopping the
    // listener would delete it under the session.
    _client->setParent(this);
    connect(_client, &QTcpSocket::readyRead, this, &InboundSession::readable);
    // Once routing has begun, the routing or dialing callback ends the session, so a disconnect
    // must not do it here as well.
    connect(_client, &QTcpSocket::disconnected, this, [this] {
        if (_stage != Stage::routing)
            end();
    });
    // A client that never finishes its handshake is dropped.
    QTimer::singleShot(handshakeTimeoutMs, this, [this] {
        if (_stage != Stage::routing)
            end();
    });
    // Bytes may have arrived before readyRead was connected, and no signal would follow for those.
    readable();
}

// An empty credentials list means open access; otherwise a client whose address lies in one of the
// exempt prefixes is let through. A prefix that does not parse exempts nobody.
bool InboundSession::needsAuth() const
{
    if (_core.authentication.isEmpty())
        return false;
    for (const QString &prefix : _core.skipAuthPrefixes) {
        const std::optional<Cidr> cidr = parseCidr(prefix);
        if (cidr && inCidr(_client->peerAddress(), *cidr))
            return false;
    }
    return true;
}

bool InboundSession::credentialsMatch(const QString &user, const QString &password) const
{
    return _core.authentication.contains(user + u':' + password);
}

void InboundSession::readable()
{
    switch (_stage) {
    case Stage::first: {
        // The byte is only peeked at, because the chosen handler parses the message from its
        // start. 5 is the SOCKS version; whatever else comes is read as HTTP.
        const QByteArray first = _client->peek(1);
        if (first.isEmpty())
            return;
        _socks = first[0] == '\x05';
        _stage = _socks ? Stage::socksMethods : Stage::httpHead;
        // The rest of the message may be in the buffer already, and buffered bytes raise no
        // further signal; the SOCKS handlers call readable() again for the same reason.
        readable();
        return;
    }
    case Stage::socksMethods:
        socksMethods();
        return;
    case Stage::socksAuth:
        socksAuth();
        return;
    case Stage::socksRequest:
        socksRequest();
        return;
    case Stage::httpHead:
        httpHead();
        return;
    case Stage::routing:
        return; // bytes wait for the tunnel
    }
}

void InboundSession::socksMethods()
{
    // The greeting is version, count, then that many method bytes. For 05 02 00 02 the count is 2,
    // so 4 bytes are awaited and `methods` becomes 00 02.
    const QByteArray peek = _client->peek(2);
    if (peek.size() < 2 || _client->bytesAvailable() < 2 + quint8(peek[1]))
        return;
    const QByteArray methods = _client->read(2 + quint8(peek[1])).mid(2);
    char chosen = '\xff';
    if (needsAuth()) {
        if (methods.contains('\x02'))
            chosen = '\x02';
    } else if (methods.contains('\x00')) {
        chosen = '\x00';
    } else if (methods.contains('\x02')) {
        chosen = '\x02'; // credentials are not needed, any are taken
    }
    _client->write(QByteArray("\x05", 1) + chosen);
    if (chosen == '\xff') {
        _core.log().warning(QStringLiteral("[Inbound] SOCKS5 client %1 offered no usable method")
                                .arg(_client->peerAddress().toString()));
        end();
        return;
    }
    _stage = chosen == '\x02' ? Stage::socksAuth : Stage::socksRequest;
    readable();
}

void InboundSession::socksAuth()
{
    // Version, length, user, length, password: at most 1 + 1 + 255 + 1 + 255 = 513 bytes. With
    // user "bob" and a two-letter password, the second length sits at index 5, the password at 6,
    // and the message takes 8 bytes.
    const QByteArray peek = _client->peek(513);
    if (peek.size() < 2)
        return;
    const int userLength = quint8(peek[1]);
    if (peek.size() < 3 + userLength)
        return;
    const int passLength = quint8(peek[2 + userLength]);
    if (peek.size() < 3 + userLength + passLength)
        return;
    _client->read(3 + userLength + passLength);
    const QString user = QString::fromUtf8(peek.mid(2, userLength));
    const QString password = QString::fromUtf8(peek.mid(3 + userLength, passLength));
    if (needsAuth() && !credentialsMatch(user, password)) {
        _client->write(QByteArray("\x01\x01", 2));
        _core.log().warning(QStringLiteral("[Inbound] SOCKS5 client %1 gave wrong credentials")
                                .arg(_client->peerAddress().toString()));
        end();
        return;
    }
    _client->write(QByteArray("\x01\x00", 2));
    _stage = Stage::socksRequest;
    readable();
}

void InboundSession::socksRequest()
{
    // The longest request carries a name: 4 fixed bytes, 1 length byte, 255 of name and 2 of port.
    // Five bytes are needed before the size is known, as a name's length is at index 4; an
    // 11-letter name makes 4 + 1 + 11 + 2 = 18.
    const QByteArray peek = _client->peek(4 + 1 + 255 + 2);
    if (peek.size() < 5)
        return;
    qint64 size = 0;
    switch (peek[3]) {
    case 1:
        size = 4 + 4 + 2;
        break;
    case 4:
        size = 4 + 16 + 2;
        break;
    case 3:
        size = 4 + 1 + quint8(peek[4]) + 2;
        break;
    default:
        // Code 8 is an unsupported address type; the length of such a request is unknown, so it
        // cannot be skipped.
        _client->write(QByteArray("\x05\x08\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        end();
        return;
    }
    if (peek.size() < size)
        return;
    const QByteArray request = _client->read(size);
    if (request[1] != 1) {
        _client->write(QByteArray("\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        end();
        return;
    }
    Target target;
    if (request[3] == 1) {
        target.host = QHostAddress(qFromBigEndian<quint32>(request.constData() + 4)).toString();
    } else if (request[3] == 4) {
        Q_IPV6ADDR v6;
        memcpy(v6.c, request.constData() + 4, 16);
        target.host = QHostAddress(v6).toString();
    } else {
        target.host = QString::fromUtf8(request.mid(5, quint8(request[4])));
    }
    target.port = qFromBigEndian<quint16>(request.constData() + size - 2);
    proceed(target);
}

void InboundSession::httpHead()
{
    // The head is peeked at anew on each arrival until its blank line is there. The local `end`
    // hides the method of that name, hence this->end() below.
    const QByteArray peek = _client->peek(maxHead);
    const qsizetype end = peek.indexOf("\r\n\r\n");
    if (end < 0) {
        if (peek.size() >= maxHead) {
            _client->write(httpStatus("431 Request Header Fields Too Large"));
            this->end();
        }
        return;
    }
    const QByteArray head = _client->read(end + 4);
    QList<QByteArray> lines = head.left(end).split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/")) {
        _client->write(httpStatus("400 Bad Request"));
        this->end();
        return;
    }
    const QByteArray method = requestLine[0];
    QByteArray authorization;
    QList<QByteArray> kept;
    // Credentials for this proxy must not travel on to the upstream, and the connection headers
    // are replaced by the single `Connection: close` added below.
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = (colon < 0 ? line : line.left(colon)).trimmed().toLower();
        if (name == "proxy-authorization")
            authorization = line.mid(colon + 1).trimmed();
        else if (name != "proxy-connection" && name != "connection" && name != "keep-alive")
            kept << line;
    }
    if (needsAuth()) {
        // Anything but the Basic scheme decodes to nothing, has no colon and so ends in 407. The
        // first colon separates the fields, so a password may contain colons.
        const QByteArray decoded = authorization.startsWith("Basic ")
                                       ? QByteArray::fromBase64(authorization.mid(6).trimmed())
                                       : QByteArray();
        const qsizetype colon = decoded.indexOf(':');
        if (colon < 0
            || !credentialsMatch(QString::fromUtf8(decoded.left(colon)), QString::fromUtf8(decoded.mid(colon + 1)))) {
            _client->write(httpStatus("407 Proxy Authentication Required",
                                      "Proxy-Authenticate: Basic realm=\"BrannockCore\"\r\n"));
            this->end();
            return;
        }
    }
    Target target;
    if (method == "CONNECT") {
        _connectMethod = true;
        if (!splitAuthority(QString::fromUtf8(requestLine[1]), 443, target)) {
            _client->write(httpStatus("400 Bad Request"));
            this->end();
            return;
        }
        proceed(target);
        return;
    }
    const QUrl url(QString::fromUtf8(requestLine[1]));
    if (url.scheme() != u"http" || url.host().isEmpty()) {
        _client->write(httpStatus("400 Bad Request"));
        this->end();
        return;
    }
    target = {url.host(), quint16(url.port(80))};
    // The upstream gets path and query in place of the whole URL: one ending in /a?b=1 is sent as
    // /a?b=1, and an empty path as a slash.
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    // One request per connection: the upstream closes after answering it.
    _toUpstream = method + ' ' + path + ' ' + requestLine[2] + "\r\n";
    for (const QByteArray &line : kept)
        _toUpstream += line + "\r\n";
    _toUpstream += "Connection: close\r\n\r\n";
    proceed(target);
}

void InboundSession::proceed(const Target &target)
{
    // From here the handshake timer and a disconnect no longer end the session, and later client
    // bytes stay in the socket.
    _stage = Stage::routing;
    MatchContext context;
    QHostAddress literal;
    // An address goes to the router as an IP and anything else as a lower-case host; `target`
    // keeps the client's spelling for dialing.
    if (literal.setAddress(target.host))
        context.ip = literal;
    else
        context.host = target.host.toLower();
    context.port = target.port;
    context.sourceIp = _client->peerAddress();
    context.sourcePort = _client->peerPort();
    context.inboundPort = _client->localPort();
    _core.router().route(context, _core.resolver(), _core.ruleSetLookup(), this,
                         [this, target](const Decision &decision, const MatchContext &matched) {
                             routed(target, decision, matched);
                         });
}

void InboundSession::routed(const Target &target, const Decision &decision, const MatchContext &context)
{
    const Route route = _core.outbounds().resolve(decision.target, context.host.isEmpty() ? context.ip.toString()
                                                                                          : context.host);
    if (!route.loopProxy.isEmpty())
        _core.events().push("dialerLoop", route.loopProxy.toStdString());
    ConnectionInfo info;
    info.start = QDateTime::currentDateTimeUtc();
    info.chains = route.chains;
    info.rule = decision.rule;
    info.rulePayload = decision.payload;
    info.proxied = !route.hops.empty();
    // Shared on purpose: `info` points to the same object, so what the dial callback fills in
    // later is seen through its copy of `info`.
    auto metadata = std::make_shared<Json>(Json::object());
    Json &m = *metadata;
    m["uid"] = 0;
    m["network"] = "tcp";
    m["sourceIP"] = context.sourceIp.toString().toStdString();
    m["sourcePort"] = QString::number(context.sourcePort).toStdString();
    m["destinationIP"] = context.ip.isNull() ? std::string() : context.ip.toString().toStdString();
    m["destinationPort"] = QString::number(target.port).toStdString();
    m["host"] = context.host.toStdString();
    m["dnsMode"] = "normal";
    m["process"] = "";
    m["processPath"] = "";
    m["remoteDestination"] = "";
    m["sourceGeoIP"] = Json::array();
    m["destinationGeoIP"] = Json::array();
    m["destinationIPASN"] = "";
    m["sourceIPASN"] = "";
    m["specialRules"] = "";
    m["specialProxy"] = "";
    info.metadata = metadata;

    const QString line = QStringLiteral("[TCP] %1:%2 --> %3:%4 match %5(%6) using %7")
                             .arg(context.sourceIp.toString())
                             .arg(context.sourcePort)
                             .arg(target.host)
                             .arg(target.port)
                             .arg(decision.rule, decision.payload, route.chains.join(QStringLiteral(" / ")));
    if (route.reject || !route.error.isEmpty()) {
        _core.tracker().report(info);
        if (route.reject)
            _core.log().info(line + QStringLiteral(" (rejected)"));
        else
            _core.log().warning(line + QStringLiteral(" failed: ") + route.error);
        answerFailure(route.reject ? Failure::rejected : Failure::unreachable);
        return;
    }
    DialOptions options;
    options.timeoutMs = 10000;
    Dialer::dial(_core.resolver(), route.hops, target, options, this,
                 [this, info, line, metadata](QTcpSocket *upstream, const QString &error) mutable {
                     if (!upstream) {
                         _core.tracker().report(info);
                         _core.log().warning(line + QStringLiteral(" failed: ") + error);
                         answerFailure(Failure::unreachable);
                         return;
                     }
                     (*metadata)["remoteDestination"] = upstream->peerAddress().toString().toStdString();
                     // On a direct route the socket's peer is the destination itself, which
                     // supplies an address still unknown. Through a proxy the peer may be a hop,
                     // so the field stays as it is.
                     if (QHostAddress(toText((*metadata)["destinationIP"])).isNull() && info.chains.size() == 1
                         && info.chains.first() == u"DIRECT")
                         (*metadata)["destinationIP"] = upstream->peerAddress().toString().toStdString();
                     _core.log().info(line);
                     // The success reply has to be in the client's stream before the tunnel can
                     // add upstream bytes.
                     answerSuccess();
                     // The tunnel gets the session's parent, so the session's own deletion below
                     // does not take it along.
                     auto *tunnel = new Tunnel(_client, upstream, _toUpstream, _core.tracker(), parent());
                     _client = nullptr;
                     // If the closer is called after the tunnel has gone, the guarded pointer
                     // makes that call do nothing.
                     QPointer<Tunnel> guard(tunnel);
                     tunnel->setId(_core.tracker().open(std::move(info), [guard] {
                         if (guard)
                             guard->close();
                     }));
                     deleteLater();
                 });
}

void InboundSession::answerSuccess()
{
    // A plain HTTP request gets no reply here, since the upstream's response is its answer. The
    // zeros after 05 00 00 01 are an IPv4 address and port left unspecified.
    if (_socks)
        _client->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    else if (_connectMethod)
        _client->write("HTTP/1.1 200 Connection established\r\n\r\n");
}

void InboundSession::answerFailure(Failure failure)
{
    if (_socks)
        _client->write(failure == Failure::rejected ? QByteArray("\x05\x02\x00\x01\x00\x00\x00\x00\x00\x00", 10)
                                                    : QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    else
        _client->write(httpStatus(failure == Failure::rejected ? "403 Forbidden" : "502 Bad Gateway"));
    end();
}

void InboundSession::end()
{
    if (QTcpSocket *client = _client) {
        // The socket outlives the session until what it still has to write is out.
        _client = nullptr;
        // More bytes could arrive before the deletion, and readable() would then run with a null
        // _client.
        client->disconnect(this);
        client->setParent(nullptr);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        client->disconnectFromHost();
        // A socket already closed may emit no further signal, so it is deleted at once; one whose
        // peer never lets it finish is deleted after 5 seconds.
        if (client->state() == QAbstractSocket::UnconnectedState)
            client->deleteLater();
        else
            QTimer::singleShot(5000, client, &QObject::deleteLater);
    }
    deleteLater();
}

} // namespace brannock
