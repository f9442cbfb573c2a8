/*
 * Opens a TCP or TLS connection to a target, directly or through a chain of HTTP CONNECT and
 * SOCKS5 proxies. Each dial is one heap object that deletes itself after finish(). start()
 * resolves and connects to the first server, then nextStage() tunnels through one hop at a time,
 * with _stage as the hop index and _wait as the answer expected. advance() consumes an answer once
 * it is complete and moves on to the next hop. After the last hop comes the optional TLS
 * handshake, and finish() hands over the socket or an error.
 */
#include "external/brannock-core/dialer.h"

#include "external/brannock-core/resolver.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>
#include <QtEndian>

namespace brannock {

namespace {

constexpr qint64 maxHeadSize = 16 * 1024;

QString socksReplyText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("general failure");
    case 2:
        return QStringLiteral("connection not allowed by ruleset");
    case 3:
        return QStringLiteral("network unreachable");
    case 4:
        return QStringLiteral("host unreachable");
    case 5:
        return QStringLiteral("connection refused");
    case 6:
        return QStringLiteral("TTL expired");
    case 7:
        return QStringLiteral("command not supported");
    case 8:
        return QStringLiteral("address type not supported");
    default:
        return QStringLiteral("reply %1").arg(code);
    }
}

} // namespace

void Dialer::dial(Resolver &resolver, std::vector<Hop> hops, Target target, DialOptions options, QObject *context,
                  Done done)
{
    auto *dialer = new Dialer(resolver, std::move(hops), std::move(target), options, context, std::move(done));
    // Starting from the event loop means `done` is not called before dial() has returned, even
    // when the dial fails at once.
    QTimer::singleShot(0, dialer, &Dialer::start);
}

Dialer::Dialer(Resolver &resolver, std::vector<Hop> hops, Target target, DialOptions options, QObject *context,
               Done done)
    : _resolver(resolver)
    , _hops(std::move(hops))
    , _target(std::move(target))
    , _options(options)
    , _context(context)
    , _done(std::move(done))
{
    if (context)
        connect(context, &QObject::destroyed, this, [this] { finish(QStringLiteral("cancelled")); });
}

void Dialer::start()
{
    for (const Hop &hop : _hops) {
        if (hop.type != u"http" && hop.type != u"socks5") {
            finish(QStringLiteral("proxy %1 of type %2 cannot be dialed by this core").arg(hop.name, hop.type));
            return;
        }
    }
    _socket = _options.tls ? new QSslSocket(this) : new QTcpSocket(this);
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] { finish(QStringLiteral("timed out")); });
    // One timer spans the name lookup, every hop and the TLS handshake, so the time is not granted
    // anew for each hop.
    _timer->start(_options.timeoutMs);
    connect(_socket, &QTcpSocket::connected, this, &Dialer::connected);
    connect(_socket, &QTcpSocket::readyRead, this, &Dialer::advance);
    connect(_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // An error while connecting to the first server gets no hop name. During TLS _stage equals
        // the hop count, so the index is capped: with two hops, stage 2 uses index 1, the last
        // hop.
        const bool atFirst = _hops.empty() || (_stage == 0 && _wait == Wait::nothing);
        const QString where =
            atFirst ? QString() : QStringLiteral(" (at %1)").arg(_hops[std::min(_stage, _hops.size() - 1)].name);
        finish(_socket->errorString() + where);
    });
    const Target first = _hops.empty() ? _target : Target{_hops.front().server, _hops.front().port};
    _resolver.resolve(first.host, _hops.empty() ? QStringLiteral("direct") : QStringLiteral("proxy"), this,
                      [this, first](const QList<QHostAddress> &addresses, const QString &error) {
                          if (addresses.isEmpty()) {
                              finish(error.isEmpty() ? QStringLiteral("cannot resolve ") + first.host : error);
                              return;
                          }
                          _socket->connectToHost(addresses.first(), first.port);
                      });
}

Target Dialer::nextTarget() const
{
    // With hops A and B, stage 0 asks A for the server of B, and stage 1 asks B for the target.
    Target next = _stage + 1 < _hops.size() ? Target{_hops[_stage + 1].server, _hops[_stage + 1].port} : _target;
    // Names the configuration maps in `hosts` travel as their address.
    const QList<QHostAddress> mapped = _resolver.fromHosts(next.host);
    if (!mapped.isEmpty())
        next.host = mapped.first().toString();
    return next;
}

void Dialer::connected()
{
    _stage = 0;
    nextStage();
}

void Dialer::nextStage()
{
    if (_stage < _hops.size()) {
        const Hop &hop = _hops[_stage];
        if (hop.type == u"http")
            httpConnect(hop, nextTarget());
        else
            socksGreeting(hop);
        return;
    }
    if (!_options.tls) {
        finish({});
        return;
    }
    auto *ssl = static_cast<QSslSocket *>(_socket);
    _wait = Wait::tls;
    // The socket was connected to a resolved address or to a proxy, so the name the certificate is
    // checked against has to be set before the handshake begins.
    ssl->setPeerVerifyName(_target.host);
    if (_options.skipCertVerify)
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(ssl, &QSslSocket::encrypted, this, [this] { finish({}); });
    connect(ssl, &QSslSocket::sslErrors, this, [this, ssl](const QList<QSslError> &errors) {
        if (_options.skipCertVerify)
            ssl->ignoreSslErrors();
        else if (!errors.isEmpty())
            finish(QStringLiteral("TLS: ") + errors.first().errorString());
    });
    ssl->startClientEncryption();
}

void Dialer::httpConnect(const Hop &hop, const Target &next)
{
    // An IPv6 host is put in brackets, so that its colons are not taken for the one before the
    // port.
    const QByteArray authority = (next.host.contains(u':') ? u'[' + next.host + u']' : next.host).toUtf8() + ':'
                                 + QByteArray::number(next.port);
    QByteArray request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (!hop.username.isEmpty() || !hop.password.isEmpty())
        request += "Proxy-Authorization: Basic " + (hop.username + u':' + hop.password).toUtf8().toBase64() + "\r\n";
    request += "\r\n";
    _wait = Wait::httpHead;
    _socket->write(request);
    // An answer that is already buffered may not raise readyRead again, so it is looked for here,
    // after _wait says what to expect.
    advance();
}

void Dialer::socksGreeting(const Hop &hop)
{
    const bool withAuth = !hop.username.isEmpty() || !hop.password.isEmpty();
    _wait = Wait::socksMethod;
    // The length is given because the bytes contain zeros, at which a plain literal would end.
    // Method 2, user name and password, is offered beside method 0 only when there are
    // credentials.
    _socket->write(withAuth ? QByteArray("\x05\x02\x00\x02", 4) : QByteArray("\x05\x01\x00", 3));
    advance();
}

void Dialer::socksRequest(const Target &next)
{
    QByteArray request("\x05\x01\x00", 3);
    QHostAddress address;
    // A host that is not a literal address leaves `address` without a protocol and falls to the
    // name branch. There the length is a single byte, hence the limit of 255 UTF-8 bytes.
    if (address.setAddress(next.host) && address.protocol() == QAbstractSocket::IPv4Protocol) {
        request += '\x01';
        char raw[4];
        qToBigEndian(address.toIPv4Address(), raw);
        request += QByteArray(raw, 4);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        request += '\x04';
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        request += QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    } else {
        const QByteArray name = next.host.toUtf8();
        if (name.size() > 255) {
            finish(QStringLiteral("host name too long for SOCKS5"));
            return;
        }
        request += '\x03';
        request += char(name.size());
        request += name;
    }
    char port[2];
    // The port goes in network byte order: 443 is sent as the bytes 1 and 187.
    qToBigEndian(next.port, port);
    request += QByteArray(port, 2);
    _wait = Wait::socksReply;
    _socket->write(request);
    advance();
}

void Dialer::advance()
{
    // After a success _socket is null, so a late call must stop here.
    if (_finished)
        return;
    const Hop *hop = _stage < _hops.size() ? &_hops[_stage] : nullptr;
    switch (_wait) {
    case Wait::nothing:
    case Wait::tls:
        return;
    case Wait::httpHead: {
        // Peeking leaves a partial head in the socket until more arrives. Then only the head is
        // read: if it is a lone status line of 35 bytes, `end` is 35 and 39 bytes are taken, while
        // anything after them stays for the next stage.
        const QByteArray peek = _socket->peek(maxHeadSize);
        const qsizetype end = peek.indexOf("\r\n\r\n");
        if (end < 0) {
            if (peek.size() >= maxHeadSize)
                finish(QStringLiteral("proxy %1 sent an oversized answer").arg(hop->name));
            return;
        }
        const QByteArray head = _socket->read(end + 4);
        const QByteArray statusLine = head.left(head.indexOf("\r\n"));
        const QList<QByteArray> parts = statusLine.split(' ');
        if (parts.size() < 2 || !parts[0].startsWith("HTTP/") || parts[1] != "200") {
            finish(QStringLiteral("proxy %1 answered: %2").arg(hop->name, QString::fromUtf8(statusLine)));
            return;
        }
        _wait = Wait::nothing;
        ++_stage;
        nextStage();
        return;
    }
    case Wait::socksMethod: {
        if (_socket->bytesAvailable() < 2)
            return;
        const QByteArray reply = _socket->read(2);
        if (reply[0] != 5 || (reply[1] != 0 && reply[1] != 2)) {
            finish(QStringLiteral("proxy %1 refused every SOCKS5 method").arg(hop->name));
            return;
        }
        if (reply[1] == 2) {
            // Each length is one byte, so both values are cut to 255 bytes. User `ab` and password
            // `xyz` travel as 1, 2, ab, 3, xyz: eight bytes.
            const QByteArray user = hop->username.toUtf8().left(255);
            const QByteArray pass = hop->password.toUtf8().left(255);
            _wait = Wait::socksAuth;
            _socket->write(QByteArray(1, '\x01') + char(user.size()) + user + char(pass.size()) + pass);
            return;
        }
        socksRequest(nextTarget());
        return;
    }
    case Wait::socksAuth: {
        if (_socket->bytesAvailable() < 2)
            return;
        const QByteArray reply = _socket->read(2);
        if (reply[1] != 0) {
            finish(QStringLiteral("proxy %1 refused the user name or password").arg(hop->name));
            return;
        }
        socksRequest(nextTarget());
        return;
    }
    case Wait::socksReply: {
        // The fifth byte is needed because it holds the length when the answer carries a name. An
        // 11-byte name makes the size 4 + 1 + 11 + 2 = 18; the IPv4 form takes 10 and the IPv6
        // form 22.
        const QByteArray peek = _socket->peek(5);
        if (peek.size() < 5)
            return;
        if (peek[0] != 5 || peek[1] != 0) {
            finish(QStringLiteral("proxy %1: %2").arg(hop->name, socksReplyText(quint8(peek[1]))));
            return;
        }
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
            finish(QStringLiteral("proxy %1 sent an unknown address type").arg(hop->name));
            return;
        }
        if (_socket->bytesAvailable() < size)
            return;
        _socket->read(size);
        _wait = Wait::nothing;
        ++_stage;
        nextStage();
        return;
    }
    }
}

void Dialer::finish(const QString &error)
{
    if (_finished)
        return;
    _finished = true;
    if (_timer)
        _timer->stop();
    QTcpSocket *socket = nullptr;
    if (error.isEmpty() && _socket) {
        // The socket is cut from the dialer's signals and ownership; as a child it would be
        // destroyed together with the dialer.
        _socket->disconnect(this);
        _socket->setParent(nullptr);
        socket = _socket;
        _socket = nullptr;
    } else if (_socket) {
        // Disconnecting first keeps abort() from signalling into a dial that is already finished.
        _socket->disconnect(this);
        _socket->abort();
    }
    // Without a context or callback no one takes the socket over, so it is deleted here. After an
    // error the pointer is null, which delete accepts.
    if (_context && _done)
        _done(socket, error);
    else
        delete socket;
    deleteLater();
}

} // namespace brannock
