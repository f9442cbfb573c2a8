/*
 * A small HTTP/1.1 server for tests, built on Qt sockets and driven by the event loop, so a test
 * has to keep the loop running for anything to be answered. Bytes of a connection gather in a
 * buffer until a whole request is there; it is then recorded, given to the handler and answered.
 * The reply decides what follows: a plain one closes the connection, a stalled one leaves it open,
 * and a held one parks the socket under the request's index for `answerHeld`. The port is chosen
 * when listening starts, so addresses are built after that.
 */
#include "tests/common/net/test_http_server.h"

#include "tests/support/reserved_port.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Codes without an entry, such as 403 or 503, get the generic phrase. Clients go by the number, so
// a new code needs no entry to work.
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 407:
        return "Proxy Authentication Required";
    case 409:
        return "Conflict";
    case 429:
        return "Too Many Requests";
    default:
        return "Status";
    }
}

// A whole request from the front of `buffer`, removed from it; nothing while
// it is still incomplete.
std::optional<ReceivedRequest> takeRequest(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on the lines, which the `trimmed` calls
    // below remove.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    ReceivedRequest request;
    // `value` gives an empty string for a missing part, so a malformed first line yields an empty
    // method or target instead of an out-of-range access.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // The 4 is the blank line's `\r\n\r\n`. With `end` at 100 and a length of 5, 109 bytes are
    // needed; until then the buffer stays as it is and the headers are parsed again on the next
    // call.
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return request;
}

QByteArray encodeReply(const TestReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonFor(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    // A stalled reply promises 1000 bytes that never come, so the client keeps waiting for them. A
    // Content-Length given by the test takes precedence.
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(reply.stall ? reply.body.size() + 1000 : reply.body.size()) +
            "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + reply.body;
}

} // namespace

QByteArray ReceivedRequest::header(QByteArrayView name) const
{
    // The first match wins when a header is repeated. A missing header and an empty one both give
    // an empty result; `hasHeader` tells them apart.
    for (const auto &[field, value] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool ReceivedRequest::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto &field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; });
}

TestHttpServer::TestHttpServer(Handler handler)
    : _handler(std::move(handler))
{
}

bool TestHttpServer::start()
{
    // Port 0 lets the system pick a free one, so servers can run side by side.
    return listen(QHostAddress::LocalHost, 0);
}

bool TestHttpServer::startTls(const QSslCertificate &certificate, const QSslKey &key)
{
    // Set before listening, because `incomingConnection` reads these for each new connection.
    _certificate = certificate;
    _key = key;
    _tls = true;
    return start();
}

QString TestHttpServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(serverPort())
        .arg(path);
}

// The port stays reserved, never listening, so connections to it are
// refused for the whole run.
QString TestHttpServer::closedUrl(const QString &path)
{
    const quint16 port = testenv::reservedPort();
    return port ? QStringLiteral("http://127.0.0.1:%1%2").arg(QString::number(port), path) : QString();
}

void TestHttpServer::incomingConnection(qintptr descriptor)
{
    if (!_tls) {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        serve(socket);
        return;
    }
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setLocalCertificate(_certificate);
    socket->setPrivateKey(_key);
    // The signals are connected before the handshake starts, so a connection that fails during it
    // is still counted and cleaned up.
    serve(socket);
    socket->startServerEncryption();
}

bool TestHttpServer::answerHeld(qsizetype index, const TestReply &reply)
{
    // Taking the entry out means a held request can be answered once. An index that is unknown or
    // already used gives a null socket, and a client that has gone fails the state check; both
    // return false.
    const QPointer<QTcpSocket> socket = _held.take(index);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    socket->write(encodeReply(reply));
    if (!reply.stall)
        socket->disconnectFromHost();
    return true;
}

void TestHttpServer::serve(QTcpSocket *socket)
{
    ++_open;
    // Owned by the `readyRead` connection, so each socket has a buffer of its own that lasts as
    // long as that connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        --_open;
        // Deletion is deferred because this runs inside a signal of the socket itself.
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const auto request = takeRequest(*buffer);
        if (!request)
            return;
        _requests.append(*request);
        const TestReply reply = _handler ? _handler(*request) : TestReply{};
        if (reply.hold) {
            // The request was appended just above, so its index is the last one, the same that a
            // test finds in `requests()`.
            _held.insert(_requests.size() - 1, socket);
            return;
        }
        socket->write(encodeReply(reply));
        // Closes only after the bytes already written have gone out, so the reply is not cut
        // short.
        if (!reply.stall)
            socket->disconnectFromHost();
    });
}
