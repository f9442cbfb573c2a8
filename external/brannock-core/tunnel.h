#pragma once

// Carries bytes both ways between an accepted client and the dialed upstream,
// counting them for the connection's record. Ends when either side ends.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace brannock {

class ConnectionTracker;

class Tunnel : public QObject
{
    Q_OBJECT
public:
    // Takes both sockets. `toUpstream` is sent first (bytes the client sent
    // before the tunnel existed).
    Tunnel(QTcpSocket *client, QTcpSocket *upstream, const QByteArray &toUpstream, ConnectionTracker &tracker,
           QObject *parent = nullptr);

    // The connection's record; bytes sent before it existed are counted then.
    void setId(const QString &id);
    void close();

private:
    void pump(QTcpSocket *from, QTcpSocket *to);
    // Counts bytes read from `from` on the record, or keeps them until it exists.
    void count(QTcpSocket *from, qint64 bytes);
    void sideEnded(QTcpSocket *ended, QTcpSocket *other);
    void finishIfDone();

    QTcpSocket *_client;
    QTcpSocket *_upstream;
    ConnectionTracker &_tracker;
    QString _id;
    // Bytes carried before the record existed: up, down.
    qint64 _uncountedUp = 0;
    qint64 _uncountedDown = 0;
    bool _closing = false;
    bool _done = false;
};

} // namespace brannock
