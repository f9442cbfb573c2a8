#pragma once

// The connection to the app: one Unix-socket stream carrying frames, each a
// 4-byte big-endian length followed by that many bytes of one JSON message.

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace brannock {

class FrameChannel : public QObject
{
    Q_OBJECT
public:
    // Frames above this size end the connection: the app never sends one.
    static constexpr quint32 maxFrameSize = 64u * 1024 * 1024;

    explicit FrameChannel(QObject *parent = nullptr);

    void connectTo(const QString &path);
    void send(const QByteArray &message);
    // Blocks until everything queued is written (before aborting or exiting).
    void flush();
    [[nodiscard]] bool isConnected() const;

signals:
    void connected();
    void frameReceived(const QByteArray &message);
    // The connection failed or ended; `reason` says why.
    void lost(const QString &reason);

private:
    void readFrames();
    void fail(const QString &reason);

    QLocalSocket *_socket = nullptr;
    QByteArray _buffer;
    bool _lost = false;
};

} // namespace brannock
