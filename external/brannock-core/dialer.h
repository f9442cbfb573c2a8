#pragma once

// Opens a TCP stream to a target through a chain of hops: straight to the
// first hop (or the target), then an HTTP CONNECT or a SOCKS5 CONNECT through
// each hop to the next. Optionally TLS to the target on top.

#include "external/brannock-core/outbounds.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTcpSocket;
class QTimer;

namespace brannock {

class Resolver;

struct Target
{
    QString host; // a name or an address
    quint16 port = 0;
};

struct DialOptions
{
    int timeoutMs = 10000;
    bool tls = false;
    bool skipCertVerify = false;
};

class Dialer : public QObject
{
    Q_OBJECT
public:
    // On success `socket` is open, unparented and the caller's; on failure it
    // is null and `error` says why. `done` runs later on the event loop, never
    // once `context` is gone.
    using Done = std::function<void(QTcpSocket *socket, const QString &error)>;

    static void dial(Resolver &resolver, std::vector<Hop> hops, Target target, DialOptions options,
                     QObject *context, Done done);

private:
    Dialer(Resolver &resolver, std::vector<Hop> hops, Target target, DialOptions options, QObject *context,
           Done done);

    void start();
    void connected();
    void nextStage();
    void advance();
    void httpConnect(const Hop &hop, const Target &next);
    void socksGreeting(const Hop &hop);
    void socksRequest(const Target &next);
    void finish(const QString &error);
    [[nodiscard]] Target nextTarget() const;

    enum class Wait { nothing, httpHead, socksMethod, socksAuth, socksReply, tls };

    Resolver &_resolver;
    std::vector<Hop> _hops;
    Target _target;
    DialOptions _options;
    QPointer<QObject> _context;
    Done _done;
    QTcpSocket *_socket = nullptr;
    QTimer *_timer = nullptr;
    size_t _stage = 0;
    Wait _wait = Wait::nothing;
    bool _finished = false;
};

} // namespace brannock
