/*
 * Implements both ends of the hand-over between two copies of the program. On the sending side,
 * handOverLink and requestActivation each form one line, and exchange sends it and blocks until
 * the answer or the deadline. On the receiving side, accept turns away peers of other users, and
 * readFrom waits for a whole line, answers it, then delivers the link or emits
 * activationRequested.
 */
#include "platform/applink/link_socket.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace applink {
namespace {

// The array also holds the closing zero, so its size is 4 and the answer on the wire is 3 bytes.
constexpr char answer[] = "ok\n";

// The user of the process at the other end of a local socket, if the kernel
// tells it.
bool peerIs(QLocalSocket *peer, uid_t uid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto fd = int(peer->socketDescriptor());
    // If the kernel gives no credentials, the peer counts as a stranger.
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && size == sizeof credentials && credentials.uid == uid;
}

std::optional<QString> decodedLink(const QByteArray &bytes)
{
    // Stateless makes a UTF-8 sequence cut off at the end an error instead of keeping it for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError must be asked after it.
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

// Sends one message and waits for the confirmation, all before `deadline`.
bool exchange(const QString &path, const QByteArray &message, QDeadlineTimer deadline)
{
    // Each wait gets what the earlier ones left: of 5000 ms, a connection that took 1200 leaves
    // 3800. A negative time would make Qt wait forever, hence the floor of zero.
    const auto left = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 0)); };
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(left()))
        return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(left()))
        return false;
    QByteArray reply;
    while (reply.size() < qsizetype(sizeof answer - 1) && !deadline.hasExpired() && socket.waitForReadyRead(left()))
        reply += socket.readAll();
    // The server closes after answering; what was read before counts.
    reply += socket.readAll();
    return reply == answer;
}

} // namespace

LinkSocketServer::LinkSocketServer(QString path, LinkStream &stream, QObject *parent)
    : LinkSocketServer(std::move(path), stream, ::getuid(), parent)
{
}

LinkSocketServer::LinkSocketServer(QString path, LinkStream &stream, uid_t allowedUid, QObject *parent)
    : QObject(parent)
    , _path(std::move(path))
    , _stream(stream)
    , _allowedUid(allowedUid)
    , _server(std::make_unique<QLocalServer>())
{
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server.get(), &QLocalServer::newConnection, this, &LinkSocketServer::accept);
}

LinkSocketServer::~LinkSocketServer() = default;

bool LinkSocketServer::listen()
{
    QLocalServer::removeServer(_path);
    return _server->listen(_path);
}

QString LinkSocketServer::errorString() const
{
    return _server->errorString();
}

void LinkSocketServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is drained until it gives
    // null.
    while (QLocalSocket *peer = _server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!peerIs(peer, _allowedUid)) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readFrom(peer); });
        // Bytes that came before readyRead was connected raise no new signal, so they are read
        // here.
        readFrom(peer);
    }
}

// Runs again whenever bytes arrive and starts from the first byte each time, since peek does not
// consume. Looking one byte past the limit lets a link of exactly 65536 bytes show its line break.
void LinkSocketServer::readFrom(QLocalSocket *peer)
{
    // The line break ends the message; the bytes before it are the link.
    QByteArray line = peer->peek(std::min<qsizetype>(peer->bytesAvailable(), maxLinkBytes + 1));
    const qsizetype end = line.indexOf('\n');
    if (end < 0) {
        if (line.size() > maxLinkBytes)
            peer->abort();
        return;
    }
    // One message a connection: nothing after it is read.
    disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
    line.truncate(end);
    std::optional<QString> link;
    if (!line.isEmpty()) {
        link = decodedLink(line);
        if (!link) {
            // The sender gets no answer, so its exchange returns false.
            peer->abort();
            return;
        }
    }
    // The answer goes out before the link is delivered, so the sender does not wait for the
    // listeners' work.
    peer->write(answer);
    peer->flush();
    peer->disconnectFromServer();
    if (link)
        _stream.deliver(*link);
    else
        emit activationRequested();
}

bool handOverLink(const QString &path, const QString &link, std::chrono::milliseconds timeout)
{
    const QByteArray bytes = link.toUtf8();
    // The limit counts UTF-8 bytes, not characters. A line break inside the link would end the
    // message early.
    if (bytes.isEmpty() || bytes.size() > maxLinkBytes || bytes.contains('\n'))
        return false;
    return exchange(path, bytes + '\n', QDeadlineTimer(timeout));
}

bool requestActivation(const QString &path, std::chrono::milliseconds timeout)
{
    return exchange(path, QByteArrayLiteral("\n"), QDeadlineTimer(timeout));
}

} // namespace applink
