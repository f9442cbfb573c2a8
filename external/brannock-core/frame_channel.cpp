/*
 * Cuts a local-socket byte stream into length-prefixed messages and prefixes outgoing ones the
 * same way. Received bytes collect in `_buffer` until whole frames can be taken off its front and
 * emitted. Socket errors, disconnection and oversized frames all end in `fail`, which reports a
 * single loss; `_lost` is not reset, so a channel serves one connection.
 */
#include "external/brannock-core/frame_channel.h"

#include <QLocalSocket>
#include <QtEndian>

namespace brannock {

FrameChannel::FrameChannel(QObject *parent)
    : QObject(parent)
    , _socket(new QLocalSocket(this))
{
    connect(_socket, &QLocalSocket::connected, this, &FrameChannel::connected);
    connect(_socket, &QLocalSocket::readyRead, this, &FrameChannel::readFrames);
    connect(_socket, &QLocalSocket::disconnected, this, [this] { fail(QStringLiteral("disconnected")); });
    connect(_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        fail(_socket->errorString());
    });
}

void FrameChannel::connectTo(const QString &path)
{
    _socket->connectToServer(path);
}

bool FrameChannel::isConnected() const
{
    return _socket->state() == QLocalSocket::ConnectedState;
}

void FrameChannel::send(const QByteArray &message)
{
    if (!isConnected())
        return;
    char header[4];
    qToBigEndian(quint32(message.size()), header);
    _socket->write(header, 4);
    _socket->write(message);
}

void FrameChannel::flush()
{
    while (isConnected() && _socket->bytesToWrite() > 0) {
        if (!_socket->waitForBytesWritten(5000))
            break;
    }
}

void FrameChannel::readFrames()
{
    _buffer += _socket->readAll();
    while (_buffer.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(_buffer.constData());
        if (size > maxFrameSize) {
            fail(QStringLiteral("frame of %1 bytes is above the limit").arg(size));
            return;
        }
        // For the payload `{}` the header holds 2, so 6 bytes must be there; fewer stay buffered
        // until the next read.
        if (quint32(_buffer.size()) < 4 + size)
            return;
        const QByteArray message = _buffer.mid(4, size);
        _buffer.remove(0, 4 + size);
        emit frameReceived(message);
        // A receiver may have brought the connection down; the frames still buffered are then
        // dropped.
        if (_lost)
            return;
    }
}

void FrameChannel::fail(const QString &reason)
{
    if (_lost)
        return;
    // Set before `abort`, whose `disconnected` signal comes straight back into this method.
    _lost = true;
    _socket->abort();
    emit lost(reason);
}

} // namespace brannock
