#pragma once

// The mixed inbound: one TCP port that takes HTTP proxy requests and SOCKS5,
// on 127.0.0.1 unless the configuration allows the LAN.

#include <QObject>
#include <QString>

class QTcpServer;

namespace brannock {

class Core;

class Listener : public QObject
{
    Q_OBJECT
public:
    Listener(Core &core, QObject *parent = nullptr);

    // Listens on the port (again, when it or the address changed); the empty
    // text on success, else why not.
    QString start(int port, bool allowLan);
    void stop();
    [[nodiscard]] bool running() const;
    [[nodiscard]] int port() const { return _port; }

private:
    Core &_core;
    QTcpServer *_server = nullptr;
    int _port = 0;
    bool _allowLan = false;
};

} // namespace brannock
