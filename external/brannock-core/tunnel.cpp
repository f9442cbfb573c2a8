/*
 * Relays bytes between two sockets, driven by their signals. readyRead and bytesWritten both lead
 * to pump(), which moves data while the receiver's backlog is small; a disconnect leads to
 * sideEnded(), which passes on the remainder and closes the peer. finishIfDone() then reports a
 * known id to the tracker once and schedules deletion, so a pointer to the tunnel must not be used
 * after that.
 */
#include "external/brannock-core/tunnel.h"

#include "external/brannock-core/connections.h"

#include <QTcpSocket>

namespace brannock {

namespace {

constexpr qint64 chunk = 64 * 1024;
// Reading stops while the other side has this much left to write.
constexpr qint64 highWater = 1024 * 1024;

} // namespace

Tunnel::Tunnel(QTcpSocket *client, QTcpSocket *upstream, const QByteArray &toUpstream, ConnectionTracker &tracker,
               QObject *parent)
    : QObject(parent)
    , _client(client)
    , _upstream(upstream)
    , _tracker(tracker)
{
    for (QTcpSocket *s : {_client, _upstream}) {
        s->setParent(this);
        // With a bounded buffer, a paused pump() makes the sender wait through TCP instead of
        // filling memory.
        s->setReadBufferSize(256 * 1024);
    }
    connect(_client, &QTcpSocket::readyRead, this, [this] { pump(_client, _upstream); });
    connect(_upstream, &QTcpSocket::readyRead, this, [this] { pump(_upstream, _client); });
    // Drained output restarts the opposite flow; data already buffered would bring no new
    // readyRead by itself.
    connect(_client, &QTcpSocket::bytesWritten, this, [this] { pump(_upstream, _client); });
    connect(_upstream, &QTcpSocket::bytesWritten, this, [this] { pump(_client, _upstream); });
    connect(_client, &QTcpSocket::disconnected, this, [this] { sideEnded(_client, _upstream); });
    connect(_upstream, &QTcpSocket::disconnected, this, [this] { sideEnded(_upstream, _client); });
    if (!toUpstream.isEmpty()) {
        _upstream->write(toUpstream);
        _uncountedUp = toUpstream.size();
    }
    // Bytes may already wait on either side.
    pump(_client, _upstream);
    pump(_upstream, _client);
    // A socket that dropped before the connections were made will not signal it again.
    if (_client->state() != QAbstractSocket::ConnectedState)
        sideEnded(_client, _upstream);
    else if (_upstream->state() != QAbstractSocket::ConnectedState)
        sideEnded(_upstream, _client);
}

void Tunnel::setId(const QString &id)
{
    _id = id;
    _tracker.addBytes(_id, _uncountedUp, _uncountedDown);
    _uncountedUp = _uncountedDown = 0;
}

void Tunnel::count(QTcpSocket *from, qint64 bytes)
{
    const qint64 up = from == _client ? bytes : 0;
    const qint64 down = from == _upstream ? bytes : 0;
    if (_id.isEmpty()) {
        _uncountedUp += up;
        _uncountedDown += down;
        return;
    }
    _tracker.addBytes(_id, up, down);
}

void Tunnel::pump(QTcpSocket *from, QTcpSocket *to)
{
    // The limit is tested before a read of up to 64 KiB, so the backlog can pass 1 MiB by almost
    // that much.
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < highWater) {
        const QByteArray data = from->read(chunk);
        if (data.isEmpty())
            break;
        if (to->state() == QAbstractSocket::ConnectedState)
            to->write(data);
        count(from, data.size());
    }
}

void Tunnel::sideEnded(QTcpSocket *ended, QTcpSocket *other)
{
    // What the ended side still had buffered goes out before the other closes.
    const QByteArray rest = ended->readAll();
    if (!rest.isEmpty() && other->state() == QAbstractSocket::ConnectedState) {
        other->write(rest);
        count(ended, rest.size());
    }
    // disconnectFromHost() first sends what is queued; the peer's disconnected signal then leads
    // back here with the roles swapped.
    if (other->state() == QAbstractSocket::ConnectedState)
        other->disconnectFromHost();
    finishIfDone();
}

void Tunnel::close()
{
    if (_closing)
        return;
    // Set before abort(), which can emit disconnected at once and so re-enter finishIfDone().
    _closing = true;
    _client->abort();
    _upstream->abort();
    finishIfDone();
}

void Tunnel::finishIfDone()
{
    if (_done)
        return;
    if (_client->state() != QAbstractSocket::UnconnectedState && !_closing)
        return;
    if (_upstream->state() != QAbstractSocket::UnconnectedState && !_closing)
        return;
    _done = true;
    if (!_id.isEmpty())
        _tracker.closed(_id);
    // Deferred, because this can run inside a signal of a child socket.
    deleteLater();
}

} // namespace brannock
