/*
 * Each accepted client socket gathers bytes until the blank line that ends its request head. A
 * well-formed CONNECT then passes to open(), which dials the named host and port with a second
 * socket and relays bytes both ways; another method gets a 405 and is closed. The counters grow as
 * signals arrive, so the thread that owns the server must run an event loop.
 */
#pragma once

// An HTTP proxy of the test's own, the upstream behind the core in the
// end-to-end tests: it tunnels CONNECT requests to 127.0.0.1 and counts the
// tunnels whose first request asks for a given path.

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace e2e {

class TunnelProxy : public QTcpServer
{
public:
    explicit TunnelProxy(QByteArray countedPath)
        : _countedPath(std::move(countedPath))
    {
    }

    [[nodiscard]] int countedRequests() const { return _counted; }
    [[nodiscard]] int tunnels() const { return _tunnels; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *client = new QTcpSocket(this);
        client->setSocketDescriptor(descriptor);
        // Shared by the handler's calls, because a request head may arrive split over several
        // reads.
        auto head = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, client, [this, client, head] {
            // From here on the bytes belong to the relay handler made in open(); reading them here
            // would take them out of the stream.
            if (client->property("tunnel").toBool())
                return;
            head->append(client->readAll());
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> request = head->left(head->indexOf("\r\n")).split(' ');
            // Bytes may follow the head in the same read: with "CONNECT a:80 HTTP/1.1" the blank
            // line is found at 21 and the rest starts at 25.
            const QByteArray rest = head->mid(end + 4);
            if (request.size() < 2 || request[0] != "CONNECT") {
                client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            const QList<QByteArray> authority = request[1].split(':');
            client->setProperty("tunnel", true);
            open(client, authority.value(0), authority.value(1).toUShort(), rest);
        });
    }

private:
    void open(QTcpSocket *client, const QByteArray &host, quint16 port, const QByteArray &early)
    {
        // Counted before the target answers, so a failed connection counts too.
        ++_tunnels;
        auto *target = new QTcpSocket(client);
        // The handlers below hold copies of forward, and the pointer gives them one common flag.
        auto first = std::make_shared<bool>(true);
        const auto forward = [this, target, first](const QByteArray &bytes) {
            if (*first && !bytes.isEmpty()) {
                *first = false;
                // The closing space makes the match exact: for "/gen", "GET /gen2 HTTP/1.1" does
                // not count.
                if (bytes.startsWith("GET " + _countedPath + " "))
                    ++_counted;
            }
            target->write(bytes);
        };
        connect(target, &QTcpSocket::connected, client, [client, forward, early] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            forward(early);
            forward(client->readAll());
        });
        connect(client, &QTcpSocket::readyRead, target, [client, target, forward] {
            // Until the target is connected, bytes stay buffered in client; the connected handler
            // sends them after the early ones, keeping their order.
            if (target->state() == QAbstractSocket::ConnectedState)
                forward(client->readAll());
        });
        connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
        connect(target, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, target, [target] { target->disconnectFromHost(); });
        // A refused connection emits no disconnected, so the client is closed from here.
        connect(target, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
        target->connectToHost(QString::fromLatin1(host), port);
    }

    QByteArray _countedPath;
    int _counted = 0;
    int _tunnels = 0;
};

// A subscription whose select group "Proxy" offers DIRECT and "up", the
// upstream on `port`, is tested against `testUrl` and takes every connection.
inline QByteArray upstreamSubscription(quint16 port, const QString &testUrl)
{
    // The URL goes in last, so no later arg() can take an escape in it, such as %2F, for a place
    // marker.
    return QStringLiteral("proxies:\n"
                          "  - name: up\n"
                          "    type: http\n"
                          "    server: 127.0.0.1\n"
                          "    port: %1\n"
                          "proxy-groups:\n"
                          "  - name: Proxy\n"
                          "    type: select\n"
                          "    proxies: [DIRECT, up]\n"
                          "    url: %2\n"
                          "rules:\n"
                          "  - MATCH,Proxy\n")
        .arg(port)
        .arg(testUrl)
        .toUtf8();
}

} // namespace e2e
