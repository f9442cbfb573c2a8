/*
 * Opens the port on loopback, or on all interfaces when the LAN is allowed, and wraps each
 * accepted socket in an InboundSession. Sessions are children of the Listener and not of the
 * server, so stop() closes the port without ending them. A start() with unchanged settings keeps
 * the running server; other valid settings replace it.
 */
#include "external/brannock-core/listener.h"

#include "external/brannock-core/core.h"
#include "external/brannock-core/inbound_session.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace brannock {

Listener::Listener(Core &core, QObject *parent)
    : QObject(parent)
    , _core(core)
{
}

bool Listener::running() const
{
    return _server && _server->isListening();
}

QString Listener::start(int port, bool allowLan)
{
    if (port <= 0 || port > 65535)
        return QStringLiteral("mixed-port %1 is not a port").arg(port);
    if (running() && _port == port && _allowLan == allowLan)
        return {};
    // The old server goes first, since both may want the same port; if listen() then fails,
    // nothing is listening.
    stop();
    auto *server = new QTcpServer(this);
    const QHostAddress address = allowLan ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    if (!server->listen(address, quint16(port))) {
        const QString error = server->errorString();
        delete server;
        _core.log().error(QStringLiteral("[Inbound] listen on %1 failed: %2").arg(port).arg(error));
        return QStringLiteral("cannot listen on port %1: %2").arg(port).arg(error);
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        // One signal can stand for several waiting clients, so the queue is emptied.
        while (QTcpSocket *client = server->nextPendingConnection())
            new InboundSession(client, _core, this);
    });
    _server = server;
    _port = port;
    _allowLan = allowLan;
    _core.log().info(QStringLiteral("[Inbound] mixed listening at %1:%2").arg(address.toString()).arg(port));
    return {};
}

void Listener::stop()
{
    if (!_server)
        return;
    _server->close();
    delete _server;
    _server = nullptr;
    _core.log().info(QStringLiteral("[Inbound] mixed listener stopped"));
}

} // namespace brannock
